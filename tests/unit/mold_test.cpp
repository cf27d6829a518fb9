// Mold and form: the text of every datatype, containers with their indentation and cycles,
// the binary-base option, the mold, form and joining natives, and source text loaded by the
// scanner and molded back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/calendar.h"
#include "core/context.h"
#include "core/memory.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "load/mold.h"
#include "load/scanner.h"
#include "natives/mold_natives.h"

namespace {

// Copies exactly `length` bytes from the series head, so embedded NULs survive and no terminator
// is needed. Any value position is ignored here.
std::string text_of(const Series* s) { return std::string(s->text(), s->length); }

// Each call makes a new string series through mold_to_string and copies all of its text.
// EntryPointsMakeNewTerminatedText checks that the result starts at position 0.
std::string mold(const Value& v) { return text_of(mold_to_string(v, MoldMode::Mold).series); }
std::string form(const Value& v) { return text_of(mold_to_string(v, MoldMode::Form).series); }

// Makes an empty block, retypes it to `kind` without touching the series, and appends the cells in
// order. For example, block_of({word("a"), word("b")}, TypeCode::SetPath) molds as "a/b:".
Value block_of(std::initializer_list<Value> cells, TypeCode kind = TypeCode::Block) {
    Value block = make_block();
    block.type = kind;
    for (const Value& cell : cells) series_append_cell(block.series, cell);
    return block;
}

Value word(const char* text, TypeCode kind = TypeCode::Word) { return make_word(kind, text); }

// Takes the value by copy and changes only its position, so the result shares the series with the
// original. For example, at(make_string("xyz"), 1) molds as "\"yz\"".
Value at(Value series_value, int32_t position) {
    series_value.position = position;
    return series_value;
}

// Fields are appended in the order listed, and the molded objects below show them in that same
// order.
Value object_of(std::initializer_list<std::pair<const char*, Value>> fields) {
    Context* context = context_new();
    for (const auto& [name, value] : fields) context_append(context, name, value);
    return make_object(context);
}

// Takes the length from size(), so NUL bytes inside `bytes` are kept.
Value binary_of(const std::string& bytes) {
    return make_binary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Turns the civil date into a day count for make_date. make_date(-1) in Dates shows that counts
// below zero are accepted.
Value date(int64_t year, int month, int day) {
    return make_date(days_from_civil(year, month, day));
}

// `seconds` counts from midnight and `zone` is in minutes. For example, 37800 seconds gives
// "10:30" (10 hours 30 minutes), zone 60 gives "+1:00" and zone -330 gives "-5:30".
Value date_time(int64_t year, int month, int day, int64_t seconds, int32_t nanoseconds = 0,
                int32_t zone = 0) {
    return make_date_time(days_from_civil(year, month, day), seconds, nanoseconds, zone);
}

// Allocates a Callable with memory_new and fills in only spec and body. Mold writes these two
// blocks after "func".
Value function_of(Value spec, Value body) {
    Callable* record = memory_new<Callable>();
    record->spec = spec;
    record->body = body;
    Value v = make_of_type(TypeCode::Function);
    v.callable = record;
    return v;
}

// Fills in a fixed code and category and stores the id and the two arguments as given. Any of them
// may be null, and ErrorsShowTheirIdAndArguments shows how nulls are skipped.
Value error_of(const char* id, const char* arg1 = nullptr, const char* arg2 = nullptr) {
    ErrorRecord* record = memory_new<ErrorRecord>();
    record->code = 300;
    record->category = "script";
    record->id = id;
    record->args[0] = arg1;
    record->args[1] = arg2;
    Value v = make_of_type(TypeCode::Error);
    v.error = record;
    return v;
}

// Writes the components and then sets tuple_count separately, so that cases can give a count that
// disagrees with them. Tuples shows the results: 0 shows three components, and 12 shows ten.
Value tuple_of(std::initializer_list<int> components, int count) {
    Value v = make_of_type(TypeCode::Tuple);
    int i = 0;
    for (int c : components) v.tuple[i++] = static_cast<uint8_t>(c);
    v.tuple_count = static_cast<uint8_t>(count);
    return v;
}

// Sets the series' loaded flag. As BlocksAndParens shows, that flag makes mold write a line break
// before the closing bracket of that level only.
Value loaded(Value block) {
    block.series->loaded = true;
    return block;
}

struct MoldCase {
    const char* label;
    Value value;
    std::string molded;
    std::string formed;
};

// Each case is checked in both modes, and the label says which one failed.
void check_cases(const std::vector<MoldCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(mold(c.value), c.molded) << "mold of " << c.label;
        EXPECT_EQ(form(c.value), c.formed) << "form of " << c.label;
    }
}

}  // namespace

// ---- Scalars ------------------------------------------------------------------------------

TEST(Mold, SimpleScalars) {
    // The int64 extremes print in full without overflow, and each half of a pair prints as its own
    // int64.
    check_cases({
        {"none", make_none(), "none", "none"},
        {"unset", make_unset(), "unset", "unset"},
        {"true", make_logic(true), "true", "true"},
        {"false", make_logic(false), "false", "false"},
        {"3", make_integer(3), "3", "3"},
        {"-42", make_integer(-42), "-42", "-42"},
        {"min integer", make_integer(INT64_MIN), "-9223372036854775808", "-9223372036854775808"},
        {"max integer", make_integer(INT64_MAX), "9223372036854775807", "9223372036854775807"},
        {"10x-3", make_pair(10, -3), "10x-3", "10x-3"},
        {"wide pair", make_pair(INT64_MAX, INT64_MIN),
         "9223372036854775807x-9223372036854775808", "9223372036854775807x-9223372036854775808"},
    });
}

// A whole value keeps ".0", so 100.0 gives "100.0". Other values get up to 15 significant digits:
// 1/3 gives "0.333333333333333", and 123456789012345678 gives "1.23456789012346e+17". The exponent
// has at least two digits ("1e-07"), and infinities and NaN give bare words.
TEST(Mold, DecimalsKeepAPointOrExponent) {
    check_cases({
        {"1.0", make_decimal(1.0), "1.0", "1.0"},
        {"0.5", make_decimal(0.5), "0.5", "0.5"},
        {"0.1", make_decimal(0.1), "0.1", "0.1"},
        {"1e20", make_decimal(1e20), "1e+20", "1e+20"},
        {"1e-7", make_decimal(1e-7), "1e-07", "1e-07"},
        {"100", make_decimal(100.0), "100.0", "100.0"},
        {"-2", make_decimal(-2.0), "-2.0", "-2.0"},
        {"-0", make_decimal(-0.0), "-0.0", "-0.0"},
        {"third", make_decimal(1.0 / 3.0), "0.333333333333333", "0.333333333333333"},
        {"15 digits", make_decimal(123456789012345678.0), "1.23456789012346e+17",
         "1.23456789012346e+17"},
        {"inf", make_decimal(std::numeric_limits<double>::infinity()), "inf", "inf"},
        {"-inf", make_decimal(-std::numeric_limits<double>::infinity()), "-inf", "-inf"},
        {"nan", make_decimal(std::nan("")), "nan", "nan"},
    });
}

// 12550 gives "$1.25", so the stored unit is a ten-thousandth, and extra digits are cut, not
// rounded: 12599 also gives "$1.25". The minus sign goes before "$", and INT64_MIN prints without
// overflow.
TEST(Mold, MoneyCutsToCents) {
    check_cases({
        {"$1.255", make_money(12550), "$1.25", "$1.25"},
        {"$1.2599", make_money(12599), "$1.25", "$1.25"},
        {"$-0.5", make_money(-5000), "-$0.50", "-$0.50"},
        {"-$1.25", make_money(-12500), "-$1.25", "-$1.25"},
        {"$0", make_money(0), "$0.00", "$0.00"},
        {"$123456789", make_money(1234567890000), "$123456789.00", "$123456789.00"},
        {"most negative", make_money(INT64_MIN), "-$922337203685477.58", "-$922337203685477.58"},
    });
}

