// The text-like literals: strings, chars and their escapes, hex and base-64 binaries,
// constructs, issues and colours, files, urls, emails and tags.
//
// Plain runs of bytes are appended to the growing series in one piece; only escapes and
// braces are handled a byte at a time. Nothing here reads past the text's NUL.
#include <string_view>

#include "codecs/base_encoding.h"
#include "core/series.h"
#include "load/scan_internal.h"
#include "load/scanner.h"

namespace {

struct EscapeName {
    const char* name;
    uint8_t byte;
};

constexpr EscapeName ESCAPE_NAMES[] = {
    {"null", 0}, {"back", 8},  {"tab", 9},    {"line", 10}, {"page", 12},
    {"esc", 27}, {"del", 127}, {"space", 32}, {"cr", 13},
};

bool equal_ignoring_case(std::string_view text, const char* name) {
    size_t i = 0;
    for (; i < text.size(); ++i)
        if (name[i] == 0 || scan_lower(static_cast<unsigned char>(text[i])) != name[i])
            return false;
    return name[i] == 0;
}

// `^(...)` with the cursor on the `^`: a hex code or a character name between the
// parentheses; anything else is the byte `(` with only `^(` consumed.
uint8_t scan_long_escape(const char*& cursor) {
    const char* inner = cursor + 2;
    size_t length = 0;
    while (length < 15 && inner[length] != 0 && inner[length] != ')') ++length;
    if (length >= 1 && length <= 14 && inner[length] == ')') {
        std::string_view text(inner, length);
        bool all_hex = true;
        unsigned value = 0;
        for (unsigned char c : text) {
            if (!scan_is_hex_digit(c)) {
                all_hex = false;
                break;
            }
            value = (value << 4 | scan_hex_value(c)) & 0xFF;  // only the low byte counts
        }
        if (all_hex) {
            cursor = inner + length + 1;
            return static_cast<uint8_t>(value);
        }
        for (const EscapeName& entry : ESCAPE_NAMES) {
            if (equal_ignoring_case(text, entry.name)) {
                cursor = inner + length + 1;
                return entry.byte;
            }
        }
    }
    cursor += 2;
    return '(';
}

// C's isspace in the "C" locale, without its undefined behaviour on bytes above 127.
bool is_c_space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Raw length of a quoted string's body: escapes only shrink it, so it bounds the text.
size_t quoted_extent(const char* p) {
    const char* q = p;
    while (*q != 0 && *q != '"') q += (*q == '^' && q[1] != 0) ? 2 : 1;
    return static_cast<size_t>(q - p);
}

// Raw length of a braced string's body, the same bound for the braced form.
size_t braced_extent(const char* p) {
    const char* q = p;
    int64_t depth = 1;
    for (; *q != 0; ++q) {
        if (*q == '^' && q[1] != 0) {
            ++q;
        } else if (*q == '{') {
            ++depth;
        } else if (*q == '}' && --depth == 0) {
            break;
        }
    }
    return static_cast<size_t>(q - p);
}

// A text series with room for `bytes`, so that filling it never reallocates.
Series* text_series_for(size_t bytes) {
    if (bytes > static_cast<size_t>(SERIES_MAX_LENGTH)) bytes = SERIES_MAX_LENGTH;
    return series_new(SeriesKind::Text, static_cast<int32_t>(bytes));
}

}  // namespace

uint8_t scan_escape(const char*& cursor) {
    auto c = static_cast<unsigned char>(*cursor);
    if (c == 0) return 0;  // the end of the text is never consumed
    if (c != '^') {
        ++cursor;
        return c;
    }
    auto next = static_cast<unsigned char>(cursor[1]);
    if (next == 0) {  // a caret at the very end stands for itself
        ++cursor;
        return '^';
    }
    if (next == '(') return scan_long_escape(cursor);
    cursor += 2;
    switch (next) {
        case '/': return '\n';
        case '-': return '\t';
        case '^':
        case '"':
        case '{':
        case '}': return next;
        case '~': return 127;
        default: break;
    }
    if (next >= 64 && next <= 95) return static_cast<uint8_t>(next - 64);
    if (next >= 'a' && next <= 'z') return static_cast<uint8_t>(next - 96);
    return next;
}

Value scan_quoted_string(const char*& cursor) {
    const char* p = cursor + 1;
    Series* series = text_series_for(quoted_extent(p));
    for (;;) {
        const char* run = p;
        while (*p != 0 && *p != '"' && *p != '^') ++p;
        series_append_bytes(series, run, static_cast<size_t>(p - run));
        if (*p == '^') {
            series_append_byte(series, scan_escape(p));
            continue;
        }
        if (*p == '"') ++p;
        break;
    }
    cursor = p;
    return make_series_value(TypeCode::String, series);
}

