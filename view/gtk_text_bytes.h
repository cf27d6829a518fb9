// Script texts are bytes; GTK takes and gives UTF-8 only and stops at a NUL. These two
// rules carry texts across (no GTK needed to use them).
#pragma once

#include <string>
#include <string_view>

// A script's bytes as the valid UTF-8 GTK requires: well-formed UTF-8 sequences pass
// unchanged, every other byte is read as Latin-1 (so 0xE9 becomes é), and a NUL byte,
// which would end the text inside GTK, becomes U+FFFD.
std::string gtk_text_from_bytes(std::string_view bytes);
// At most `limit` bytes of UTF-8 text, cut before the character that would not fit whole.
std::string_view gtk_text_cut(std::string_view text, size_t limit);
// A text that an earlier cut at `limit` bytes may have split inside a UTF-8 sequence, without
// that sequence's first bytes (other texts are returned whole).
std::string_view gtk_text_without_split_end(std::string_view text, size_t limit);
