// Equality (lax, strict, identity), ordering and the comparison natives, across datatypes
// and their mixtures, including self-containing blocks and positions past a shrunk series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/series.h"
#include "eval/callable.h"
#include "natives/compare.h"
#include "natives/compare_natives.h"

namespace {

// Builds a tuple from up to four bytes. The count is the number of bytes given, and when fewer
// than four are given the fourth stored byte is set to 255. For example, {1, 2, 3} stores 1, 2, 3,
// 255 with count 3.
Value tuple_of(std::initializer_list<int> bytes) {
    Value v = make_of_type(TypeCode::Tuple);
    int i = 0;
    for (int b : bytes) v.tuple[i++] = static_cast<uint8_t>(b);
    v.tuple_count = static_cast<uint8_t>(i);
    // The spare byte matters because compare_values and native_maximum read it while values_equal
    // ignores it. The "tuple stored bytes" and "tuples of two lengths" cases below depend on this
    // 255.
    if (i < 4) v.tuple[3] = 255;
    return v;
}

Value word(const char* text, TypeCode kind = TypeCode::Word) { return make_word(kind, text); }

Value block_of(std::initializer_list<Value> cells) {
    Value b = make_block();
    for (const Value& c : cells) series_append_cell(b.series, c);
    return b;
}

// Returns a copy that shares the series and has only its index moved. Shrinking the original
// series therefore also leaves such a copy past the end.
Value at(Value series_value, int32_t position) {
    series_value.position = position;
    return series_value;
}

Value date_at(int64_t year, int month, int day, int64_t seconds, int32_t zone) {
    return make_date_time(days_from_civil(year, month, day), seconds, 0, zone);
}

// Money is stored in ten-thousandths, so dollars(1) is make_money(10000) and make_money(15000)
// stands for 1.5.
Value dollars(int64_t units) { return make_money(units * 10000); }

// Expected to be unequal to itself in both modes, yet compare_values treats it as neither above
// nor below 1.0.
const Value NOT_A_NUMBER = make_decimal(std::nan(""));

// ---- values_equal -------------------------------------------------------------------------

struct EqualCase {
    const char* name;
    Value left;
    Value right;
    // Expected result of values_equal with the strict flag false.
    bool lax;
    // Expected result of values_equal with the strict flag true.
    bool strict;
};

TEST(ValuesEqual, ScalarsAndMixtures) {
    Value same_tuple_other_spare = tuple_of({1, 2, 3});
    // The length stays 3, so values_equal must ignore this byte even strictly, while
    // compare_values reads the fourth byte.
    same_tuple_other_spare.tuple[3] = 9;  // a stored byte beyond the length
    // Integer and decimal are equal laxly but never strictly. 9007199254740993 is 2^53 + 1, which
    // a double cannot hold, so converting it would round to 2^53; the false result shows the
    // comparison stays exact. Times are compared by their stored fields, while compare_values
    // calls the same pair of times equal. Dates are compared by instant across zones, even
    // strictly. Words ignore case even strictly, but word kinds must match.
    std::vector<EqualCase> cases = {
        {"integers", make_integer(1), make_integer(1), true, true},
        {"different integers", make_integer(1), make_integer(2), false, false},
        {"integer and decimal", make_integer(1), make_decimal(1.0), true, false},
        {"decimal and integer", make_decimal(-3.0), make_integer(-3), true, false},
        {"integer beyond 53 bits", make_integer(9007199254740993),
         make_decimal(9007199254740992.0), false, false},
        {"not-a-number", NOT_A_NUMBER, NOT_A_NUMBER, false, false},
        {"money", dollars(1), dollars(1), true, true},
        {"money and integer", dollars(1), make_integer(1), false, false},
        {"money and decimal", dollars(1), make_decimal(1.0), false, false},
        {"chars keep case", make_char('a'), make_char('A'), false, false},
        {"tuples", tuple_of({1, 2, 3}), tuple_of({1, 2, 3}), true, true},
        {"tuple spare byte ignored", tuple_of({1, 2, 3}), same_tuple_other_spare, true, true},
        {"tuple lengths differ", tuple_of({1, 2, 3}), tuple_of({1, 2, 3, 0}), false, false},
        {"pairs", make_pair(1, 2), make_pair(1, 2), true, true},
        {"pairs differ in y", make_pair(1, 2), make_pair(1, 3), false, false},
        {"times", make_time(1, 5), make_time(1, 5), true, true},
        {"time fields, not value", make_time(0, 1200000000), make_time(1, 200000000), false,
         false},
        {"one moment in two zones", date_at(2000, 1, 1, 12 * 3600, 60),
         date_at(2000, 1, 1, 11 * 3600, 0), true, true},
        {"midnight zone 0 and a date without time", make_date(days_from_civil(2000, 1, 1)),
         date_at(2000, 1, 1, 0, 0), true, true},
        {"none", make_none(), make_none(), true, true},
        {"unset", make_unset(), make_unset(), true, true},
        {"none and unset", make_none(), make_unset(), false, false},
        {"logic", make_logic(true), make_logic(true), true, true},
        {"logic differs", make_logic(true), make_logic(false), false, false},
        {"datatypes", make_datatype(TypeCode::Integer), make_datatype(TypeCode::Integer), true,
         true},
        {"datatypes differ", make_datatype(TypeCode::Integer), make_datatype(TypeCode::Decimal),
         false, false},
        {"words ignore case", word("abc"), word("ABC"), true, true},
        {"refinements ignore case", word("Only", TypeCode::Refinement),
         word("only", TypeCode::Refinement), true, true},
        {"word and set-word", word("abc"), word("abc", TypeCode::SetWord), false, false},
        {"integer and string", make_integer(1), make_string("1"), false, false},
    };
    // Lax equality is checked in both argument orders for symmetry. values_equal_slow must give
    // the same lax answer as values_equal.
    for (const EqualCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(values_equal(c.left, c.right, false), c.lax);
        EXPECT_EQ(values_equal(c.right, c.left, false), c.lax);
        EXPECT_EQ(values_equal(c.left, c.right, true), c.strict);
        EXPECT_EQ(values_equal_slow(c.left, c.right, false), c.lax);
    }
}

TEST(ValuesEqual, SeriesFromTheirPositions) {
    Value abc = make_string("abc");
    Value bytes = make_binary(reinterpret_cast<const uint8_t*>("ab\0c"), 4);
    // Path equality goes by series identity and ignores position: a copy at index 1 equals the
    // original, but a second series with the same words does not.
    Value path = make_series_value(TypeCode::Path, block_of({word("a"), word("b")}).series);
    Value same_path_elsewhere = path;
    same_path_elsewhere.position = 1;
    Value other_path = make_series_value(TypeCode::Path, block_of({word("a"), word("b")}).series);
    // Strings compare from their index, so "abc" at 1 equals "bc" and at its tail equals "".
    // Binary comparison runs past zero bytes. Strictness passes down into block cells: 1 and 1.0
    // match only laxly. Words inside nested blocks still ignore case.
    std::vector<EqualCase> cases = {
        {"strings", make_string("abc"), make_string("abc"), true, true},
        {"strings keep case", make_string("abc"), make_string("ABC"), false, false},
        {"string and file", make_string("abc"), make_text_value(TypeCode::File, "abc"), false,
         false},
        {"string and word", make_string("abc"), word("abc"), false, false},
        {"next of a string", at(abc, 1), make_string("bc"), true, true},
        {"tail of a string", at(abc, 3), make_string(""), true, true},
        {"files", make_text_value(TypeCode::File, "a/b"), make_text_value(TypeCode::File, "a/b"),
         true, true},
        {"binaries with a zero byte", bytes,
         make_binary(reinterpret_cast<const uint8_t*>("ab\0c"), 4), true, true},
        {"binaries differ after a zero", bytes,
         make_binary(reinterpret_cast<const uint8_t*>("ab\0d"), 4), false, false},
        {"blocks of numbers", block_of({make_integer(1)}), block_of({make_decimal(1.0)}), true,
         false},
        {"blocks keep string case", block_of({make_integer(1), make_string("a")}),
         block_of({make_integer(1), make_string("A")}), false, false},
        {"nested blocks", block_of({block_of({word("x")}), make_integer(2)}),
         block_of({block_of({word("X")}), make_integer(2)}), true, true},
        {"blocks differ in length", block_of({make_integer(1)}),
         block_of({make_integer(1), make_integer(1)}), false, false},
        {"block and paren", block_of({}), make_series_value(TypeCode::Paren, block_of({}).series),
         false, false},
        {"path to itself", path, path, true, true},
        {"path at another position", path, same_path_elsewhere, true, true},
        {"two paths alike", path, other_path, false, false},
    };
    for (const EqualCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(values_equal(c.left, c.right, false), c.lax);
        EXPECT_EQ(values_equal(c.left, c.right, true), c.strict);
    }
}

// An index past a series that was shrunk after the value was made reads as empty rather than
// failing. Example: "abcdef" at 5, cut to length 2, equals "" and sorts below "a".
TEST(ValuesEqual, PositionPastAShrunkSeriesReadsAsEmpty) {
    Value text = make_string("abcdef");
    Value late = at(text, 5);
    series_set_length(text.series, 2);
    EXPECT_TRUE(values_equal(late, make_string(""), false));
    Value block = block_of({make_integer(1), make_integer(2), make_integer(3)});
    Value late_block = at(block, 3);
    series_set_length(block.series, 1);
    EXPECT_TRUE(values_equal(late_block, block_of({}), false));
    EXPECT_EQ(compare_values(late, make_string("a")), -1);
}

// Comparing a self-containing block must end. a and b unroll to the same endless 1 1 1 ..., and c
// unrolls the same way through its inner block, so both are expected equal to a. d differs at its
// first cell.
TEST(ValuesEqual, SelfContainingBlocksTerminate) {
    // a: [1 a]  b: [1 b]  c: [1 [1 c]]  d: [2 d]
    Value a = block_of({make_integer(1)});
    series_append_cell(a.series, a);
    Value b = block_of({make_integer(1)});
    series_append_cell(b.series, b);
    Value inner = block_of({make_integer(1)});
    Value c = block_of({make_integer(1), inner});
    series_append_cell(inner.series, c);
    Value d = block_of({make_integer(2)});
    series_append_cell(d.series, d);
    EXPECT_TRUE(values_equal(a, a, true));
    EXPECT_TRUE(values_equal(a, b, true));
    EXPECT_TRUE(values_equal(a, c, false));
    EXPECT_FALSE(values_equal(a, d, false));
}

TEST(ValuesEqual, TextIgnoringCase) {
    // The third argument selects ignoring case: true here, false in the next line.
    EXPECT_TRUE(text_values_equal(make_string("Hello"), make_string("hELLO"), true));
    EXPECT_FALSE(text_values_equal(make_string("Hello"), make_string("hELLO"), false));
    EXPECT_FALSE(text_values_equal(make_string("Hello"), make_string("Hell"), true));
    // '[' and '{' differ only in the bit that separates 'A' from 'a', so case folding has to be
    // limited to letters.
    EXPECT_FALSE(text_values_equal(make_string("["), make_string("{"), true));
    EXPECT_TRUE(text_values_equal(at(make_string("xAB"), 1), make_string("ab"), true));
}

// values_same needs the same series and the same index for series values, so equal text in two
// series is not the same. Other values must be strictly equal, and under strict equality words
// still ignore case.
TEST(ValuesSame, SeriesByIdentityOthersStrictly) {
    Value s = make_string("abc");
    EXPECT_TRUE(values_same(s, s));
    EXPECT_FALSE(values_same(s, at(s, 1)));
    EXPECT_FALSE(values_same(make_string("a"), make_string("a")));
    Value b = block_of({make_integer(1)});
    EXPECT_TRUE(values_same(b, b));
    EXPECT_FALSE(values_same(b, block_of({make_integer(1)})));
    EXPECT_FALSE(values_same(s, make_text_value(TypeCode::File, "abc")));
    EXPECT_TRUE(values_same(make_integer(1), make_integer(1)));
    EXPECT_FALSE(values_same(make_integer(1), make_decimal(1)));
    EXPECT_TRUE(values_same(word("a"), word("A")));
}

// ---- compare_values -----------------------------------------------------------------------

struct OrderCase {
    const char* name;
    Value left;
    Value right;
    // The expected values are -1, 0 or 1, and 0 also stands for pairs that have no order, such as
    // files, blocks, logic or mixed kinds.
    int expected;
};

TEST(CompareValues, Table) {
    Value short_tuple = tuple_of({1, 2, 3});  // stores 255 in its fourth byte
    // Money is ordered against decimals but not against integers. A char is ordered against a
    // decimal by its code, so 'a' (97) is below 98. Chars and strings compare by unsigned byte:
    // 'B' (66) is below 'a' (97), and 0xE9 is above 'z'. Words compare by text ignoring case
    // across word kinds. Pairs compare by x, then by y. The short tuple's stored 255 ranks it
    // above 1.2.3.4. Times and dates compare by value.
    std::vector<OrderCase> cases = {
        {"integers", make_integer(1), make_integer(2), -1},
        {"integers equal", make_integer(-5), make_integer(-5), 0},
        {"integer and decimal", make_integer(1), make_decimal(1.5), -1},
        {"decimal and integer", make_decimal(1.5), make_integer(1), 1},
        {"integer equals decimal", make_integer(2), make_decimal(2.0), 0},
        {"integer exact beyond 53 bits", make_integer(9007199254740993),
         make_decimal(9007199254740992.0), 1},
        {"not-a-number", NOT_A_NUMBER, make_decimal(1.0), 0},
        {"money", dollars(1), dollars(2), -1},
        {"money and integer are not ordered", dollars(1), make_integer(2), 0},
        {"money below a decimal", dollars(1), make_decimal(2.0), -1},
        {"money above a decimal", dollars(5), make_decimal(2.0), 1},
        {"decimal and money by amount", make_decimal(1.5), make_money(15000), 0},
        {"time and decimal", make_time(0, 500000000), make_decimal(0.3), 1},
        {"char and decimal", make_char('a'), make_decimal(98.0), -1},
        {"string and decimal", make_string("a"), make_decimal(1.0), 0},
        {"none and decimal", make_none(), make_decimal(1.0), 0},
        {"chars by byte", make_char('B'), make_char('a'), -1},
        {"chars keep case", make_char('a'), make_char('A'), 1},
        {"words", word("abc"), word("ABD"), -1},
        {"word prefix", word("ab"), word("abc"), -1},
        {"words ignore case", word("ABC"), word("abc"), 0},
        {"across word kinds", word("b"), word("a", TypeCode::SetWord), 1},
        {"pairs by x", make_pair(1, 5), make_pair(2, 0), -1},
        {"pairs by y", make_pair(1, 2), make_pair(1, 3), -1},
        {"pairs equal", make_pair(1, 2), make_pair(1, 2), 0},
        {"tuples", tuple_of({1, 2, 3}), tuple_of({1, 2, 4}), -1},
        {"tuple stored bytes", short_tuple, tuple_of({1, 2, 3, 4}), 1},
        {"tuples equal", tuple_of({1, 2, 3}), tuple_of({1, 2, 3}), 0},
        {"one moment in two zones", date_at(2000, 1, 1, 12 * 3600, 60),
         date_at(2000, 1, 1, 11 * 3600, 0), 0},
        {"dates by instant", date_at(2000, 1, 1, 12 * 3600, 120),
         date_at(2000, 1, 1, 11 * 3600, 0), -1},
        {"times by value", make_time(0, 1200000000), make_time(1, 100000000), 1},
        {"times equal in value", make_time(0, 1200000000), make_time(1, 200000000), 0},
        {"negative times", make_time(-1, 0), make_time(0, -500000000), -1},
        {"strings", make_string("abc"), make_string("abd"), -1},
        {"string prefix", make_string("ab"), make_string("abc"), -1},
        {"strings by byte", make_string("B"), make_string("a"), -1},
        {"high bytes are above", make_string("\xe9"), make_string("z"), 1},
        {"strings from position", at(make_string("xabc"), 1), make_string("abc"), 0},
        {"files are not ordered", make_text_value(TypeCode::File, "a"),
         make_text_value(TypeCode::File, "b"), 0},
        {"blocks are not ordered", block_of({make_integer(1)}), block_of({make_integer(2)}), 0},
        {"logic is not ordered", make_logic(true), make_logic(false), 0},
        {"integer and string", make_integer(1), make_string("a"), 0},
        {"integer and money", make_integer(3), dollars(1), 0},
    };
    // Swapping the arguments must negate the result, so unordered pairs give 0 in both directions.
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compare_values(c.left, c.right), c.expected);
        EXPECT_EQ(compare_values(c.right, c.left), -c.expected);
    }
}

