// Texts bound for file dialogs: cuts never split a UTF-8 sequence, and repair keeps every
// well-formed sequence while reading each stray byte as its Latin-1 character.
#include <gtest/gtest.h>

#include "view/file_request_text.h"

TEST(FileRequestText, CutsAtCharacterBoundaries) {
    struct Case {
        const char* text;
        size_t limit;
        const char* kept;
    } cases[] = {
        {"abcdef", 4, "abcd"},
        {"ab\xC3\xA9", 3, "ab"},                // é would end past the limit
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},  // two euro signs, room for one
        {"\xF0\x9F\x98\x80x", 3, ""},           // a four-byte character does not fit
        {"a\xE9z", 2, "a\xE9"},                 // a stray byte is a character of its own
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_cut_at_character(c.text, c.limit), c.kept) << c.text << " / " << c.limit;
}

TEST(FileRequestText, RepairsWhatIsNotUtf8) {
    struct Case {
        const char* text;
        const char* repaired;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},          // already UTF-8: unchanged
        {"caf\xE9", "caf\xC3\xA9"},              // Latin-1 é
        {"\xC3", "\xC3\x83"},                    // a sequence cut off at the end
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},        // an overlong '/' is two stray bytes
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // a surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // past U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // a four-byte character
    };
    for (const Case& c : cases) {
        std::string repaired = text_as_valid_utf8(c.text);
        EXPECT_EQ(repaired, c.repaired) << c.text;
        EXPECT_EQ(text_as_valid_utf8(repaired), repaired) << "repair of a repair";
    }
}