TEST(Mold, Tuples) {
    check_cases({
        {"1.2.3", make_tuple(1, 2, 3, 255), "1.2.3", "1.2.3"},
        {"1.2.3.4", make_tuple(1, 2, 3, 4), "1.2.3.4", "1.2.3.4"},
        {"count 0 shows three", tuple_of({7, 8, 9, 10}, 0), "7.8.9", "7.8.9"},
        {"ten", tuple_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 255}, 10), "1.2.3.4.5.6.7.8.9.255",
         "1.2.3.4.5.6.7.8.9.255"},
        {"count past ten shows ten", tuple_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 12),
         "1.2.3.4.5.6.7.8.9.10", "1.2.3.4.5.6.7.8.9.10"},
    });
}

// Mold wraps the character in #"..." and escapes it with a caret. Form writes the raw byte, NUL
// included. Bytes from 128 up are written raw in both modes.
TEST(Mold, Chars) {
    check_cases({
        {"a", make_char('a'), "#\"a\"", "a"},
        {"quote", make_char('"'), "#\"^\"\"", "\""},
        {"line feed", make_char('\n'), "#\"^/\"", "\n"},
        {"tab", make_char('\t'), "#\"^-\"", "\t"},
        {"caret", make_char('^'), "#\"^^\"", "^"},
        {"NUL", make_char(0), "#\"^@\"", std::string(1, '\0')},
        {"CR", make_char(13), "#\"^M\"", "\r"},
        {"DEL", make_char(127), "#\"^~\"", "\x7f"},
        {"high byte", make_char(200), "#\"\xc8\"", "\xc8"},
        {"brace", make_char('{'), "#\"{\"", "{"},
    });
}

// mold_char writes only the escaped byte, without #"..." around it. Control bytes take a caret
// escape, and byte 30 takes the parenthesised hex form "^(1E)". Quote and braces stay raw here,
// while caret and DEL are escaped.
TEST(Mold, CharEscapes) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "^@"},  {9, "^-"},   {10, "^/"},  {13, "^M"}, {27, "^["}, {30, "^(1E)"}, {31, "^_"},
        {32, " "},  {'^', "^^"}, {'"', "\""}, {'{', "{"}, {'}', "}"}, {126, "~"},
        {127, "^~"}, {128, "\x80"}, {255, "\xff"},
    };
    for (const auto& [byte, expected] : cases) {
        // A capacity of 1 makes mold_char grow the series for escapes longer than one byte.
        Series* out = series_new(SeriesKind::Text, 1);
        mold_char(out, static_cast<uint8_t>(byte));
        EXPECT_EQ(text_of(out), expected) << "byte " << byte;
    }
}

// Zero seconds are dropped ("1:30" for 5400 seconds), but any fraction brings them back with its
// trailing zeros trimmed: 1 second and 250000000 ns give "0:00:01.25". Hours have no upper bound,
// so 360000 seconds give "100:00".
TEST(Mold, TimesDropZeroSecondsAndTrailingFractionZeros) {
    // Sign and fields come from the total: -2 seconds plus 0.5 seconds is -1.5 seconds, giving
    // "-0:00:01.5", and 0 seconds plus 1500000000 ns gives "0:00:01.5".
    check_cases({
        {"0:00", make_time(0, 0), "0:00", "0:00"},
        {"1:30", make_time(5400, 0), "1:30", "1:30"},
        {"1:30:05", make_time(5405, 0), "1:30:05", "1:30:05"},
        {"0:0:1.25", make_time(1, 250000000), "0:00:01.25", "0:00:01.25"},
        {"-0:30", make_time(-1800, 0), "-0:30", "-0:30"},
        {"-1:00:01", make_time(-3601, 0), "-1:00:01", "-1:00:01"},
        {"half a microsecond", make_time(0, 500), "0:00:00.0000005", "0:00:00.0000005"},
        {"nanoseconds alone show seconds", make_time(60, 1), "0:01:00.000000001",
         "0:01:00.000000001"},
        {"100 hours", make_time(360000, 0), "100:00", "100:00"},
        {"most negative", make_time(INT64_MIN, 0), "-2562047788015215:30:08",
         "-2562047788015215:30:08"},
        // Negative times with a fraction: the sign and fields come from the whole value.
        {"-1.5 seconds", make_time(-1, -500000000), "-0:00:01.5", "-0:00:01.5"},
        {"minus half a second", make_time(0, -500000000), "-0:00:00.5", "-0:00:00.5"},
        {"-1:00:00 and a nanosecond", make_time(-3600, -1), "-1:00:00.000000001",
         "-1:00:00.000000001"},
        {"fields of mixed sign", make_time(-2, 500000000), "-0:00:01.5", "-0:00:01.5"},
        {"positive total, negative fraction", make_time(1, -500000000), "0:00:00.5",
         "0:00:00.5"},
        {"fraction past a second", make_time(0, 1500000000), "0:00:01.5", "0:00:01.5"},
        {"most negative with fraction", make_time(INT64_MIN, -999999999),
         "-2562047788015215:30:08.999999999", "-2562047788015215:30:08.999999999"},
    });
}

TEST(Mold, Dates) {
    // A zone is set on a value without a time; mold must leave the zone out.
    Value zone_without_time = date(2000, 1, 1);
    zone_without_time.time.zone = 60;
    // The year is always written with four digits, so year 99 comes out as "0099". A fraction
    // brings the seconds back even when they are zero.
    check_cases({
        {"1-Jan-2000", date(2000, 1, 1), "1-Jan-2000", "1-Jan-2000"},
        {"with time", date_time(2000, 1, 1, 37800), "1-Jan-2000/10:30", "1-Jan-2000/10:30"},
        {"with seconds", date_time(2000, 1, 1, 37815), "1-Jan-2000/10:30:15",
         "1-Jan-2000/10:30:15"},
        {"with zone", date_time(2000, 1, 1, 37800, 0, 60), "1-Jan-2000/10:30+1:00",
         "1-Jan-2000/10:30+1:00"},
        {"negative zone", date_time(2000, 1, 1, 37800, 0, -330), "1-Jan-2000/10:30-5:30",
         "1-Jan-2000/10:30-5:30"},
        {"fraction", date_time(2000, 1, 1, 37815, 500000000), "1-Jan-2000/10:30:15.5",
         "1-Jan-2000/10:30:15.5"},
        {"fraction shows zero seconds", date_time(2000, 1, 1, 37800, 250000000),
         "1-Jan-2000/10:30:00.25", "1-Jan-2000/10:30:00.25"},
        {"midnight", date_time(2000, 1, 1, 0), "1-Jan-2000/0:00", "1-Jan-2000/0:00"},
        {"5-Feb-99", date(99, 2, 5), "5-Feb-0099", "5-Feb-0099"},
        {"before 1970", make_date(-1), "31-Dec-1969", "31-Dec-1969"},
        {"leap day", date(2000, 2, 29), "29-Feb-2000", "29-Feb-2000"},
        {"December", date(2026, 12, 13), "13-Dec-2026", "13-Dec-2026"},
        {"zone hidden without time", zone_without_time, "1-Jan-2000", "1-Jan-2000"},
    });
}