// ---- The natives --------------------------------------------------------------------------

bool predicate(NativeHandler handler, const Value& a, const Value& b) {
    // The result starts unset so the type check below shows the handler wrote a logic value.
    Value args[2] = {a, b};
    Value result = make_unset();
    handler(result, args, 2);
    EXPECT_EQ(result.type, TypeCode::Logic);
    return result.logic;
}

TEST(CompareNatives, Predicates) {
    Value one = make_integer(1), one_decimal = make_decimal(1.0);
    EXPECT_TRUE(predicate(native_equal_q, one, one_decimal));
    EXPECT_FALSE(predicate(native_not_equal_q, one, one_decimal));
    EXPECT_FALSE(predicate(native_strict_equal_q, one, one_decimal));
    EXPECT_TRUE(predicate(native_strict_not_equal_q, one, one_decimal));
    EXPECT_TRUE(predicate(native_equal_q, word("abc"), word("ABC")));
    EXPECT_FALSE(predicate(native_equal_q, make_string("abc"), make_string("ABC")));
    Value s = make_string("abc");
    EXPECT_TRUE(predicate(native_same_q, s, s));
    EXPECT_FALSE(predicate(native_same_q, s, make_string("abc")));

    // Files have no order, yet both <= and >= are expected true. Those two follow the 0 that
    // compare_values returns rather than negating > and <.
    Value a = make_text_value(TypeCode::File, "a"), b = make_text_value(TypeCode::File, "b");
    EXPECT_FALSE(predicate(native_lesser_q, a, b));
    EXPECT_FALSE(predicate(native_greater_q, a, b));
    EXPECT_TRUE(predicate(native_lesser_or_equal_q, a, b));
    EXPECT_TRUE(predicate(native_greater_or_equal_q, a, b));
    EXPECT_TRUE(predicate(native_lesser_q, make_pair(1, 5), make_pair(2, 0)));
    EXPECT_FALSE(predicate(native_greater_q, make_pair(1, 5), make_pair(2, 0)));
    EXPECT_TRUE(predicate(native_greater_or_equal_q, make_integer(2), make_decimal(2.0)));
    EXPECT_FALSE(predicate(native_lesser_q, make_integer(2), make_decimal(2.0)));
}

