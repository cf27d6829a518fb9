// What the scanner's files share: byte classes, the per-load state and the token readers.
//
// The dispatch, words, paths, blocks and the load drivers live in scanner.cpp; numbers,
// times, dates and money in scan_number.cpp; strings, chars, binaries, issues, files,
// tags, urls and emails in scan_text.cpp. Every reader takes the cursor by reference,
// leaves it on the first byte it did not consume and never reads past the text's NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/value.h"

// ---- Byte classes (ASCII only: bytes 128..255 are ordinary token bytes) ------------------

inline bool scan_is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool scan_is_letter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool scan_is_hex_digit(unsigned char c) {
    return scan_is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline int scan_hex_value(unsigned char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
inline unsigned char scan_lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Length of the token at `cursor` (up to the next delimiter or NUL), measured no further
// than `limit` bytes.
size_t scan_token_length(const char* cursor, size_t limit);

// State kept across one load: where the next `>` lies, so that a text full of `<` with no
// `>` after them is searched once rather than once per `<`.
struct ScanState {
    const char* angle_search_from = nullptr;  // where the cached search started
    const char* next_angle = nullptr;         // first `>` at or after it, or null for none
};

// The first `>` at or after `from`, or null.
const char* scan_find_angle(ScanState& state, const char* from);

// ---- Text-like readers (scan_text.cpp); the cursor stands on the opening byte ------------

Value scan_quoted_string(const char*& cursor);  // on `"`
Value scan_braced_string(const char*& cursor);  // on `{`
Value scan_char(const char*& cursor);           // on `#"`
Value scan_hex_binary(const char*& cursor);     // on `#{`
Value scan_base64_binary(const char*& cursor);  // on `64#`
Value scan_construct(const char*& cursor);      // on `#[`; `#[unset]` gives unset!
Value scan_issue(const char*& cursor);          // on `#`; six hex digits give a colour
Value scan_file_name(const char*& cursor);      // on `%`
// A letter-initial token holding `://` (url!) or `@` (email!); false leaves the cursor.
bool scan_url_or_email(const char*& cursor, Value& out);
// `<...>` when the tag form applies; false leaves the cursor.
bool scan_tag(ScanState& state, const char*& cursor, Value& out);

// ---- Numeric readers (scan_number.cpp) ----------------------------------------------------

// `$` or `-$` and a number; false (cursor unchanged) when no number follows.
bool scan_money(const char*& cursor, Value& out);
// Integer, decimal, tuple, pair, time or date at the cursor; false (cursor unchanged) when
// the token does not start a number, so it becomes a word.
bool scan_number(const char*& cursor, Value& out);
// Base-10 signed 64-bit reading of optional sign and digits, saturating at the limits.
int64_t scan_integer_text(std::string_view text);
