// Texts in valid UTF-8 (what most scripts hold) cross to GTK unchanged both ways; other
// bytes cross as Latin-1.
#include "view/gtk_text_bytes.h"

#include <cstdint>

namespace {

// Length of the well-formed UTF-8 sequence at the start of `bytes` (shortest form, no
// surrogates, at most U+10FFFF); 0 when it is not one.
size_t utf8_sequence_length(std::string_view bytes) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || bytes.size() < length) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // beyond U+10FFFF
    return length;
}

}  // namespace

std::string gtk_text_from_bytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t length = utf8_sequence_length(bytes.substr(i));
        uint8_t byte = static_cast<uint8_t>(bytes[i]);
        if (byte == 0) {
            text += "\xEF\xBF\xBD";
            ++i;
        } else if (length > 0) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
            ++i;
        }
    }
    return text;
}

std::string_view gtk_text_cut(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    // Back over continuation bytes to the lead byte of the character that does not fit.
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string_view gtk_text_without_split_end(std::string_view text, size_t limit) {
    if (text.size() < limit) return text;
    // The last lead byte and what follows it: a split sequence is shorter than its lead says.
    size_t lead = text.size();
    while (lead > 0 && text.size() - lead < 4) {
        --lead;
        uint8_t byte = static_cast<uint8_t>(text[lead]);
        if ((byte & 0xC0) == 0x80) continue;
        size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
        return length > text.size() - lead ? text.substr(0, lead) : text;
    }
    return text;
}
