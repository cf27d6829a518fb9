// UTF-8 boundaries and repair for file-dialog texts (see file_request_text.h).
#include "view/file_request_text.h"

#include <cstdint>

size_t utf8_sequence_length(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length;
    uint32_t code;
    // Lead bytes 0xC0 and 0xC1 fall outside this range because they could only encode code points
    // below 0x80, so overlong two-byte forms are refused without decoding.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence running past the end of the text counts as none, so a cut-off character is never
    // reported as whole.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
    return length;
}

// Example: "aé" (bytes 61 C3 A9) with max_bytes 2 keeps "a", since the two-byte é would end at
// byte 3.
std::string text_cut_at_character(std::string_view text, size_t max_bytes) {
    size_t end = 0;
    while (end < text.size()) {
        size_t length = utf8_sequence_length(text, end);
        // A byte that starts no valid sequence advances by one, so the walk always moves forward.
        if (length == 0) length = 1;
        if (end + length > max_bytes) break;
        end += length;
    }
    return std::string(text.substr(0, end));
}

std::string text_as_valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t length = utf8_sequence_length(text, at);
        if (length > 0) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        // Example: 0xE9 becomes 0xC3 0xA9, the two-byte encoding of U+00E9.
        auto byte = static_cast<uint8_t>(text[at++]);
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return out;
}
