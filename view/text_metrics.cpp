// The width tables (in twelfths of the size below 20, twenty-fourths from 20 up) and the
// formulas built on them.
#include "view/text_metrics.h"

#include <algorithm>
#include <limits>

#include "core/checked_math.h"
#include "core/series.h"
#include "view/view_values.h"

namespace {

// Font size used when the face gives no positive integer font/size.
constexpr int64_t DEFAULT_SIZE = 12;
// Sizes at or above this use the large table with divisor 24; smaller sizes use the small table
// with divisor 12.
constexpr int64_t LARGE_SIZE = 20;
constexpr int FIRST_CODE = 32;
constexpr int LAST_CODE = 126;

// Indexed by character code minus FIRST_CODE, one entry for each code from 32 to 126.
constexpr uint8_t SMALL_WIDTHS[LAST_CODE - FIRST_CODE + 1] = {
    5,  5,  6,  9,  9,  13, 10, 4,  6,  6,  7, 9,  5, 6,  5,  5,   // 32-47
    9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  5, 5,  9, 9,  9,  9,   // 48-63
    14, 10, 10, 11, 11, 10, 9,  11, 11, 5,  8, 10, 9, 12, 11, 11,  // 64-79
    10, 11, 11, 10, 9,  11, 10, 13, 10, 10, 9, 5,  5, 5,  8,  9,   // 80-95
    6,  9,  9,  8,  9,  9,  5,  9,  9,  5,  5, 8,  5, 12, 9,  9,   // 96-111
    9,  9,  6,  8,  5,  9,  8,  11, 8,  8,  8, 6,  5, 6,  9};      // 112-126
constexpr uint8_t LARGE_WIDTHS[LAST_CODE - FIRST_CODE + 1] = {
    9,  10, 13, 15, 15, 23, 19, 8,  10, 10, 11, 16, 9,  10, 9,  9,   // 32-47
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 10, 10, 16, 16, 16, 17,  // 48-63
    25, 19, 19, 19, 19, 18, 17, 21, 19, 9,  15, 19, 17, 22, 19, 21,  // 64-79
    18, 21, 19, 18, 17, 19, 18, 25, 18, 18, 17, 10, 9,  10, 16, 15,  // 80-95
    10, 15, 17, 15, 17, 15, 10, 17, 17, 9,  9,  15, 9,  23, 17, 17,  // 96-111
    17, 17, 11, 15, 10, 17, 15, 21, 15, 15, 14, 11, 9,  11, 16};     // 112-126
// Weights for codes outside 32..126, which includes each byte of a multi-byte character.
constexpr int SMALL_OTHER = 6;
constexpr int LARGE_OTHER = 14;

// (weight × size + bias) / divisor, worked out in 128 bits and held within 64.
int64_t scaled(int64_t weight, int64_t size, int64_t bias, int64_t divisor) {
    // The bias is half the divisor, so the quotient rounds to nearest for non-negative sums; the
    // result is only limited from above.
    __int128 result = (__int128{weight} * size + bias) / divisor;
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    return result > MAX ? MAX : static_cast<int64_t>(result);
}

// Only the text's characters are lowered, and only A to Z, so `word` must be given in lower case
// to match.
bool contains_ignoring_case(std::string_view text, std::string_view word) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [&](char a, char b) { return lower(a) == b; }) != text.end();
}

}  // namespace

FaceFont face_font(const Value& face) {
    FaceFont font{DEFAULT_SIZE, false};
    Value spec = object_field(face, "font");
    if (spec.type != TypeCode::Object) return font;
    Value size = object_field(spec, "size");
    // A zero, negative or non-integer size leaves 12, so every size this returns is at least 1.
    if (size.type == TypeCode::Integer && size.integer > 0) font.size = size.integer;
    Value name = object_field(spec, "name");
    if (name.type == TypeCode::String) {
        // The name is read from the string's current index onward, not from its head.
        ByteRange bytes = value_bytes_from_position(name);
        std::string_view text(reinterpret_cast<const char*>(bytes.data), bytes.length);
        font.fixed = contains_ignoring_case(text, "courier") ||
                     contains_ignoring_case(text, "fixed") || contains_ignoring_case(text, "mono");
    }
    return font;
}

int64_t char_advance(uint8_t code, const FaceFont& font) {
    // Fixed pitch ignores the code and gives every character weight 7: size 12 gives (84 + 6) / 12
    // = 7, and size 10 gives (70 + 6) / 12 = 6.
    if (font.fixed) return scaled(7, font.size, 6, 12);
    bool in_table = code >= FIRST_CODE && code <= LAST_CODE;
    // A small-table weight w at size 12 gives (12w + 6) / 12 = w; a large-table weight w at size
    // 24 gives (24w + 12) / 24 = w.
    if (font.size < LARGE_SIZE)
        return scaled(in_table ? SMALL_WIDTHS[code - FIRST_CODE] : SMALL_OTHER, font.size, 6, 12);
    return scaled(in_table ? LARGE_WIDTHS[code - FIRST_CODE] : LARGE_OTHER, font.size, 12, 24);
}

int64_t text_width(std::string_view text, const FaceFont& font) {
    int64_t width = 0;
    // Each byte is measured on its own, and the total saturates instead of overflowing.
    for (char c : text) width = saturating_add(width, char_advance(static_cast<uint8_t>(c), font));
    return width;
}

int64_t line_height(int64_t size) {
    // Size 12 gives (168 + 6) / 12 = 14; size 20 gives (540 + 12) / 24 = 23; size 1 still gives 1.
    return size < LARGE_SIZE ? scaled(14, size, 6, 12) : scaled(27, size, 12, 24);
}

PairPayload text_origin(const Value& face) {
    PairPayload origin{0, 0};
    Value para = object_field(face, "para");
    Value para_origin = object_field(para, "origin");
    // Without a pair origin the result starts from 0x0, and font/offset is added on top with
    // saturation.
    if (para_origin.type == TypeCode::Pair) origin = para_origin.pair;
    Value offset = object_field(object_field(face, "font"), "offset");
    if (offset.type == TypeCode::Pair) {
        origin.x = saturating_add(origin.x, offset.pair.x);
        origin.y = saturating_add(origin.y, offset.pair.y);
    }
    return origin;
}
