// The string natives. Each builds its result in one new series sized up front and never
// changes its argument, except as-binary and as-string, whose whole point is to share the
// argument's storage. Letter case is ASCII only; bytes 128 to 255 pass through unchanged.
#include "natives/string_natives.h"

#include <cstring>

#include "core/series.h"
#include "natives/args.h"
#include "natives/arithmetic.h"

namespace {

// Only SPACE, TAB, LF and CR count as blanks; other control bytes and bytes 128 to 255 are trimmed
// only when /with names them.
bool is_blank(uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Only SPACE and TAB count as indentation for /auto, so a line that starts with CR or LF keeps it.
bool is_indent(uint8_t byte) { return byte == ' ' || byte == '\t'; }


// Results start at position 0, and each caller passes an upper bound on the bytes it will add as
// the capacity.
Value new_string(int32_t capacity) {
    return make_series_value(TypeCode::String, series_new(SeriesKind::Text, capacity), 0);
}

// The guard keeps a zero or negative count away from the size_t cast, where a negative count would
// become a huge length.
void append(Value& string, const uint8_t* bytes, int32_t count) {
    if (count > 0) series_append_bytes(string.series, bytes, static_cast<size_t>(count));
}

// ---- trim ---------------------------------------------------------------------------------

// /all and /with: drops every blank and every byte of the /with set.
Value trim_all(ByteRange text, const Value& removed) {
    // One flag per byte value, so each text byte costs one lookup however long the /with set is; a
    // byte named twice just sets its flag twice.
    bool drop[256] = {};
    for (uint8_t blank : {' ', '\t', '\n', '\r'}) drop[blank] = true;
    // Any other /with type, including the none passed when /with is absent, adds nothing to the
    // four blanks.
    if (removed.type == TypeCode::Char) {
        drop[removed.character] = true;
    } else if (removed.type == TypeCode::String) {
        // A string set counts only from its current position.
        ByteRange extra = value_bytes_from_position(removed);
        for (int32_t i = 0; i < extra.length; ++i) drop[extra.data[i]] = true;
    }
    // Dropping bytes only shrinks the text, so its length is enough capacity.
    Value out = new_string(text.length);
    for (int32_t i = 0; i < text.length; ++i)
        if (!drop[text.data[i]]) series_append_byte(out.series, text.data[i]);
    return out;
}

// /auto: drops leading blank lines, then removes from every line as much of its leading
// SPACE and TAB as the first remaining line is indented.
Value trim_auto(ByteRange text) {
    // start ends at the first byte of the first line that holds a non-blank: for two SPACEs, LF,
    // TAB, SPACE, x, the LF at index 2 sets start to 3 and the scan stops at x.
    int32_t start = 0;
    for (int32_t i = 0; i < text.length; ++i) {
        uint8_t byte = text.data[i];
        if (byte == '\n') {
            start = i + 1;
        } else if (!is_blank(byte)) {
            break;
        } else if (i + 1 == text.length) {
            start = text.length;  // the last line holds only blanks too
        }
    }
    // SPACE and TAB count one each; in the example above, the TAB and the SPACE before x give an
    // indent of 2.
    int32_t indent = 0;
    while (start + indent < text.length && is_indent(text.data[start + indent])) ++indent;

    // The skipped leading lines are never copied, so the rest of the text bounds the size.
    Value out = new_string(text.length - start);
    int32_t i = start;
    while (i < text.length) {
        // Each line loses at most indent bytes and stops at its first non-indent byte, so with an
        // indent of 4, a line with two leading SPACEs loses just those two.
        for (int32_t removed = 0; removed < indent && i < text.length && is_indent(text.data[i]);
             ++removed)
            ++i;
        // line_end lies just past the LF, so line breaks are kept, and later blank lines and
        // trailing blanks are copied as they are; the last line ends at the end of the text.
        const void* newline = std::memchr(text.data + i, '\n', text.length - i);
        int32_t line_end = newline ? static_cast<int32_t>(static_cast<const uint8_t*>(newline) -
                                                          text.data) + 1
                                   : text.length;
        append(out, text.data + i, line_end - i);
        i = line_end;
    }
    return out;
}

// /lines: every run of blanks becomes one SPACE; none is left at either end.
Value trim_lines(ByteRange text) {
    Value out = new_string(text.length);
    bool pending_space = false;
    for (int32_t i = 0; i < text.length; ++i) {
        uint8_t byte = text.data[i];
        if (is_blank(byte)) {
            // A run of blanks marks a space only when something is already out, so leading blanks
            // add nothing; a trailing run is never written because the space is added only before
            // a later non-blank, so two SPACEs, a, SPACE, LF, SPACE, b give a SPACE b.
            pending_space = out.series->length > 0;
            continue;
        }
        if (pending_space) series_append_byte(out.series, ' ');
        pending_space = false;
        series_append_byte(out.series, byte);
    }
    return out;
}

// head and tail choose which ends lose their blanks; from and to bound the bytes that are kept.
Value trim_ends(ByteRange text, bool head, bool tail) {
    int32_t from = 0;
    int32_t to = text.length;
    if (head)
        while (from < to && is_blank(text.data[from])) ++from;
    if (tail)
        while (to > from && is_blank(text.data[to - 1])) --to;
    Value out = new_string(to - from);
    append(out, text.data + from, to - from);
    return out;
}

// ---- case conversion ----------------------------------------------------------------------

uint8_t to_upper(uint8_t byte) {
    // Only a to z change, by the ASCII distance of 32; every other byte, including 128 to 255, is
    // returned as it is.
    return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - ('a' - 'A')) : byte;
}

uint8_t to_lower(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte + ('a' - 'A')) : byte;
}

