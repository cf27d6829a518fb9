// What View's pixel code reads from and makes as language values: fields of face objects,
// the cells of a block, colours from tuples, and new images within a size budget.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.h"
#include "view/raster.h"

// Largest image View makes (draw on a size, face rendering): 2^26 pixels, 256 MB.
constexpr int64_t VIEW_MAX_IMAGE_PIXELS = int64_t{1} << 26;

// A new image of width × height (each at least 1), every byte `fill`; a size beyond the
// budget raises out-of-range, the error make image! gives for a size it cannot make.
Value view_make_image(int64_t width, int64_t height, uint8_t fill);

// The newest field `name` of an object (case-insensitive), or none when `object` is not an
// object or has no such field.
Value object_field(const Value& object, std::string_view name);

// The cells of a block-like value from its index: a pointer and a count (0 for other values).
struct CellRange {
    const Value* cells;
    int64_t count;
};
CellRange block_cells(const Value& block);

// The first three bytes of a tuple as a colour.
inline RasterColour tuple_colour(const Value& tuple) {
    return {tuple.tuple[0], tuple.tuple[1], tuple.tuple[2]};
}

// True when `value` is a word (of any kind) spelled `name` (given in lower case), ignoring
// case.
bool is_word_named(const Value& value, std::string_view name);

// An integer! as itself, a decimal! truncated toward zero and saturated; `fallback` for
// anything else.
int64_t integer_or_truncated(const Value& value, int64_t fallback);
