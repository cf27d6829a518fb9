// Conversions that read text: numbers, pairs, tuples, blocks, times, dates and paths made
// from a string. Numbers are read with the scanner's own readers and whole values with the
// scanner itself, so text converts exactly as it would load.
#include <cstring>

#include "core/memory.h"
#include "core/series.h"
#include "eval/error.h"
#include "load/scanner.h"
#include "natives/convert_internal.h"

namespace {

// The most components a tuple read from text may have; digits after the tenth are not read.
constexpr int TUPLE_MAX_COMPONENTS = 10;

// A copy of `text` that stays valid whatever later happens to the series it came from.
const char* copy_text(std::string_view text) {
    // The extra byte holds the terminating NUL.
    auto* copy = static_cast<char*>(memory_alloc_bytes(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

bool all_digits(std::string_view text) {
    // An empty segment is not all digits, although convert_path_from_text drops empty segments
    // before it asks.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

Value convert_integer_from_text(const Value& string) {
    std::string_view text = convert_text_at(string);
    const char* cursor = text.data();
    int64_t number = 0;
    // scan_integer_prefix advances cursor over what it reads. When nothing is read, the error
    // carries a copy of the text, because `text` points into the string's series.
    if (!scan_integer_prefix(cursor, number))
        raise_error("invalid-arg", "to-integer", copy_text(text));
    return make_integer(number);
}

Value convert_decimal_from_text(const Value& string) {
    const char* cursor = convert_text_at(string).data();
    double number = 0.0;
    // The success flag is ignored, so text with no number leaves 0.0.
    scan_float_prefix(cursor, number);
    return make_decimal(number);
}

Value convert_pair_from_text(const Value& string) {
    const char* cursor = convert_text_at(string).data();
    int64_t x = 0;
    // "10x20" gives 10x20 and "7" gives 7x7; "3x" gives 3x0 because y is reset before the second
    // scan.
    scan_integer_prefix(cursor, x);
    int64_t y = x;
    if (*cursor == 'x' || *cursor == 'X') {
        ++cursor;
        y = 0;
        scan_integer_prefix(cursor, y);
    }
    return make_pair(x, y);
}

Value convert_tuple_from_text(const Value& string) {
    const char* cursor = convert_text_at(string).data();
    int64_t components[TUPLE_MAX_COMPONENTS];
    int count = 0;
    while (count < TUPLE_MAX_COMPONENTS && *cursor >= '0' && *cursor <= '9') {
        scan_integer_prefix(cursor, components[count]);
        ++count;
        if (cursor[0] != '.' || cursor[1] < '0' || cursor[1] > '9') break;
        ++cursor;
    }
    // One or two components are padded to three, so "5" gives 5.0.0. With no components the tuple
    // is empty.
    if (count > 0 && count < 3) {
        while (count < 3) components[count++] = 0;
    }
    return convert_tuple_from_components(components, count);
}

Value convert_block_from_text(const Value& string) {
    Value block = load_text(convert_text_at(string).data());
    // The whole remaining text is loaded. The block is then marked not loaded, unlike the result
    // from a binary.
    block.series->loaded = false;
    return block;
}

Value convert_block_from_binary(const Value& binary) {
    // The scanner reads NUL-terminated text; the binary's bytes are not terminated.
    Series* bytes = binary.series;
    // The copy reads the bytes from the binary's head, not from its index.
    auto* text = static_cast<char*>(memory_alloc_bytes(static_cast<size_t>(bytes->length) + 1));
    std::memcpy(text, bytes->bytes(), static_cast<size_t>(bytes->length));
    text[bytes->length] = 0;
    return load_text(text);
}

Value convert_time_from_text(const Value& string) {
    const char* cursor = convert_text_at(string).data();
    // Only the first value is scanned; anything after it is ignored.
    Value value = scan_value(cursor);
    return value.type == TypeCode::Time ? value : make_time(0, 0);
}

Value convert_date_from_text(const Value& string) {
    const char* cursor = convert_text_at(string).data();
    Value value = scan_value(cursor);
    return value.type == TypeCode::Date ? value : make_date(0);
}

Value convert_path_from_text(TypeCode kind, const Value& string) {
    std::string_view text = convert_text_at(string);
    Value path = make_block();
    // The path is built as a block whose type code is then changed to the path kind.
    path.type = kind;
    size_t start = 0;
    // The <= lets a final segment run to the end of the text. Empty segments are skipped, so
    // "a//1" gives a and 1, and an empty string gives an empty path.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view segment = text.substr(start, end - start);
        if (!segment.empty()) {
            if (all_digits(segment)) {
                const char* cursor = segment.data();
                int64_t number = 0;
                // The segment is all digits here, so the whole segment is read as one integer.
                scan_integer_prefix(cursor, number);
                series_append_cell(path.series, make_integer(number));
            } else {
                series_append_cell(path.series, make_word(TypeCode::Word, segment));
            }
        }
        // After the last segment end equals the size, so start passes it and the loop ends.
        start = end + 1;
    }
    return path;
}