// The count a /part range gives against `target`: an integer! count (negative counts
// nothing), or a position in the same series, or another series' remaining length.
int64_t part_count(const Value& target, const Value& range, int64_t remaining) {
    // A range that is neither an integer nor a series leaves the whole remaining length.
    int64_t n = remaining;
    if (range.type == TypeCode::Integer) {
        n = range.integer;
    } else if (is_series_kind(range.type)) {
        // A position in the same series counts the bytes between the two positions: target at 2
        // and range at 5 give 3, while a range at 1 gives -1 and so 0.
        n = range.series == target.series ? range.position - target.position
                                          : range.series->length - range.position;
    }
    if (n < 0) n = 0;
    // Clamped to remaining, so the caller never converts past the end of the text.
    return n < remaining ? n : remaining;
}

void convert_case(Value& result, Value* args, int count, uint8_t (*convert)(uint8_t)) {
    const Value& value = arg_at(args, count, 0);
    // A char is converted whatever /part says.
    if (value.type == TypeCode::Char) {
        result = make_char(convert(value.character));
        return;
    }
    // Any other type, string-like ones included, comes back unchanged.
    if (value.type != TypeCode::String) {
        result = value;
        return;
    }
    ByteRange text = value_bytes_from_position(value);
    // Slot 1 is the /part flag and slot 2 is its range.
    int64_t converted = refinement_set(args, count, 1)
                            ? part_count(value, arg_at(args, count, 2), text.length)
                            : text.length;
    // The whole text from the argument's position is copied, and then only the first converted
    // bytes change: abcdef with /part 2 gives ABcdef. Bytes before the position are not copied.
    Value out = new_string(text.length);
    append(out, text.data, text.length);
    uint8_t* bytes = out.series->bytes();
    for (int64_t i = 0; i < converted; ++i) bytes[i] = convert(bytes[i]);
    result = out;
}

}  // namespace

void native_trim(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    // Anything but a string is returned as it is.
    if (series.type != TypeCode::String) {
        result = series;
        return;
    }
    const bool head = refinement_set(args, count, 1);
    const bool tail = refinement_set(args, count, 2);
    const bool auto_indent = refinement_set(args, count, 3);
    const bool lines = refinement_set(args, count, 4);
    const bool all = refinement_set(args, count, 5);
    const bool with = refinement_set(args, count, 6);
    ByteRange text = value_bytes_from_position(series);
    // Refinements are not combined: /all or /with wins, then /auto, then /lines, then /head and
    // /tail; /with alone also drops every blank.
    if (all || with) {
        result = trim_all(text, with ? arg_at(args, count, 7) : make_none());
    } else if (auto_indent) {
        result = trim_auto(text);
    } else if (lines) {
        result = trim_lines(text);
    } else {
        // With no refinement set, both ends are trimmed.
        result = (head || tail) ? trim_ends(text, head, tail) : trim_ends(text, true, true);
    }
}