Value pick(NativeHandler handler, const Value& a, const Value& b) {
    Value args[2] = {a, b};
    Value result = make_unset();
    handler(result, args, 2);
    return result;
}

// Bitwise comparison, so datatype, payload and every stored byte must match, including a tuple's
// spare byte.
bool same_bytes(const Value& a, const Value& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CompareNatives, MaximumAndMinimum) {
    struct Case {
        const char* name;
        Value a;
        Value b;
        Value maximum;
        Value minimum;
    };
    Value fa = make_text_value(TypeCode::File, "a"), fb = make_text_value(TypeCode::File, "b");
    Value sa = make_string("a"), sb = make_string("b");
    std::vector<Case> cases = {
        {"pairs by component", make_pair(1, 9), make_pair(5, 2), make_pair(5, 9), make_pair(1, 2)},
        {"tuples by component", tuple_of({1, 2, 3}), tuple_of({3, 2, 1}), tuple_of({3, 2, 3}),
         tuple_of({1, 2, 1})},
        {"tuples of two lengths", tuple_of({1, 2, 3}), tuple_of({1, 2, 3, 4}),
         tuple_of({1, 2, 3, 255}), tuple_of({1, 2, 3, 4})},
        {"tie keeps value1", make_integer(2), make_decimal(2.0), make_integer(2), make_integer(2)},
        {"mixed numbers keep their datatype", make_integer(1), make_decimal(1.5),
         make_decimal(1.5), make_integer(1)},
        {"unordered values give value1", fa, fb, fa, fa},
        {"strings", sb, sa, sb, sa},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value maximum = pick(native_maximum, c.a, c.b);
        Value minimum = pick(native_minimum, c.a, c.b);
        // Series results are checked with values_same, which requires the very argument series at
        // its index and not an equal copy.
        if (is_series_kind(c.a.type)) {
            EXPECT_TRUE(values_same(maximum, c.maximum));
            EXPECT_TRUE(values_same(minimum, c.minimum));
        } else {
            EXPECT_TRUE(same_bytes(maximum, c.maximum));
            EXPECT_TRUE(same_bytes(minimum, c.minimum));
        }
    }
}

// The result slot may alias an argument. The handler has to read both arguments before it writes,
// or maximum would see 5 against an overwritten slot. Per component, the minimum of 1x9 and 5x2
// written into pairs[1] must still come out 1x2.
TEST(CompareNatives, ResultMayShareAnArgumentSlot) {
    Value args[2] = {make_integer(1), make_integer(5)};
    native_maximum(args[0], args, 2);
    EXPECT_TRUE(same_bytes(args[0], make_integer(5)));
    Value pairs[2] = {make_pair(1, 9), make_pair(5, 2)};
    native_minimum(pairs[1], pairs, 2);
    EXPECT_TRUE(same_bytes(pairs[1], make_pair(1, 2)));
}

}  // namespace