// Mold keeps the "!" and form drops it. A code beyond the known types gives "?" in both modes.
TEST(Mold, Datatypes) {
    check_cases({
        {"integer!", make_datatype(TypeCode::Integer), "integer!", "integer"},
        {"set-path!", make_datatype(TypeCode::SetPath), "set-path!", "set-path"},
        {"port!", make_datatype(TypeCode::Port), "port!", "port"},
        {"out of table", make_datatype(static_cast<TypeCode>(200)), "?", "?"},
    });
}

// ---- Strings and other text kinds ------------------------------------------------------------

TEST(Mold, StringsQuotedOrBracedByTheCountingRule) {
    // 50 bytes stay quoted and 51 are braced, so the limit lies between these lengths.
    const std::string fifty(50, 'a');
    const std::string fifty_one(51, 'a');
    // A quote in the text, or more than two line feeds, also selects braces. In braced text only
    // NUL, caret and braces that would not nest are escaped; tabs, line feeds and other controls
    // stay raw. In quoted text every control byte is escaped.
    check_cases({
        {"abc", make_string("abc"), "\"abc\"", "abc"},
        {"empty", make_string(""), "\"\"", ""},
        {"quote", make_string("a\"b"), "{a\"b}", "a\"b"},
        {"50 bytes", make_string(fifty), "\"" + fifty + "\"", fifty},
        {"51 bytes", make_string(fifty_one), "{" + fifty_one + "}", fifty_one},
        {"two line feeds", make_string("a\nb\nc"), "\"a^/b^/c\"", "a\nb\nc"},
        {"three line feeds", make_string("a\nb\nc\n"), "{a\nb\nc\n}", "a\nb\nc\n"},
        {"a^/b", make_string("a\nb"), "\"a^/b\"", "a\nb"},
        {"tab^-x", make_string("tab\tx"), "\"tab^-x\"", "tab\tx"},
        {"^^", make_string("^"), "\"^^\"", "^"},
        {"control bytes", make_string(std::string("\x01\x7f", 2)), "\"^A^~\"",
         std::string("\x01\x7f", 2)},
        // Short strings without quotes stay quoted whatever their braces.
        {"short unbalanced", make_string("a{b"), "\"a{b\"", "a{b"},
        {"braced unbalanced", make_string("a\"{b"), "{a\"^{b}", "a\"{b"},
        {"braced balanced", make_string("a\"{b}c"), "{a\"{b}c}", "a\"{b}c"},
        {"braced caret", make_string("\"^"), "{\"^^}", "\"^"},
        // Equal counts that do not nest would end the braced text early.
        {"braces close before they open", make_string("x\"}{"), "{x\"^}^{}", "x\"}{"},
        {"braced NUL", make_string(std::string("\"\0", 2)), "{\"^@}", std::string("\"\0", 2)},
        {"braced raw controls", make_string("\"\t\x01"), "{\"\t\x01}", "\"\t\x01"},
        {"from the index", at(make_string("xyz"), 1), "\"yz\"", "yz"},
        {"index past tail", at(make_string("xyz"), 9), "\"\"", ""},
        // The counts cover only the part from the index.
        {"quote before the index", at(make_string("\"abc"), 1), "\"abc\"", "abc"},
    });
}

// Each kind gets its own sigil or delimiters and is otherwise written raw. Tags keep line feeds
// and carets unescaped, and a file starts from its position.
TEST(Mold, OtherTextKinds) {
    check_cases({
        {"file", make_text_value(TypeCode::File, "dir/a.txt"), "%dir/a.txt", "dir/a.txt"},
        {"url", make_text_value(TypeCode::Url, "http://x.org/a"), "http://x.org/a",
         "http://x.org/a"},
        {"email", make_text_value(TypeCode::Email, "a@b.c"), "a@b.c", "a@b.c"},
        {"issue", make_text_value(TypeCode::Issue, "123-45"), "#123-45", "123-45"},
        {"tag", make_text_value(TypeCode::Tag, "a href=\"x\""), "<a href=\"x\">",
         "<a href=\"x\">"},
        {"tag bytes raw", make_text_value(TypeCode::Tag, "a\nb^"), "<a\nb^>", "<a\nb^>"},
        {"file from index", at(make_text_value(TypeCode::File, "abc"), 2), "%c", "c"},
    });
}

TEST(Mold, ValueOnTheOutputSeriesItself) {
    // Appending may move the series' bytes, so the writer must not read them in place.
    Series* out = series_new(SeriesKind::Text, 1);
    series_append_bytes(out, "abc", 3);
    // The value's series is the output itself. `abc` is molded onto its own end, giving
    // `abc"abc"`.
    mold_value(out, make_series_value(TypeCode::String, out), MoldMode::Mold);
    EXPECT_EQ(text_of(out), "abc\"abc\"");
    // From position 3 the source is the 5 bytes `"abc"`, and form appends them unchanged, so out
    // ends up holding `abc"abc""abc"`.
    mold_value(out, make_series_value(TypeCode::String, out, 3), MoldMode::Form);
    EXPECT_EQ(text_of(out), "abc\"abc\"\"abc\"");
}

// ---- Binaries and the binary-base option -----------------------------------------------------

