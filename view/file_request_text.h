// Texts on their way to and from file dialogs: limits cut at character boundaries, and
// byte strings made into valid UTF-8 for toolkits that accept nothing else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest start of `text` of at most `max_bytes` bytes that does not end inside a
// UTF-8 sequence (bytes that are not UTF-8 count as one character each).
std::string text_cut_at_character(std::string_view text, size_t max_bytes);

// `text` as valid UTF-8: well-formed sequences are kept, and every other byte is read as
// the Latin-1 character of that code (0xE9 becomes "é"), so nothing is dropped and the
// same bytes always give the same text.
std::string text_as_valid_utf8(std::string_view text);

// Length of the well-formed UTF-8 sequence starting at text[at], or 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, a cut-off sequence).
size_t utf8_sequence_length(std::string_view text, size_t at);
