// The scanner: source text to values.
//
// It works on bytes, never raises an error, and stops at the first NUL: every byte sequence
// scans to some sequence of values. `scan_value` reads one value at a cursor and advances it;
// blocks and parens recurse. `load_text` collects the top-level values into a block and
// splits off a leading `daxel [header]` pair.
#pragma once

#include <cstdio>

#include "core/value.h"

// Advances over blanks (TAB, LF, CR, SPACE) and `;` comments.
void skip_blanks(const char*& cursor);
bool is_delimiter(unsigned char byte);
// Decodes one possibly escaped character inside a string or char.
uint8_t scan_escape(const char*& cursor);
// Reads one value; unset! when there is none (end of text, or a closing bracket).
Value scan_value(const char*& cursor);
// Reads one value into `out`; false at the end, so that `#[unset]` is told from the end.
bool scan_next(const char*& cursor, Value& out);
// Reads an optionally signed decimal number (digits, fraction, exponent) at the cursor and
// advances past it; false, cursor unchanged, when no digit is there.
bool scan_float_prefix(const char*& cursor, double& out);
// Reads an optionally signed base-10 integer, saturating at the 64-bit limits; false, cursor
// unchanged, when no digit is there.
bool scan_integer_prefix(const char*& cursor, int64_t& out);
// Converts the text of one path segment.
Value scan_path_segment(std::string_view text);

// A block! of every top-level value, marked as loaded. A leading `daxel` word followed by
// a block is removed; when `header` is given it receives that block, or none.
Value load_text(const char* text, Value* header = nullptr);
// load_text for code to run: it records for every block it makes the line each element
// starts on (load/scanner_lines.h), and warns on standard error of a stray `]` or `)` at
// the top level (which ends loading) and of a block the end of the text closes. `source`
// names the text in reports and must stay alive.
Value load_source(const char* text, const char* source, Value* header = nullptr);
// Reads a whole file and loads it, with lines when asked; a file that cannot be opened
// raises cannot-open. A first line starting with `#!` (a script run as a command) is
// skipped.
Value load_file(const char* path, Value* header = nullptr, bool with_lines = false);
// Reads a stream to its end and loads it as load_file does, with lines.
Value load_stream(std::FILE* file, const char* source, Value* header = nullptr);
