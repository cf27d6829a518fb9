// The 8 × 8 bitmap font that the draw dialect's `text` and face-to-image rendering use.
//
// One byte per glyph row, the most significant bit the leftmost column, for the codes 32
// to 126. Every glyph keeps within the five leftmost columns, since the pen advances six
// pixels per scale step.
#pragma once

#include <cstdint>
#include <string_view>

#include "view/raster.h"

constexpr int BITMAP_GLYPH_SIZE = 8;
constexpr int BITMAP_ADVANCE = 6;
constexpr int BITMAP_LINE_STEP = 9;
constexpr int BITMAP_MAX_SCALE = 8;

// The eight rows of a printable glyph, or null for any other code.
const uint8_t* bitmap_glyph(uint8_t code);

// Draws the text from (x, y), each set bit a scale × scale block (scale held within 1..8).
// A line feed returns to x and moves down 9 × scale; other codes outside 32..126 draw
// nothing but still advance; a NUL ends the text.
void bitmap_text(RasterTarget& target, int64_t x, int64_t y, std::string_view text, int64_t scale,
                 RasterColour colour);
