// Texts on their way to GTK: valid UTF-8 unchanged, other bytes as Latin-1, NUL replaced;
// cuts never split a character.
#include <gtest/gtest.h>

#include <string>

#include "view/gtk_text_bytes.h"

TEST(GtkTextBytes, MadeValidUtf8) {
    struct Case {
        std::string bytes, text;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                 // already UTF-8
        {"caf\xE9", "caf\xC3\xA9"},                     // Latin-1 e acute
        {"\xFF\xFE", "\xC3\xBF\xC3\xBE"},
        {"a\xC3", "a\xC3\x83"},                         // a sequence cut short
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},               // overlong form
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},   // a surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // beyond U+10FFFF
        {"\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},       // four bytes, valid
        {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},  // NUL
    };
    for (const Case& c : cases) EXPECT_EQ(gtk_text_from_bytes(c.bytes), c.text) << c.bytes;
}

TEST(GtkTextBytes, CutAtCharacterBoundaries) {
    const std::string text = "ab\xC3\xA9" "c\xF0\x9F\x99\x82";  // a b é c 🙂
    const struct {
        size_t limit;
        std::string kept;
    } cases[] = {
        {100, text}, {2, "ab"}, {3, "ab"}, {4, "ab\xC3\xA9"}, {5, "ab\xC3\xA9" "c"},
        {8, "ab\xC3\xA9" "c"}, {9, text}, {0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(gtk_text_cut(text, c.limit), c.kept) << c.limit;
}

TEST(GtkTextBytes, SplitEndDroppedOnlyFromCutTexts) {
    const struct {
        std::string text;
        size_t limit;
        std::string kept;
    } cases[] = {
        {"abc\xC3", 4, "abc"},                  // cut after the lead byte of é
        {"ab\xF0\x9F\x99", 5, "ab"},           // cut inside a four-byte character
        {"abc\xC3\xA9", 5, "abc\xC3\xA9"},    // whole character at the end
        {"abc\xC3", 10, "abc\xC3"},             // shorter than the limit: not cut, kept
        {"abcd", 4, "abcd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gtk_text_without_split_end(c.text, c.limit), c.kept) << c.text;
}