namespace {

// Installs `system/options/binary-base` in the root context for one test.
class BinaryBase : public testing::Test {
protected:
    // Replaces the root's whole system with a fresh object that holds only options/binary-base.
    // Any other system fields are gone for the rest of the test.
    void set_base(const Value& base) {
        Value options = object_of({{"binary-base", base}});
        context_set(root_context, "system", object_of({{"options", options}}));
    }
    // Sets system to none rather than to its earlier value. Each case here starts without a usable
    // setting.
    void TearDown() override { context_set(root_context, "system", make_none()); }
};

// Bytes 0 to count - 1. Counts above 256 would wrap and repeat values, and no case here uses more
// than 256.
std::string byte_range(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

}  // namespace

TEST_F(BinaryBase, SixteenWhenTheSettingIsMissingOrUnusable) {
    Value bytes = binary_of("\x0a\x1b");
    EXPECT_EQ(mold(bytes), "#{0A1B}");  // no system object at all
    // Each step breaks the chain at another link: system is not an object, then options is
    // missing, then options is none, then the base is a string, then an unsupported integer. Every
    // one of them falls back to base 16.
    context_set(root_context, "system", make_integer(1));
    EXPECT_EQ(mold(bytes), "#{0A1B}");
    context_set(root_context, "system", object_of({{"version", make_none()}}));
    EXPECT_EQ(mold(bytes), "#{0A1B}");
    context_set(root_context, "system", object_of({{"options", make_none()}}));
    EXPECT_EQ(mold(bytes), "#{0A1B}");
    set_base(make_string("64"));
    EXPECT_EQ(mold(bytes), "#{0A1B}");
    set_base(make_integer(8));
    EXPECT_EQ(mold(bytes), "#{0A1B}");
    set_base(make_integer(16));
    EXPECT_EQ(mold(bytes), "#{0A1B}");
    // Form writes binaries exactly as mold does.
    EXPECT_EQ(form(bytes), "#{0A1B}");
    EXPECT_EQ(mold(binary_of("")), "#{}");
    // Only the bytes from the position are written.
    EXPECT_EQ(mold(at(binary_of("\x01\x02"), 1)), "#{02}");
}

TEST_F(BinaryBase, BasesTwoAndSixtyFour) {
    Value bytes = binary_of("\x0a\x1b");
    set_base(make_integer(64));
    // Base 64 is written with the "64#" prefix and base 2 with "2#"; base 16 has no prefix.
    EXPECT_EQ(mold(bytes), "64#{Chs=}");
    EXPECT_EQ(form(bytes), "64#{Chs=}");
    EXPECT_EQ(mold(binary_of("\x01")), "64#{AQ==}");
    EXPECT_EQ(mold(binary_of("")), "64#{}");
    set_base(make_integer(2));
    // Eight digits per byte, most significant bit first: 0x0A gives 00001010.
    EXPECT_EQ(mold(bytes), "2#{0000101000011011}");
    EXPECT_EQ(mold(binary_of("\x01")), "2#{00000001}");
    // The setting is read on every mold.
    set_base(make_integer(16));
    EXPECT_EQ(mold(bytes), "#{0A1B}");
}

TEST_F(BinaryBase, LongBase64IsWrappedAtSixtyFourCharacters) {
    // Expected lines made with coreutils `base64 -w64` on the bytes 0, 1, 2, ...
    const std::string line1 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v";
    const std::string line2 = "MDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5f";
    set_base(make_integer(64));
    // 48 bytes make exactly 64 base-64 characters, which still fit on the opening line.
    EXPECT_EQ(mold(binary_of(byte_range(48))), "64#{" + line1 + "}");  // 64 characters
    // One more byte needs a second line, and then every line, the first one too, stands on its own
    // between line breaks after "{" and before "}".
    EXPECT_EQ(mold(binary_of(byte_range(49))), "64#{\n" + line1 + "\nMA==\n}");
    EXPECT_EQ(mold(binary_of(byte_range(96))), "64#{\n" + line1 + "\n" + line2 + "\n}");
    EXPECT_EQ(mold(binary_of(byte_range(256))),
              "64#{\n" + line1 + "\n" + line2 +
                  "\nYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6P"
                  "\nkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/"
                  "\nwMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v"
                  "\n8PHy8/T19vf4+fr7/P3+/w==\n}");
}

TEST_F(BinaryBase, BinaryInsideABlockFollowsTheSetting) {
    set_base(make_integer(2));
    // The setting reaches binaries nested in a block as well, not only top-level values.
    EXPECT_EQ(mold(block_of({binary_of("\x80")})), "[2#{10000000}]");
}

// ---- Blocks, words and paths ------------------------------------------------------------

TEST(Mold, BlocksAndParens) {
    // Form drops the brackets of nested blocks but keeps the parentheses of parens and forms their
    // elements, so ("a") forms as (a).
    Value nested = block_of({make_integer(1), make_string("a"), block_of({word("b")})});
    check_cases({
        {"[1 \"a\" [b]]", nested, "[1 \"a\" [b]]", "1 a b"},
        {"empty block", block_of({}), "[]", ""},
        {"(1 2)", block_of({make_integer(1), make_integer(2)}, TypeCode::Paren), "(1 2)",
         "(1 2)"},
        {"paren forms its elements", block_of({make_string("a")}, TypeCode::Paren),
         "(\"a\")", "(a)"},
        {"from the index", at(block_of({make_integer(1), make_integer(2)}), 1), "[2]", "2"},
        {"index past tail", at(block_of({make_integer(1)}), 4), "[]", ""},
        {"loaded block ends with a line break", loaded(block_of({word("a"), word("b")})),
         "[a b\n]", "a b"},
        {"empty loaded block", loaded(block_of({})), "[\n]", ""},
        {"only the flagged level", loaded(block_of({block_of({word("a"), word("b")})})),
         "[[a b]\n]", "a b"},
        {"loaded paren", loaded(block_of({word("a")}, TypeCode::Paren)), "(a\n)", "(a)"},
    });
}

TEST(Mold, Words) {
    check_cases({
        {"word", word("abc"), "abc", "abc"},
        {"case kept", word("Foo"), "Foo", "Foo"},
        {"set-word", word("a", TypeCode::SetWord), "a:", "a:"},
        {"get-word", word("a", TypeCode::GetWord), ":a", ":a"},
        {"lit-word", word("a", TypeCode::LitWord), "'a", "'a"},
        {"refinement", word("only", TypeCode::Refinement), "/only", "/only"},
    });
}

// Elements other than words and integers show as "?". Word kinds inside a path lose their sigils,
// and the position is ignored. An empty path of each kind leaves only its own sigil.
TEST(Mold, Paths) {
    check_cases({
        {"lit-path a/b/1", block_of({word("a"), word("b"), make_integer(1)}, TypeCode::LitPath),
         "'a/b/1", "'a/b/1"},
        {"set-path a/b", block_of({word("a"), word("b")}, TypeCode::SetPath), "a/b:", "a/b:"},
        {"get-path", block_of({word("a"), word("b")}, TypeCode::GetPath), ":a/b", ":a/b"},
        {"path with string", block_of({word("a"), make_string("x")}, TypeCode::Path), "a/?",
         "a/?"},
        {"word kinds are bare",
         block_of({word("a", TypeCode::GetWord), word("b", TypeCode::Refinement),
                   word("c", TypeCode::SetWord), word("d", TypeCode::LitWord)},
                  TypeCode::Path),
         "a/b/c/d", "a/b/c/d"},
        {"negative index", block_of({word("a"), make_integer(-2)}, TypeCode::Path), "a/-2",
         "a/-2"},
        {"index ignored", at(block_of({word("a"), word("b")}, TypeCode::Path), 1), "a/b", "a/b"},
        {"empty path", block_of({}, TypeCode::Path), "", ""},
        {"empty set-path", block_of({}, TypeCode::SetPath), ":", ":"},
        {"empty get-path", block_of({}, TypeCode::GetPath), ":", ":"},
        {"empty lit-path", block_of({}, TypeCode::LitPath), "'", "'"},
    });
}

// ---- Objects and cycles -------------------------------------------------------------------

TEST(Mold, ObjectsIndentFourSpacesPerLevel) {
    // Each nesting level adds four spaces. A field holding a word molds as a lit-word, and only
    // the exact field name "self" is skipped. Form drops the block brackets around an object but
    // keeps "make object!".
    Value one = object_of({{"a", make_integer(1)}});
    check_cases({
        {"one field", one, "make object! [\n    a: 1\n]", "make object! [\n    a: 1\n]"},
        {"in a block", block_of({one}), "[make object! [\n        a: 1\n    ]]",
         "make object! [\n        a: 1\n    ]"},
        {"empty", object_of({}), "make object! [\n]", "make object! [\n]"},
        {"self skipped, Self kept",
         object_of({{"self", make_integer(0)}, {"Self", make_integer(1)}}),
         "make object! [\n    Self: 1\n]", "make object! [\n    Self: 1\n]"},
        {"word field as lit-word", object_of({{"w", word("name")}, {"s", make_string("t")}}),
         "make object! [\n    w: 'name\n    s: \"t\"\n]",
         "make object! [\n    w: 'name\n    s: t\n]"},
        {"nested object",
         object_of({{"inner", object_of({{"b", make_integer(2)}})}, {"c", make_integer(3)}}),
         "make object! [\n    inner: make object! [\n        b: 2\n    ]\n    c: 3\n]",
         "make object! [\n    inner: make object! [\n        b: 2\n    ]\n    c: 3\n]"},
        {"block field", object_of({{"k", block_of({one})}}),
         "make object! [\n    k: [make object! [\n            a: 1\n        ]]\n]",
         "make object! [\n    k: make object! [\n            a: 1\n        ]\n]"},
    });
}

TEST(Mold, ObjectHoldingItselfMoldsTheInnerOccurrenceShort) {
    Value object = object_of({{"a", make_integer(1)}});
    context_append(object.context, "me", object);
    // The second occurrence, reached while the object is still being written, becomes "make
    // object! [...]".
    EXPECT_EQ(mold(object), "make object! [\n    a: 1\n    me: make object! [...]\n]");
    // The stack is emptied again: the same object molds in full once more.
    EXPECT_EQ(mold(block_of({object})),
              "[make object! [\n        a: 1\n        me: make object! [...]\n    ]]");
}

TEST(Mold, CycleThroughManyObjectsEnds) {
    // A ring of 100 objects is longer than a 64-entry stack; it must still end, and only
    // the first object is cut short when the ring comes back to it.
    constexpr int RING = 100;
    // A gc_allocator vector keeps the objects visible to the collector while this vector is their
    // only holder.
    std::vector<Value, gc_allocator<Value>> ring;
    for (int i = 0; i < RING; ++i) ring.push_back(object_of({{"n", make_integer(i)}}));
    // Each object's `next` points to the following one, and the last one points back to ring[0].
    for (int i = 0; i < RING; ++i) context_append(ring[i].context, "next", ring[(i + 1) % RING]);
    std::string text = mold(ring[0]);
    size_t first = text.find("make object! [...]");
    ASSERT_NE(first, std::string::npos);
    // There is exactly one cut, and "n: 99" shows that the walk went all the way round the ring
    // before it.
    EXPECT_EQ(text.find("make object! [...]", first + 1), std::string::npos);
    EXPECT_NE(text.find("n: 99"), std::string::npos);
}

TEST(Mold, BlockHoldingItselfEnds) {
    Value block = block_of({make_integer(1)});
    series_append_cell(block.series, block);
    // Mold writes the inner occurrence as "[...]", and form writes "...".
    EXPECT_EQ(mold(block), "[1 [...]]");
    EXPECT_EQ(form(block), "1 ...");

    Value paren = block_of({word("x")}, TypeCode::Paren);
    series_append_cell(paren.series, paren);
    EXPECT_EQ(mold(paren), "(x (...))");

    // Two blocks holding each other.
    Value a = block_of({word("a")});
    Value b = block_of({word("b"), a});
    series_append_cell(a.series, b);
    // The cut falls on a, the first container reached again, inside b.
    EXPECT_EQ(mold(a), "[a [b [...]]]");

    // A loaded block that holds itself adds no line break inside the cut.
    Value top = loaded(block_of({word("t")}));
    series_append_cell(top.series, top);
    EXPECT_EQ(mold(top), "[t [...]\n]");

    // An object reached again through a block is cut as well.
    Value object = object_of({});
    context_append(object.context, "list", block_of({object}));
    EXPECT_EQ(mold(object), "make object! [\n    list: [make object! [...]]\n]");
}

TEST(Mold, SharedButAcyclicSeriesMoldInFull) {
    Value inner = block_of({make_integer(1)});
    // Repeats that are not nested inside themselves are written in full. Only containers still
    // open on the way down count as a cycle.
    EXPECT_EQ(mold(block_of({inner, inner, block_of({inner})})), "[[1] [1] [[1]]]");
    Value object = object_of({{"a", make_integer(1)}});
    EXPECT_EQ(mold(block_of({object, object})),
              "[make object! [\n        a: 1\n    ] make object! [\n        a: 1\n    ]]");
}

TEST(Mold, DeepNestingIsCutInsteadOfOverflowingTheStack) {
    constexpr int DEPTH = 5000;
    Value block = block_of({});
    for (int i = 0; i < DEPTH; ++i) block = block_of({block});
    // The result is 1024 levels written out and "[...]" below them, from a 5000-deep input.
    std::string text = mold(block);
    // Containers 1024 levels deep and further are written `[...]`.
    EXPECT_EQ(text, std::string(1024, '[') + "[...]" + std::string(1024, ']'));
    // The depth is back at zero: indentation starts afresh.
    EXPECT_EQ(mold(object_of({{"a", make_integer(1)}})), "make object! [\n    a: 1\n]");

    Value object = object_of({});
    Value chain = object;
    // A 3000-deep chain of objects is also cut somewhere, and the following mold shows the depth
    // counter is back at zero.
    for (int i = 0; i < 3000; ++i) chain = object_of({{"o", chain}});
    std::string deep_object = mold(chain);
    EXPECT_NE(deep_object.find("make object! [...]"), std::string::npos);
    EXPECT_EQ(mold(block_of({make_integer(1)})), "[1]");
}

// ---- Other datatypes --------------------------------------------------------------------

TEST(Mold, FunctionsNativesAndRecords) {
    Value function = function_of(block_of({word("a")}), block_of({word("print"), word("a")}));
    Value no_record = make_of_type(TypeCode::Function);
    Value native = make_of_type(TypeCode::Native);
    native.callable = memory_new<Callable>();
    Value image_without_pixels = make_image(1, 1);
    // The image record stays but its pixels are cleared, which gives "make image! []" instead of
    // the size.
    image_without_pixels.image->pixels = nullptr;
    Value bits = make_binary(nullptr, 0);
    bits.type = TypeCode::Bitset;
    // A bitset built from a retyped binary with 32 bytes of values i * 8. In both forms the hex
    // starts on a new line, and here a line break also comes before "}"; the 2-byte bitset has no
    // break there.
    for (int i = 0; i < 32; ++i) series_append_byte(bits.series, static_cast<uint8_t>(i * 8));
    Value short_bits = binary_of("\x01\xff");
    short_bits.type = TypeCode::Bitset;
    check_cases({
        {"function", function, "func [a][print a]", "func [a][print a]"},
        {"function with string in body",
         function_of(block_of({}), block_of({make_string("s")})), "func [][\"s\"]",
         "func [][\"s\"]"},
        {"function without record", no_record, "?function", "?function"},
        {"native", native, "?native", "?native"},
        {"op", make_of_type(TypeCode::Op), "?", "?"},
        {"vector", make_of_type(TypeCode::Vector), "?", "?"},
        {"library", make_of_type(TypeCode::Library), "library", "library"},
        {"routine", make_of_type(TypeCode::Routine), "routine", "routine"},
        {"image", make_image(20, 30), "make image! [20x30]", "make image! [20x30]"},
        {"image without pixels", image_without_pixels, "make image! []", "make image! []"},
        {"image without record", make_of_type(TypeCode::Image), "make image! []",
         "make image! []"},
        {"bitset", bits,
         "make bitset! #{\n0008101820283038404850586068707880889098A0A8B0B8C0C8D0D8E0E8F0F8\n}",
         "make bitset! #{\n0008101820283038404850586068707880889098A0A8B0B8C0C8D0D8E0E8F0F8\n}"},
        {"short bitset", short_bits, "make bitset! #{\n01FF}", "make bitset! #{\n01FF}"},
    });
}

TEST(Mold, ErrorsShowTheirIdAndArguments) {
    Value empty = make_of_type(TypeCode::Error);
    // Missing ids and arguments are skipped. A first argument equal to the id is written only
    // once, and the text is escaped as a quoted string.
    check_cases({
        {"no record", empty, "make error! \"\"", "make error! \"\""},
        {"blank record", error_of(nullptr), "make error! \"\"", "make error! \"\""},
        {"id", error_of("zero-divide"), "make error! \"zero-divide\"",
         "make error! \"zero-divide\""},
        {"id and argument", error_of("no-value", "foo"), "make error! \"no-value foo\"",
         "make error! \"no-value foo\""},
        {"two arguments", error_of("cannot-use", "add", "date!"),
         "make error! \"cannot-use add date!\"", "make error! \"cannot-use add date!\""},
        {"argument without id", error_of(nullptr, "x"), "make error! \"x\"", "make error! \"x\""},
        {"user error repeating its id", error_of("my-error", "my-error", "detail"),
         "make error! \"my-error detail\"", "make error! \"my-error detail\""},
        {"escapes keep the quotes", error_of("invalid-arg", "a\"b\nc"),
         "make error! \"invalid-arg a^\"b^/c\"", "make error! \"invalid-arg a^\"b^/c\""},
    });
}

// ---- Entry points ---------------------------------------------------------------------------

TEST(Mold, EntryPointsMakeNewTerminatedText) {
    Value string = mold_to_string(make_integer(12), MoldMode::Mold);
    ASSERT_EQ(string.type, TypeCode::String);
    EXPECT_EQ(string.position, 0);
    EXPECT_EQ(text_of(string.series), "12");
    // Each call makes a new series, even for equal input.
    EXPECT_NE(string.series, mold_to_string(make_integer(12), MoldMode::Mold).series);
    // form_to_text answers C text, and a block forms as its elements joined by spaces.
    EXPECT_STREQ(form_to_text(block_of({make_string("a"), make_char('b')})), "a b");
    EXPECT_STREQ(form_to_text(make_none()), "none");
}

TEST(Mold, SeriesContentsByElementKind) {
    Series* out = series_new(SeriesKind::Text, 1);
    Value cells = block_of({make_string("x"), make_integer(2), make_integer(3)});
    // Writes only the cells from index 1 onward, without brackets, so "2 3".
    mold_series_contents(out, cells.series, 1, TypeCode::Block, MoldMode::Mold);
    series_append_byte(out, '|');
    mold_series_contents(out, cells.series, 0, TypeCode::Block, MoldMode::Form);
    series_append_byte(out, '|');
    Value bytes = binary_of(std::string("\x00\xab\x10", 3));
    // For Binary, the hex of the bytes from index 1 is written without "#{" and "}", giving
    // "AB10".
    mold_series_contents(out, bytes.series, 1, TypeCode::Binary, MoldMode::Mold);
    series_append_byte(out, '|');
    // For String, the raw bytes are written without quotes or escapes.
    mold_series_contents(out, make_string("a\"b\n").series, 0, TypeCode::String,
                         MoldMode::Mold);
    EXPECT_EQ(text_of(out), "2 3|x 2 3|AB10|a\"b\n");
}

// ---- Natives ------------------------------------------------------------------------------

namespace {

// `args` is taken by value, so a handler may overwrite it freely. Every mold and join native must
// answer a new string at position 0.
std::string call_text(void (*handler)(Value&, Value*, int), std::vector<Value> args) {
    Value result = make_none();
    handler(result, args.data(), static_cast<int>(args.size()));
    EXPECT_EQ(result.type, TypeCode::String);
    EXPECT_EQ(result.position, 0);
    return text_of(result.series);
}

}  // namespace

TEST(MoldNatives, MoldAndItsOnlyRefinement) {
    Value set = make_logic(true), none = make_none();
    Value pair_block = block_of({make_integer(1), make_integer(2)});
    // The second argument is the only refinement that counts: when it is set, the outer brackets
    // of a block or paren are dropped. The third and fourth arguments change nothing.
    EXPECT_EQ(call_text(native_mold, {pair_block}), "[1 2]");                 // table layout
    EXPECT_EQ(call_text(native_mold, {pair_block, none, none, none}), "[1 2]");
    EXPECT_EQ(call_text(native_mold, {pair_block, set, none, none}), "1 2");
    EXPECT_EQ(call_text(native_mold, {pair_block, set}), "1 2");
    EXPECT_EQ(call_text(native_mold, {block_of({}), set}), "");
    EXPECT_EQ(call_text(native_mold, {block_of({make_integer(1)}, TypeCode::Paren), set}), "1");
    // Without its brackets, a loaded block still ends with its line break.
    EXPECT_EQ(call_text(native_mold, {loaded(block_of({word("a"), word("b")})), set}),
              "a b\n");
    EXPECT_EQ(call_text(native_mold, {make_string("ab"), set}), "\"ab\"");  // not a block
    EXPECT_EQ(call_text(native_mold, {make_string("ab"), none, set, set}), "\"ab\"");
    // With no arguments the native molds as none.
    EXPECT_EQ(call_text(native_mold, {}), "none");
}

TEST(MoldNatives, Form) {
    EXPECT_EQ(call_text(native_form, {make_datatype(TypeCode::Integer)}), "integer");
    EXPECT_EQ(call_text(native_form, {block_of({make_integer(1), make_string("a")})}), "1 a");
    EXPECT_EQ(call_text(native_form, {make_char('a')}), "a");
}

TEST(MoldNatives, JoiningWalksTheWholeBlock) {
    Value digits = block_of({make_integer(1), make_integer(2), make_integer(3)});
    Value mixed = block_of({make_string("a"), make_integer(1)});
    Value nested = block_of({make_string("a"), block_of({make_integer(1), make_integer(2)})});
    struct Case {
        void (*handler)(Value&, Value*, int);
        std::vector<Value> args;
        std::string expected;
    };
    // join of a non-block gives an empty text, and rejoin of a string gives the string itself.
    // Every joiner ignores the position. A paren counts as no block for reform, and two empty
    // strings reform to a single space.
    const std::vector<Case> cases = {
        {native_reform, {digits}, "1 2 3"},
        {native_rejoin, {mixed}, "a1"},
        {native_join, {mixed}, "a1"},
        {native_join, {make_integer(5)}, ""},
        {native_rejoin, {make_string("abc")}, "abc"},  // reduced to itself, joined from its head
        {native_reform, {block_of({make_integer(1)}, TypeCode::Paren)}, ""},
        {native_join, {at(digits, 2)}, "123"},     // the index is ignored
        {native_reform, {at(digits, 1)}, "1 2 3"},
        {native_rejoin, {nested}, "a1 2"},
        {native_reform, {block_of({})}, ""},
        {native_reform, {block_of({make_string(""), make_string("")})}, " "},
        {native_join, {}, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(call_text(cases[i].handler, cases[i].args), cases[i].expected) << "case " << i;
}

TEST(MoldNatives, ResultMayShareTheArgumentCell) {
    Value args[2] = {block_of({make_integer(1), make_integer(2)}), make_logic(true)};
    // The result cell is args[0], so the native must finish reading its argument before it writes
    // the result.
    native_mold(args[0], args, 2);
    ASSERT_EQ(args[0].type, TypeCode::String);
    EXPECT_EQ(text_of(args[0].series), "1 2");
    Value join_args[1] = {block_of({make_string("x"), make_integer(1)})};
    native_reform(join_args[0], join_args, 1);
    EXPECT_EQ(text_of(join_args[0].series), "x 1");
}

// ---- Source text through the scanner and back ---------------------------------------------

namespace {

// The molded text of the one value that `source` loads to.
std::string mold_loaded_value(const char* source) {
    // load_text always answers a block of top-level values. Any count other than one is returned
    // as a marker, so the failure shows what was loaded.
    Value block = load_text(source);
    if (block.series->length != 1) {
        std::string count = "<";  // built in steps: GCC 12 misreads `"<" + to_string(...)`
        count += std::to_string(block.series->length);
        return count + " values>";
    }
    return mold(block.series->cells()[0]);
}

}  // namespace

TEST(MoldLoaded, SourceTextMoldsToItsCanonicalForm) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"\"abc\"", "\"abc\""},
        {"{a\"b}", "{a\"b}"},
        {"\"a^/b\"", "\"a^/b\""},
        {"\"tab^-x\"", "\"tab^-x\""},
        {"\"^^\"", "\"^^\""},
        {"{a\nb\nc\nd}", "{a\nb\nc\nd}"},
        {"{a{b}c}", "\"a{b}c\""},  // short and without quotes: quoted
        {"{x\"^{y}", "{x\"^{y}"},
        {"#\"a\"", "#\"a\""},
        {"#\"^\"\"", "#\"^\"\""},
        {"#\"^/\"", "#\"^/\""},
        {"1.0", "1.0"},
        {"0.5", "0.5"},
        {"1e20", "1e+20"},
        {"3", "3"},
        {"-7", "-7"},
        {"$1.255", "$1.25"},
        {"$-0.5", "-$0.50"},
        {"1.2.3", "1.2.3"},
        {"10x-3", "10x-3"},
        {"0:00", "0:00"},
        {"1:30", "1:30"},
        {"1:30:05", "1:30:05"},
        {"0:0:1.25", "0:00:01.25"},
        {"1-Jan-2000", "1-Jan-2000"},
        {"1-Jan-2000/10:30", "1-Jan-2000/10:30"},
        {"1-Jan-2000/10:30:15", "1-Jan-2000/10:30:15"},
        {"1-Jan-2000/10:30+1:00", "1-Jan-2000/10:30+1:00"},
        {"5-Feb-99", "5-Feb-0099"},
        {"#{0A1B}", "#{0A1B}"},
        {"[1 \"a\" [b]]", "[1 \"a\" [b]]"},
        {"(1 2)", "(1 2)"},
        {"'a/b/1", "'a/b/1"},
        {"a/b:", "a/b:"},
        {":a/b", ":a/b"},
        {"%dir/a.txt", "%dir/a.txt"},
        {"http://x.org/a", "http://x.org/a"},
        {"a@b.c", "a@b.c"},
        {"#abc", "#abc"},
        {"<a b>", "<a b>"},
        {"/only", "/only"},
        {"'lit", "'lit"},
        {"set:", "set:"},
        {":get", ":get"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(mold_loaded_value(source), expected) << "source " << source;
}

TEST(MoldLoaded, TheLoadedBlockEndsWithALineBreak) {
    // A loaded block ends with a line break, even when empty, and form of a loaded block is
    // unchanged.
    EXPECT_EQ(mold(load_text("a b")), "[a b\n]");
    EXPECT_EQ(mold(load_text("[a b]")), "[[a b]\n]");
    EXPECT_EQ(mold(load_text("")), "[\n]");
    EXPECT_EQ(form(load_text("a [b c]")), "a b c");
}

TEST(MoldLoaded, MoldedTextLoadsBackToTheSameText) {
    // mold, load, mold again: the second text equals the first for every datatype whose
    // molded form is source text.
    const char* sources[] = {
        "none true false 0 -12 3.5 1e-300 #\"^@\" #\"^~\" 255.0.10 4x5",
        "\"quoted ^^ ^/ ^- text\" {braced \" and ^{ only}",
        "{three\nline\nfeeds\n} {balanced {inner} braces with \"}",
        "$12.34 -$0.01 0:00 1:02:03.5 100:00",
        "1-Jan-2000 29-Feb-2000/23:59:59 31-Dec-1969/0:00-5:30 1-Jan-2000/10:30:15.25+1:00",
        "#{} #{00FF10} %file.txt http://a.b/c?d=e me@here.org #issue <tag attr=\"v\">",
        "[nested [blocks (and parens)] []] word set: :get 'lit /ref",
        "a/b/c 'a/b a/1: :x/y",
    };
    for (const char* source : sources) {
        std::string first = mold(load_text(source));
        Value reloaded = load_text(first.c_str());
        ASSERT_EQ(reloaded.series->length, 1) << "source " << source;
        // The reloaded block is nested, so it lacks the loaded block's final line break.
        std::string expected = first.substr(0, first.size() - 2) + "]";
        EXPECT_EQ(mold(reloaded.series->cells()[0]), expected) << "source " << source;
    }
}

// ---- Round trips: value, mold, load, the same value ---------------------------------------

namespace {

// The bytes from the position to the tail. The position must not pass the length, or the size_t
// length would wrap around.
std::string bytes_of(const Value& v) {
    const Series* s = v.series;
    return std::string(s->text() + v.position, static_cast<size_t>(s->length - v.position));
}

// The top-level values that the molded text of `value` loads back to.
Value reload(const Value& value) {
    // The molded series is handed on as C text, so this relies on it being terminated and free of
    // NUL bytes. Mold writes NUL as "^@" in both string forms.
    return load_text(mold_to_string(value, MoldMode::Mold).series->text());
}

// Molds `value`, loads the text and checks that it gives back one value of the same kind
// holding the same bytes.
void expect_text_round_trip(const Value& value, const std::string& label) {
    Value loaded_block = reload(value);
    ASSERT_EQ(loaded_block.series->length, 1) << label << " molded as " << mold(value);
    const Value& back = loaded_block.series->cells()[0];
    EXPECT_EQ(back.type, value.type) << label;
    // Bytes are compared only when the types match, because otherwise `back` might not hold a
    // series.
    if (back.type == value.type) {
        EXPECT_EQ(bytes_of(back), bytes_of(value)) << label << " molded as " << mold(value);
    }
}

// Whole nanoseconds in 128 bits, because seconds * 1e9 overflows int64 for large seconds values.
// For example, -1 second and -500000000 ns give -1500000000.
__int128 time_total(const Value& v) {
    return static_cast<__int128>(v.time.seconds) * 1000000000 + v.time.nanoseconds;
}

Value reload_time(const Value& time) {
    Value loaded_block = reload(time);
    EXPECT_EQ(loaded_block.series->length, 1) << mold(time);
    // Answers none when the count is wrong, so the caller's type check fails instead of reading a
    // missing cell.
    if (loaded_block.series->length != 1) return make_none();
    return loaded_block.series->cells()[0];
}

std::string byte_label(int byte) { return "byte " + std::to_string(byte); }

}  // namespace

TEST(MoldRoundTrip, EveryEscapeReadsBackAsItsByte) {
    for (int byte = 0; byte < 256; ++byte) {
        Series* out = series_new(SeriesKind::Text, 8);
        mold_char(out, static_cast<uint8_t>(byte));
        const char* cursor = out->text();
        // scan_escape must read back the byte that mold_char wrote and advance the cursor over all
        // of its output.
        EXPECT_EQ(scan_escape(cursor), byte) << mold(make_string(std::string(1, byte)));
        EXPECT_EQ(cursor, out->text() + out->length) << byte_label(byte) << " not all read";
    }
}

TEST(MoldRoundTrip, EveryByteInStringsAndChars) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string label = byte_label(byte);
        const char c = static_cast<char>(byte);

        Value loaded_block = reload(make_char(static_cast<uint8_t>(byte)));
        ASSERT_EQ(loaded_block.series->length, 1) << label;
        EXPECT_EQ(loaded_block.series->cells()[0].type, TypeCode::Char) << label;
        EXPECT_EQ(loaded_block.series->cells()[0].character, byte) << label;

        // Between letters, doubled, and next to every neighbour that could join an escape.
        const std::string quoted = std::string("a") + c + "z" + c + c + "(1E)";
        const std::string braced = "\"" + quoted;  // a quote forces the braced form
        // Checks that the braced form is really used, so both forms are covered.
        EXPECT_EQ(mold(make_string(braced)).front(), '{') << label;
        expect_text_round_trip(make_string(quoted), label + " quoted");
        expect_text_round_trip(make_string(braced), label + " braced");
    }
    std::string all_bytes;
    for (int byte = 0; byte < 256; ++byte) all_bytes.push_back(static_cast<char>(byte));
    // 256 bytes is over the 50-byte limit, so this string takes the braced form with every byte in
    // it.
    expect_text_round_trip(make_string(all_bytes), "all bytes");
}

