// The draw dialect: a block of commands painted into an image with the software
// rasteriser. The walk is lenient: words that name no command and stray values are
// skipped, mistyped arguments take their defaults, and nothing in it raises an error.
#pragma once

#include "core/value.h"

// Runs `commands` (a block, from its index) on the image from the initial draw state.
void run_draw(Image* image, const Value& commands);

// Where an image lies in a larger drawing that is painted only in part: the whole
// drawing's pixel (left, top) is the image's (0, 0). Positions, clips and gradient rows
// are those of the whole drawing, full_height rows high (0: the image's own height).
struct DrawPart {
    int64_t left = 0, top = 0;
    int64_t full_height = 0;
};
// run_draw on a part of a larger drawing.
void run_draw_part(Image* image, const Value& commands, const DrawPart& part);

// The value a word names for View: looked up from the context it is bound to and that
// context's parents, then the current context chain, then the global context; null when
// none has it.
const Value* view_word_value(const Value& word);
