// The text metric model: two character-width tables, the fixed-pitch rule and the
// line-height formula. Layout sizes, caret positions and wrapping come from it rather than
// from any platform font, so they are the same on every machine. All arithmetic is 64-bit
// and saturates, whatever font size a script gives.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.h"

// The size of a face's font and whether it is fixed pitch.
struct FaceFont {
    int64_t size;  // font/size when a positive integer, else 12
    bool fixed;    // font/name mentions "courier", "fixed" or "mono" (any case)
};

FaceFont face_font(const Value& face);

// Advance of one character, in pixels.
int64_t char_advance(uint8_t code, const FaceFont& font);
// Sum of the advances of the characters.
int64_t text_width(std::string_view text, const FaceFont& font);
// Height of a line of text at the font's size.
int64_t line_height(int64_t size);
// para/origin (when a pair) plus font/offset (when a pair).
PairPayload text_origin(const Value& face);