TEST(MoldRoundTrip, BracesInEveryOrder) {
    // Each holds a `"`, so it is written braced; the `7` after it shows where it ended.
    const char* texts[] = {
        "x\"}{", "\"}{}{", "\"{}}{", "\"}}{{", "\"{{}}", "\"{}{}", "\"{", "\"}",
        "\"}^{", "\"^{}", "\"{^}", "\"{a\nb\nc\nd}", "{\"}", "}\"{",
    };
    for (const char* text : texts) {
        Value block = block_of({make_string(text), make_integer(7)});
        Value loaded_block = reload(block);
        ASSERT_EQ(loaded_block.series->length, 1) << text;
        const Value& back = loaded_block.series->cells()[0];
        ASSERT_EQ(back.type, TypeCode::Block) << text;
        ASSERT_EQ(back.series->length, 2) << text << " molded as " << mold(block);
        EXPECT_EQ(bytes_of(back.series->cells()[0]), text) << "molded as " << mold(block);
        EXPECT_EQ(back.series->cells()[1].integer, 7) << text;
    }
    const std::string long_reversed = std::string(60, '}') + std::string(60, '{');
    // 120 bytes with every brace unbalanced in order, so each one needs an escape.
    expect_text_round_trip(make_string(long_reversed), "sixty closers, then sixty openers");
}