Value scan_braced_string(const char*& cursor) {
    const char* p = cursor + 1;
    Series* series = text_series_for(braced_extent(p));
    int64_t depth = 1;
    for (;;) {
        const char* run = p;
        while (*p != 0 && *p != '{' && *p != '}' && *p != '^') ++p;
        series_append_bytes(series, run, static_cast<size_t>(p - run));
        char c = *p;
        if (c == 0) break;
        if (c == '^') {
            series_append_byte(series, scan_escape(p));  // an escaped brace keeps the depth
            continue;
        }
        ++p;
        if (c == '{') {
            ++depth;
        } else if (--depth == 0) {
            break;
        }
        series_append_byte(series, static_cast<uint8_t>(c));
    }
    cursor = p;
    return make_series_value(TypeCode::String, series);
}

Value scan_char(const char*& cursor) {
    const char* p = cursor + 2;
    if (*p == '"') {
        cursor = p + 1;
        return make_char(0);
    }
    uint8_t byte = scan_escape(p);
    if (*p == '"') ++p;
    cursor = p;
    return make_char(byte);
}

Value scan_hex_binary(const char*& cursor) {
    Series* series = series_new(SeriesKind::Raw, 16);
    const char* p = cursor + 2;
    for (;;) {
        auto c = static_cast<unsigned char>(*p);
        if (c == 0) break;
        ++p;
        if (c == '}') break;
        if (!scan_is_hex_digit(c)) continue;
        int value = scan_hex_value(c);
        auto low = static_cast<unsigned char>(*p);
        if (scan_is_hex_digit(low)) {
            value = value * 16 + scan_hex_value(low);
            ++p;
        }
        series_append_byte(series, static_cast<uint8_t>(value));
    }
    cursor = p;
    return make_series_value(TypeCode::Binary, series);
}

Value scan_base64_binary(const char*& cursor) {
    Series* series = series_new(SeriesKind::Raw, 64);
    const char* p = cursor + 3;
    if (*p == '{' || *p == '"') ++p;
    uint32_t bits = 0;
    int bit_count = 0;
    for (;;) {
        auto c = static_cast<unsigned char>(*p);
        if (c == 0) break;
        ++p;
        if (c == '"' || c == '}') break;
        int digit = base64_digit_value(c);
        if (digit < 0) continue;
        bits = (bits << 6 | static_cast<uint32_t>(digit)) & 0xFFF;  // never more than 12 pending
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            series_append_byte(series, static_cast<uint8_t>(bits >> bit_count));
        }
    }
    cursor = p;
    return make_series_value(TypeCode::Binary, series);
}

Value scan_construct(const char*& cursor) {
    const char* start = cursor + 2;
    const char* p = start;
    while (p - start < 30 && *p != 0 && *p != ']') ++p;
    std::string_view content(start, static_cast<size_t>(p - start));
    if (*p == ']') ++p;
    cursor = p;
    if (content == "none") return make_none();
    if (content == "true") return make_logic(true);
    if (content == "false") return make_logic(false);
    if (content == "unset") return make_unset();
    return make_text_value(TypeCode::Issue, content);
}

Value scan_issue(const char*& cursor) {
    const char* start = cursor + 1;
    size_t length = scan_token_length(start, 60);
    cursor = start + length;
    if (length == 6) {
        bool colour = true;
        for (size_t i = 0; i < 6; ++i)
            colour = colour && scan_is_hex_digit(static_cast<unsigned char>(start[i]));
        if (colour) {
            uint8_t rgb[3];
            for (int i = 0; i < 3; ++i)
                rgb[i] = static_cast<uint8_t>(
                    scan_hex_value(static_cast<unsigned char>(start[2 * i])) * 16 +
                    scan_hex_value(static_cast<unsigned char>(start[2 * i + 1])));
            return make_tuple(rgb[0], rgb[1], rgb[2], 255);
        }
    }
    return make_text_value(TypeCode::Issue, std::string_view(start, length));
}

Value scan_file_name(const char*& cursor) {
    const char* start = cursor + 1;
    size_t length = scan_token_length(start, 510);
    cursor = start + length;
    return make_text_value(TypeCode::File, std::string_view(start, length));
}

bool scan_url_or_email(const char*& cursor, Value& out) {
    if (!scan_is_letter(static_cast<unsigned char>(*cursor))) return false;
    size_t length = scan_token_length(cursor, 500);
    if (length >= 500) return false;
    std::string_view token(cursor, length);
    if (token.find("://") != std::string_view::npos) {
        out = make_text_value(TypeCode::Url, token);
    } else if (token.find('@') != std::string_view::npos) {
        out = make_text_value(TypeCode::Email, token);
    } else {
        return false;
    }
    cursor += length;
    return true;
}

bool scan_tag(ScanState& state, const char*& cursor, Value& out) {
    if (*cursor != '<') return false;
    auto next = static_cast<unsigned char>(cursor[1]);
    if (next == 0 || is_c_space(next) || next == '=' || next == '>') return false;
    // `[a <]` is how a list ending in the word `<` is written back: a closer right after
    // the `<` ends the word, never opens a tag.
    if (next == ']' || next == ')') return false;
    const char* close = scan_find_angle(state, cursor + 1);
    if (!close) return false;
    out = make_text_value(TypeCode::Tag,
                          std::string_view(cursor + 1, static_cast<size_t>(close - cursor - 1)));
    cursor = close + 1;
    return true;
}
