// Reading faces, blocks and colours for View's pixel code, and making its images.
#include "view/view_values.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/context.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/error.h"

Value view_make_image(int64_t width, int64_t height, uint8_t fill) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    // Each side is checked alone first, so the product cannot overflow: two sides of at most 2^26
    // multiply to at most 2^52. 8192 x 8192 is exactly the budget and passes; 8193 x 8192 raises.
    if (width > VIEW_MAX_IMAGE_PIXELS || height > VIEW_MAX_IMAGE_PIXELS ||
        width * height > VIEW_MAX_IMAGE_PIXELS)
        raise_error("out-of-range");
    Value image = make_image(static_cast<int32_t>(width), static_cast<int32_t>(height));
    // Four bytes per pixel, each byte set to fill.
    if (fill != 0) std::memset(image.image->pixels, fill, static_cast<size_t>(width * height * 4));
    return image;
}

Value object_field(const Value& object, std::string_view name) {
    if (object.type != TypeCode::Object || !object.context) return make_none();
    const Value* slot = context_find(object.context, name);
    return slot ? *slot : make_none();
}

CellRange block_cells(const Value& block) {
    if (!is_block_kind(block.type) || !block.series) return {nullptr, 0};
    const Series* series = block.series;
    // A negative index counts as the head. Length 5 at index 3 gives the last two cells; an index
    // at or past the tail gives an empty range.
    int64_t start = block.position < 0 ? 0 : block.position;
    if (start >= series->length) return {nullptr, 0};
    return {series->cells() + start, series->length - start};
}

bool is_word_named(const Value& value, std::string_view name) {
    if (!is_word_kind(value.type)) return false;
    std::string_view spelling = value.word.symbol->view();
    if (spelling.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char a = spelling[i], b = name[i];
        // Only the spelling is folded to lower case, so a name given with capitals never matches.
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

int64_t integer_or_truncated(const Value& value, int64_t fallback) {
    if (value.type == TypeCode::Integer) return value.integer;
    if (value.type != TypeCode::Decimal) return fallback;
    // Truncation goes toward zero, so -2.9 becomes -2. NaN gives 0. 9.2e18 lies just under the
    // int64 maximum, so anything at or beyond it, infinity included, saturates rather than
    // overflowing the cast.
    double d = std::trunc(value.decimal);
    if (std::isnan(d)) return 0;
    constexpr double LIMIT = 9.2e18;
    if (d >= LIMIT) return std::numeric_limits<int64_t>::max();
    if (d <= -LIMIT) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}