TEST(MoldRoundTrip, TimesWithFractionsAndSigns) {
    const std::vector<std::pair<int64_t, int32_t>> times = {
        {0, 0},
        {1, 500000000},
        {-1, -500000000},
        {0, -500000000},
        {0, -1},
        {-3600, -1},
        {-5405, -250000000},
        {-1800, 0},
        {-59, -999999999},
        {INT64_MAX, 999999999},
        {-INT64_MAX, -999999999},
    };
    for (const auto& [seconds, nanoseconds] : times) {
        Value time = make_time(seconds, nanoseconds);
        Value back = reload_time(time);
        EXPECT_EQ(back.type, TypeCode::Time) << mold(time);
        EXPECT_EQ(back.time.seconds, seconds) << mold(time);
        EXPECT_EQ(back.time.nanoseconds, nanoseconds) << mold(time);
    }
    // Fields of mixed sign, or a fraction past one second, load back as the same total.
    const std::vector<std::pair<int64_t, int32_t>> unnormalised = {
        {-2, 500000000}, {1, -500000000}, {0, 1500000000}, {-1, -1500000000}, {5, -2000000000},
    };
    for (const auto& [seconds, nanoseconds] : unnormalised) {
        Value time = make_time(seconds, nanoseconds);
        Value back = reload_time(time);
        EXPECT_EQ(back.type, TypeCode::Time) << mold(time);
        EXPECT_TRUE(time_total(back) == time_total(time)) << mold(time) << " loads as "
                                                          << mold(back);
    }
}

