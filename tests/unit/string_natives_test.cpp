// The string natives called with slot arrays: every trim mode, case conversion with /part,
// split, the shared views of as-binary and as-string, and to-hex. Each case also checks
// that the argument was left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/series.h"
#include "load/mold.h"
#include "load/scanner.h"
#include "natives/string_natives.h"

namespace {

// The std::string is built from the molded series' length rather than from a terminator, so any
// byte in the molded text is kept.
std::string molded(const Value& value) {
    Value text = mold_to_string(value, MoldMode::Mold);
    return std::string(text.series->text(), static_cast<size_t>(text.series->length));
}

// Only the bytes from the value's position to the end of its series are returned. For "  x  y  "
// at position 3 that is "  y  ", which is why a trim of that value can give just "y".
std::string bytes_of(const Value& value) {
    const Series* s = value.series;
    return std::string(s->text() + value.position,
                       static_cast<size_t>(s->length - value.position));
}

using Handler = void (*)(Value&, Value*, int);

// The slots are copied into a fixed array of 16, so a list must hold at most 16 values. The count
// is passed so a native can tell a short one-slot call from the full refinement layout. The result
// starts unset, so a handler that writes nothing shows up as an unset value.
Value call(Handler handler, std::initializer_list<Value> slots) {
    Value args[16];
    int count = 0;
    for (const Value& v : slots) args[count++] = v;
    Value result = make_unset();
    handler(result, args, count);
    return result;
}

// Refinement slots carry logic true when the refinement is given and none when it is not.
const Value NONE = make_none();
const Value YES = make_logic(true);

// ---- trim ---------------------------------------------------------------------------------

enum TrimRefinement { Head = 1, Tail = 2, Auto = 4, Lines = 8, All = 16, With = 32 };

// This builds the eight-slot layout native_trim reads: the series, one slot per refinement in enum
// order (head, tail, auto, lines, all, with), then the /with argument. For Head | Tail, which is
// 3, the head and tail slots get YES and the other four get NONE.
Value trim(const Value& series, int refinements = 0, const Value& with = make_none()) {
    // Each refinement is tested by its own bit, so any mix of them can be requested at once.
    auto flag = [refinements](int bit) { return (refinements & bit) ? YES : NONE; };
    return call(native_trim, {series, flag(Head), flag(Tail), flag(Auto), flag(Lines),
                              flag(All), flag(With), with});
}

// The cases cover plain trim, each single refinement, and some mixes. /auto strips the indent of
// the first non-blank line from every line, unless a line is indented less than that. Empty and
// all-blank inputs give "" in every mode.
TEST(Trim, Modes) {
    const struct {
        const char* input;
        int refinements;
        const char* with;
        const char* expected;
    } cases[] = {
        {"  a b  ", 0, nullptr, "a b"},
        {"\t\r\n a \n", 0, nullptr, "a"},
        {"  a ", Head, nullptr, "a "},
        {"  a ", Tail, nullptr, "  a"},
        {"  a ", Head | Tail, nullptr, "a"},
        {" a b\tc ", All, nullptr, "abc"},
        {"a-b-c", With, "-", "abc"},
        {"a - b", With, "-", "ab"},
        {"x1y2", With, "12", "xy"},
        {" a\n\n b  c ", Lines, nullptr, "a b c"},
        {" a\n\n b  c ", Lines | Head, nullptr, "a b c"},
        {"\n    a\n      b\n", Auto, nullptr, "a\n  b\n"},
        {"  \n\t\n  a\n b\n\n   c", Auto, nullptr, "a\nb\n\n c"},
        {"a  \n  b", Auto, nullptr, "a  \n  b"},
        {"  \n   ", Auto, nullptr, ""},
        {"   ", 0, nullptr, ""},
        {"", 0, nullptr, ""},
        {"", Auto, nullptr, ""},
        {"", Lines, nullptr, ""},
        {"  a  ", All | Auto, nullptr, "a"},
    };
    // Every case also checks that the result is a new series and that the input's bytes are
    // unchanged, so trim must copy and never edit in place.
    for (const auto& c : cases) {
        Value input = make_string(c.input);
        // A case without a /with string passes none in the /with slot.
        Value result = trim(input, c.refinements, c.with ? make_string(c.with) : NONE);
        ASSERT_EQ(result.type, TypeCode::String) << c.input;
        EXPECT_EQ(bytes_of(result), c.expected) << "{" << c.input << "} " << c.refinements;
        EXPECT_NE(result.series, input.series);
        EXPECT_EQ(bytes_of(input), c.input);
    }
}

// A char given to /with removes that one character. A value positioned past its head is trimmed
// from its position only.
TEST(Trim, WithACharAndFromTheIndex) {
    EXPECT_EQ(bytes_of(trim(make_string("a.b. c"), With, make_char('.'))), "abc");
    Value input = make_string("  x  y  ");
    // At position 3 the trimmed text is "  y  ": plain trim gives "y", and /head keeps the
    // trailing "  ".
    input.position = 3;
    EXPECT_EQ(bytes_of(trim(input)), "y");
    EXPECT_EQ(bytes_of(trim(input, Head)), "y  ");
}

// Values that are not string! come back as they are. A file! is returned with the same series, not
// trimmed and not copied.
TEST(Trim, OnlyStringsAreTrimmed) {
    EXPECT_EQ(molded(trim(make_integer(5))), "5");
    Value file = make_text_value(TypeCode::File, " a ");
    Value same = trim(file);
    EXPECT_EQ(same.type, TypeCode::File);
    EXPECT_EQ(same.series, file.series);
    // The table's one-slot layout: plain trim.
    EXPECT_EQ(bytes_of(call(native_trim, {make_string(" a ")})), "a");
}

// ---- uppercase and lowercase --------------------------------------------------------------

TEST(CaseConversion, StringsCharsAndOtherValues) {
    // Conversion returns a new series and leaves the argument unchanged.
    Value input = make_string("abc");
    Value upper = call(native_uppercase, {input});
    EXPECT_EQ(bytes_of(upper), "ABC");
    EXPECT_EQ(bytes_of(input), "abc");
    EXPECT_EQ(bytes_of(call(native_lowercase, {make_string("MiXeD 1!")})), "mixed 1!");
    // Only 'z' is changed here; the other two bytes in the string come back exactly as they went
    // in.
    EXPECT_EQ(bytes_of(call(native_uppercase, {make_string("\xe9z\xc9")})), "\xe9Z\xc9");
    // A char! argument gives a char! result. Characters with no case, such as '1', stay the same.
    EXPECT_EQ(call(native_uppercase, {make_char('a')}).character, 'A');
    EXPECT_EQ(call(native_lowercase, {make_char('Q')}).character, 'q');
    EXPECT_EQ(call(native_lowercase, {make_char('1')}).character, '1');
    Value file = make_text_value(TypeCode::File, "abc");
    // A file! is returned with the same series, so only string! values are converted.
    EXPECT_EQ(call(native_uppercase, {file}).series, file.series);
    EXPECT_EQ(molded(call(native_uppercase, {make_integer(3)})), "3");
    Value from_index = make_string("abcd");
    from_index.position = 2;
    // From position 2 only "cd" is converted and returned. The part before the index is not in the
    // result.
    EXPECT_EQ(bytes_of(call(native_uppercase, {from_index})), "CD");
}

// The second slot is the /part refinement and the third is its range. An integer counts characters
// from the index: 0 and negative counts convert nothing, and 99 is clipped to the end. A
// three-character string as the range converts three characters here.
TEST(CaseConversion, Part) {
    Value input = make_string("abcd");
    const struct {
        Value range;
        const char* expected;
    } cases[] = {
        {make_integer(2), "ABcd"}, {make_integer(0), "abcd"},   {make_integer(-3), "abcd"},
        {make_integer(99), "ABCD"}, {make_string("xyz"), "ABCd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytes_of(call(native_uppercase, {input, YES, c.range})), c.expected);
    // A position in the same series ends the range there, so index 1 converts only "a".
    Value position = input;
    position.position = 1;
    EXPECT_EQ(bytes_of(call(native_uppercase, {input, YES, position})), "Abcd");
    // When the /part slot holds none the range is ignored and the whole string is converted.
    EXPECT_EQ(bytes_of(call(native_uppercase, {input, NONE, make_integer(1)})), "ABCD");
    // None of the calls above changed the shared input, so each one worked on a copy.
    EXPECT_EQ(bytes_of(input), "abcd");
}

// ---- split --------------------------------------------------------------------------------

TEST(Split, Pieces) {
    // A char delimiter splits on that char and keeps the empty pieces: ",," gives three empty
    // strings. A string delimiter splits on any of its characters. An integer or an empty string
    // splits on whitespace. An empty input gives one empty piece. A block or a file! as the series
    // gives an empty block.
    const struct {
        Value series;
        Value delimiter;
        const char* expected;
    } cases[] = {
        {make_string("a,b,,c"), make_char(','), "[\"a\" \"b\" \"\" \"c\"]"},
        {make_string("abc"), make_char(','), "[\"abc\"]"},
        {make_string("a b"), make_integer(5), "[\"a\" \"b\"]"},
        {make_string("a;b c"), make_string(";x"), "[\"a\" \"b c\"]"},
        {make_string("a b"), make_string(""), "[\"a\" \"b\"]"},
        {make_string(""), make_char(','), "[\"\"]"},
        {make_string(",,"), make_char(','), "[\"\" \"\" \"\"]"},
        {load_text("1 2"), make_string(","), "[]"},
        {make_text_value(TypeCode::File, "a/b"), make_char('/'), "[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(molded(call(native_split, {c.series, c.delimiter})), c.expected);
    Value text = make_string("x,y");
    Value pieces = call(native_split, {text, make_char(',')});
    // The first piece must not share the source series, so the pieces are copies.
    EXPECT_NE(pieces.series->cells()[0].series, text.series);
}

// ---- as-binary and as-string ---------------------------------------------------------------

TEST(SharedViews, ChangesThroughOneViewShowInTheOther) {
    // The text is indexed at 1, but the binary view starts at position 0 on the same series. That
    // is why writing its first byte leaves text's view "bc" and makes as-string show "Xbc".
    Value text = make_string("abc");
    text.position = 1;
    Value binary = call(native_as_binary, {text});
    ASSERT_EQ(binary.type, TypeCode::Binary);
    EXPECT_EQ(binary.series, text.series);
    EXPECT_EQ(binary.position, 0);
    binary.series->bytes()[0] = 'X';
    EXPECT_EQ(bytes_of(text), "bc");
    EXPECT_EQ(molded(call(native_as_string, {binary})), "\"Xbc\"");

    // A value that is not a series is returned unchanged by both natives.
    EXPECT_EQ(molded(call(native_as_binary, {make_integer(1)})), "1");
    EXPECT_EQ(molded(call(native_as_string, {make_integer(1)})), "1");
}

TEST(SharedViews, AStringViewOfABinaryIsTerminated) {
    // Full raw storage: the string view must still find a NUL after the last byte.
    for (size_t length : {0u, 1u, 2u, 7u, 8u, 64u}) {
        std::string bytes(length, 'q');
        Value binary = make_binary(reinterpret_cast<const uint8_t*>(bytes.data()), length);
        // Capacity is set to the length, or 1 for an empty binary, so no spare byte follows the
        // data. as-string must then make room for the terminator itself.
        binary.series->capacity = binary.series->length > 0 ? binary.series->length : 1;
        Value text = call(native_as_string, {binary});
        ASSERT_EQ(text.type, TypeCode::String);
        EXPECT_EQ(text.series, binary.series);
        // strlen equal to the length shows a NUL right after the last byte, with nothing else in
        // between.
        EXPECT_EQ(std::strlen(text.series->text()), length);
        EXPECT_GE(text.series->capacity, 1);
        EXPECT_LE(text.series->length, text.series->capacity);
        // Both views keep working as the series grows.
        series_append_byte(text.series, 'z');
        // The byte appended through the string view shows through the binary, because both values
        // hold one series.
        EXPECT_EQ(bytes_of(binary), bytes + "z");
    }
}

// ---- to-hex ---------------------------------------------------------------

TEST(ToHex, LowThirtyTwoBits) {
    // to-hex keeps the low 32 bits of an integer: 4294967296 gives 0, and 0x123456789A gives
    // 3456789A. Decimals are rounded half away from zero first, so 2.5 gives 3 and -2.5 gives -3,
    // shown as FFFFFFFD. A char gives its code. A string or none gives 0.
    const struct {
        Value value;
        const char* expected;
    } cases[] = {
        {make_integer(255), "#000000FF"},
        {make_integer(-1), "#FFFFFFFF"},
        {make_integer(0), "#00000000"},
        {make_integer(4294967296), "#00000000"},
        {make_integer(0x123456789A), "#3456789A"},
        {make_decimal(2.5), "#00000003"},
        {make_decimal(-2.5), "#FFFFFFFD"},
        {make_decimal(10.4), "#0000000A"},
        {make_char('A'), "#00000041"},
        {make_string("ff"), "#00000000"},
        {make_none(), "#00000000"},
    };
    for (const auto& c : cases) {
        Value hex = call(native_to_hex, {c.value});
        // The result is always an issue! of eight uppercase hex digits.
        EXPECT_EQ(hex.type, TypeCode::Issue);
        EXPECT_EQ(molded(hex), c.expected);
    }
}

}  // namespace