void native_uppercase(Value& result, Value* args, int count) {
    convert_case(result, args, count, to_upper);
}

void native_lowercase(Value& result, Value* args, int count) {
    convert_case(result, args, count, to_lower);
}

void native_split(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    const Value& delimiter = arg_at(args, count, 1);
    // A series that is not a string gives an empty block.
    result = make_block();
    if (series.type != TypeCode::String) return;
    // Only one byte separates: SPACE by default, and just the first byte of a string delimiter; an
    // empty string delimiter keeps SPACE.
    uint8_t separator = ' ';
    if (delimiter.type == TypeCode::Char) {
        separator = delimiter.character;
    } else if (delimiter.type == TypeCode::String) {
        ByteRange first = value_bytes_from_position(delimiter);
        if (first.length > 0) separator = first.data[0];
    }
    ByteRange text = value_bytes_from_position(series);
    int32_t piece_start = 0;
    // The loop runs one step past the end, so the last piece is always added: n separators give
    // n+1 pieces, a,,b gives a, an empty string and b, and empty text gives one empty string.
    for (int32_t i = 0; i <= text.length; ++i) {
        if (i < text.length && text.data[i] != separator) continue;
        const char* piece = reinterpret_cast<const char*>(text.data) + piece_start;
        series_append_cell(result.series,
                           make_string({piece, static_cast<size_t>(i - piece_start)}));
        piece_start = i + 1;
    }
}

void native_as_binary(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    if (value.type != TypeCode::String) {
        result = value;
        return;
    }
    // The storage is retained before a second value refers to it; both values then see each
    // other's changes, and the result is at the head, not at the argument's position.
    series_retain(value.series);
    result = make_series_value(TypeCode::Binary, value.series, 0);
}

void native_as_string(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    if (value.type != TypeCode::Binary) {
        result = value;
        return;
    }
    Series* series = value.series;
    // Only raw storage needs converting; storage already of text kind is shared as it is, so its
    // capacity is not lowered a second time.
    if (series->kind == SeriesKind::Raw) {
        // A string must keep a NUL after its last byte, so the raw storage becomes text
        // storage: one byte of its capacity is given to the terminator (and at least one
        // element of capacity stays).
        int64_t needed = static_cast<int64_t>(series->length) + 1;
        // For example, a length of 5 reserves at least 6, and after one byte goes to the
        // terminator the capacity still holds all 5 bytes.
        series_reserve(series, needed < 2 ? 2 : needed);
        series->kind = SeriesKind::Text;
        series->capacity -= 1;
        series_terminate(series);
    }
    series_retain(series);
    result = make_series_value(TypeCode::String, series, 0);
}

void native_to_hex(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    // Types other than integer, decimal and char give 0, which prints as eight zeros.
    int64_t number = 0;
    if (value.type == TypeCode::Integer) number = value.integer;
    else if (value.type == TypeCode::Decimal) number = round_to_integer(value.decimal);
    else if (value.type == TypeCode::Char) number = value.character;
    static const char DIGITS[] = "0123456789ABCDEF";
    // The cast keeps the low 32 bits, so -1 gives FFFFFFFF and bits above the 32nd are dropped.
    uint32_t low = static_cast<uint32_t>(number);
    char text[8];
    // Digits fill from the right one nibble at a time, always eight with leading zeros, so 255
    // gives 000000FF. The buffer has no terminator, so its length is passed as 8.
    for (int i = 7; i >= 0; --i, low >>= 4) text[i] = DIGITS[low & 15];
    result = make_text_value(TypeCode::Issue, {text, 8});
}