TEST(MoldRoundTrip, TagsAreWrittenAsTheScannerReadsThem) {
    const char* tags[] = {
        "a^b", "a^^b", "a^/b", "a\nb", "a\tb^-", "a \"x\" [y] {z} (w)", "a;b", "<b", "a=",
        "a^(1E)", "a\x01\x1e\x7f\xff", "/p", "!-- note --",
    };
    for (const char* tag : tags) {
        Value value = make_text_value(TypeCode::Tag, tag);
        expect_text_round_trip(value, std::string("tag ") + tag);
        // Saved and loaded again, the carets do not multiply.
        Value twice = reload(reload(value).series->cells()[0]);
        ASSERT_EQ(twice.series->length, 1) << tag;
        EXPECT_EQ(bytes_of(twice.series->cells()[0]), tag);
    }
}

TEST(MoldRoundTrip, RandomByteStringsAndChars) {
    // A fixed seed makes each failing round repeat from run to run.
    std::mt19937 random(20261213);
    // Bytes that open, close or escape something, mixed with any byte at all.
    const std::string special =
        std::string("{}\"^\n/-(1E)@~\t\r ", 17) + std::string("\0\x1e\x7f", 3);
    // Half the time a byte from `special`, otherwise any byte.
    auto random_byte = [&]() -> char {
        if (random() % 2) return special[random() % special.size()];
        return static_cast<char>(random() % 256);
    };
    for (int round = 0; round < 3000; ++round) {
        // Lengths on both sides of the 50 bytes that decide between quotes and braces.
        Value block = make_block();
        std::vector<std::string> texts;
        for (int i = 0; i < 3; ++i) {
            std::string text;
            // The first two strings are up to 59 bytes and the third up to 199, covering both
            // sides of the 50-byte limit.
            for (unsigned n = random() % (i == 2 ? 200 : 60); n > 0; --n) text += random_byte();
            texts.push_back(text);
            series_append_cell(block.series, make_string(text));
        }
        auto character = static_cast<uint8_t>(random_byte());
        series_append_cell(block.series, make_char(character));
        // The round number comes last, so a string that swallowed the cells after it changes the
        // count or this value.
        series_append_cell(block.series, make_integer(round));

        std::string molded = mold(block);
        Value loaded_block = load_text(molded.c_str());
        ASSERT_EQ(loaded_block.series->length, 1) << "molded " << molded;
        const Series* back = loaded_block.series->cells()[0].series;
        ASSERT_EQ(back->length, 5) << "molded " << molded;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(back->cells()[i].type, TypeCode::String) << "molded " << molded;
            ASSERT_EQ(bytes_of(back->cells()[i]), texts[i]) << "molded " << molded;
        }
        ASSERT_EQ(back->cells()[3].character, character) << "molded " << molded;
        ASSERT_EQ(back->cells()[4].integer, round) << "molded " << molded;
    }
}

