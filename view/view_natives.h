// The natives of View's pixel layer: drawing, text metrics and colour spaces. Each has the
// one native signature; they answer without any display.
#pragma once

#include "core/value.h"

// draw image commands: the commands run on the image (or a new one of a pair's size).
void native_draw(Value& result, Value* args, int count);

// size-text face: the pair width × height of the face's text.
void native_size_text(Value& result, Value* args, int count);
// textinfo face line-info line: fills line-info's start, num-chars, offset and size.
void native_textinfo(Value& result, Value* args, int count);
// caret-to-offset face offset: the pixel position of the caret before a character.
void native_caret_to_offset(Value& result, Value* args, int count);
// offset-to-caret face offset: the face's text at the character under a point.
void native_offset_to_caret(Value& result, Value* args, int count);

// rgb-to-hsv rgb and hsv-to-rgb hsv: colour tuples between the two spaces.
void native_rgb_to_hsv(Value& result, Value* args, int count);
void native_hsv_to_rgb(Value& result, Value* args, int count);
