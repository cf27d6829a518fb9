// The draw dialect: a block of commands painted into an image with the software
// rasteriser. The walk is lenient: words that name no command and stray values are
// skipped, mistyped arguments take their defaults, and nothing in it raises an error.
#pragma once

#include "core/value.h"

// Runs `commands` (a block, from its index) on the image from the initial draw state.
void run_draw(Image* image, const Value& commands);

// The value a word names for View: looked up from the context it is bound to and that
// context's parents, then the current context chain, then the global context; null when
// none has it.
const Value* view_word_value(const Value& word);