TEST(MoldRoundTrip, RandomTimes) {
    std::mt19937_64 random(2026);
    // Magnitudes from a second to the widest the scanner reads back.
    const int64_t scales[] = {60, 3600, 86400, 86400LL * 366 * 100, INT64_MAX};
    for (int round = 0; round < 5000; ++round) {
        int64_t scale = scales[random() % std::size(scales)];
        // Seconds stay below the scale, so they never reach INT64_MAX, and negating them stays in
        // range.
        auto seconds = static_cast<int64_t>(random() % static_cast<uint64_t>(scale));
        auto nanoseconds = static_cast<int32_t>(random() % 1000000000);
        // A quarter of the rounds have no fraction, so the whole-second form is covered.
        if (random() % 4 == 0) nanoseconds = 0;
        // Both fields take the same sign, which keeps the value normalised.
        if (random() % 2) {
            seconds = -seconds;
            nanoseconds = -nanoseconds;
        }
        Value time = make_time(seconds, nanoseconds);
        Value back = reload_time(time);
        ASSERT_EQ(back.type, TypeCode::Time) << mold(time);
        ASSERT_EQ(back.time.seconds, seconds) << mold(time);
        ASSERT_EQ(back.time.nanoseconds, nanoseconds) << mold(time);

        // The same total with the fields out of step loads back as that total.
        auto shifted = static_cast<int32_t>(random() % 3) - 1;
        // The guard keeps seconds - shifted inside int64. nanoseconds + shifted * 1e9 stays within
        // about ±2e9, which fits int32.
        if (seconds > INT64_MIN + 1 && seconds < INT64_MAX - 1 && shifted != 0) {
            Value skewed = make_time(seconds - shifted, nanoseconds + shifted * 1000000000);
            Value skewed_back = reload_time(skewed);
            ASSERT_TRUE(time_total(skewed_back) == time_total(time)) << mold(skewed);
        }
    }
}
