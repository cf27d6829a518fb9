// Conversions of series values that stand past their head: text is read from the index,
// a binary's block from its head, and results share or copy series as documented. (The
// language cases cover the rest; they cannot yet move an index without the series natives.)
#include <gtest/gtest.h>

#include <string>

#include "core/series.h"
#include "load/mold.h"
#include "eval/error.h"
#include "natives/convert.h"

namespace {

// Builds the std::string from the series length rather than relying on a terminator.
std::string molded(const Value& value) {
    Value text = mold_to_string(value, MoldMode::Mold);
    return std::string(text.series->text(), static_cast<size_t>(text.series->length));
}

Value at(Value value, int32_t position) {
    value.position = position;
    return value;
}

Value bytes(const char* text) {
    // The length stops at the first zero byte, so "\x09\x01\x02" gives three bytes.
    size_t length = std::char_traits<char>::length(text);
    return make_binary(reinterpret_cast<const uint8_t*>(text), length);
}

TEST(ConvertTest, TextIsReadFromTheIndex) {
    struct Case {
        TypeCode target;
        const char* text;
        int32_t position;
        const char* expected;
    } cases[] = {
        {TypeCode::Integer, "ab12x", 2, "12"},
        {TypeCode::Decimal, "x-2.5e1", 1, "-25.0"},
        {TypeCode::Char, "abc", 2, "#\"c\""},
        {TypeCode::Char, "abc", 3, "#\"^@\""},
        {TypeCode::Pair, "..3x4", 2, "3x4"},
        {TypeCode::Tuple, "v1.2.3", 1, "1.2.3"},
        {TypeCode::Binary, "abc", 1, "#{6263}"},
        {TypeCode::Block, "[x] 1 2", 3, "[1 2]"},
        {TypeCode::File, "../a", 3, "%a"},
        {TypeCode::Word, "--w x", 2, "w x"},
        {TypeCode::Time, "t=1:30", 2, "1:30"},
        {TypeCode::Date, "on 1-Feb-2003", 3, "1-Feb-2003"},
        {TypeCode::Path, "//a/1", 2, "a/1"},
        {TypeCode::String, "abc", 1, "\"bc\""},
    };
    for (const Case& c : cases) {
        Value converted = convert_to(c.target, at(make_string(c.text), c.position));
        std::string text = c.target == TypeCode::Word
                               ? std::string(converted.word.symbol->view())
                               : molded(converted);
        EXPECT_EQ(text, c.expected) << c.text << " at " << c.position;
    }
}

TEST(ConvertTest, StringResultsShareOnlyWhenTheTypeIsAlreadyRight) {
    // Converting to the type a value already has returns the same series at the same index.
    // Converting to another type builds a new series: the path starting at index 1 holds only 2.
    Value string = at(make_string("abc"), 1);
    Value same = convert_to(TypeCode::String, string);
    EXPECT_EQ(same.series, string.series);
    EXPECT_EQ(same.position, 1);
    Value file = convert_to(TypeCode::File, string);
    EXPECT_NE(file.series, string.series);
    Value block = at(make_block(), 0);
    series_append_cell(block.series, make_integer(1));
    series_append_cell(block.series, make_integer(2));
    Value paren = convert_to(TypeCode::Paren, at(block, 1));
    EXPECT_EQ(paren.series, block.series);
    EXPECT_EQ(paren.position, 1);
    Value path = convert_to(TypeCode::Path, at(block, 1));
    EXPECT_NE(path.series, block.series);
    EXPECT_EQ(molded(path), "2");
}

TEST(ConvertTest, BinaryBlocksStartAtTheHeadAndStayMarkedLoaded) {
    // Conversion from a binary reads from the head, so index 2 is ignored and all three values
    // load. A block made from a binary is marked loaded, while one made from a string is not.
    Value binary = at(bytes("1 2 3"), 2);
    Value block = convert_to(TypeCode::Block, binary);
    ASSERT_EQ(block.type, TypeCode::Block);
    EXPECT_TRUE(block.series->loaded);
    EXPECT_EQ(block.series->length, 3);
    Value from_text = convert_to(TypeCode::Block, make_string("1 2 3"));
    EXPECT_FALSE(from_text.series->loaded);
}

TEST(ConvertTest, TuplesFromBinariesTakeTheirFirstBytesFromTheIndex) {
    Value binary = bytes("\x09\x01\x02");
    // The bytes are read from the index and missing ones are filled with zero: index 1 gives
    // 1.2.0, and the tail gives 0.0.0.
    EXPECT_EQ(molded(convert_to(TypeCode::Tuple, at(binary, 1))), "1.2.0");
    EXPECT_EQ(molded(convert_to(TypeCode::Tuple, at(binary, 3))), "0.0.0");
}

TEST(ConvertTest, UnreadableIntegerTextCarriesTheTextFromTheIndex) {
    ErrorHandlerScope handler;
    // The failure must report "abc", the text from index 2, with "to-integer" as the first
    // argument.
    Value string = at(make_string("12abc"), 2);
    try {
        convert_to(TypeCode::Integer, string);
        FAIL() << "no error";
    } catch (const RaisedError&) {
        EXPECT_STREQ(error_state.id, "invalid-arg");
        EXPECT_STREQ(error_state.arg1, "to-integer");
        EXPECT_STREQ(error_state.arg2, "abc");
    }
    // The error keeps its own copy of the text.
    string.series->text()[2] = 'X';
    EXPECT_STREQ(error_state.arg2, "abc");
}

}  // namespace
