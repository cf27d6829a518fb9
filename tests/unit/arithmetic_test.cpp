// The arithmetic engine and the math natives: every operand mixture with its boundaries,
// each error with its arguments, the rounding refinements, shifts and random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "natives/arithmetic.h"
#include "natives/math_natives.h"

namespace {

using Op = ArithmeticOp;

// Extremes of int64_t, used to probe two's-complement wraparound. MAX + 1 must come back as MIN,
// and MIN must survive negation, absolute and division by -1 unchanged.
constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t NS = 1000000000;

// Builds a tuple cell from up to ten bytes, each truncated to uint8_t. A tuple shorter than four
// bytes gets 255 stored in byte 3, past its length. Several cases below depend on that hidden byte
// taking part in arithmetic or being preserved.
Value tuple_of(std::initializer_list<int> bytes) {
    Value v = make_of_type(TypeCode::Tuple);
    int i = 0;
    for (int b : bytes) v.tuple[i++] = static_cast<uint8_t>(b);
    v.tuple_count = static_cast<uint8_t>(i);
    // Byte 3 is written only when fewer than four bytes were given, so tuple_of({1, 2, 3}) stores
    // 1, 2, 3, 255 with a count of 3.
    if (i < 4) v.tuple[3] = 255;
    return v;
}

// Folds hours, minutes and seconds into one seconds count before building the time, so hms(1, 30,
// 0) holds 5400 seconds. hms(49, 0, 1) holds 176401 seconds.
Value hms(int64_t hours, int64_t minutes, int64_t seconds, int32_t nanoseconds = 0) {
    return make_time(hours * 3600 + minutes * 60 + seconds, nanoseconds);
}

// A pure date holding only a day number from days_from_civil. The date cases show that such a
// date, unlike one built by date_at, refuses arithmetic with a time.
Value date_of(int64_t year, int month, int day) {
    return make_date(days_from_civil(year, month, day));
}

// A date with a seconds-of-day offset and a zone value. Nanoseconds are always 0 here, so cells
// built this way compare exactly against engine results.
Value date_at(int64_t year, int month, int day, int64_t seconds, int32_t zone = 0) {
    return make_date_time(days_from_civil(year, month, day), seconds, 0, zone);
}

// Money is stored as a count of ten-thousandths. dollars(1.25) is 12500, and llround makes
// dollars(2.567) exactly 25670 instead of a truncated 25669.
Value dollars(double amount) { return make_money(std::llround(amount * 10000)); }

// Readable text for a cell, used only in failure messages and trace labels. It prints just the
// payload fields that belong to the cell's type.
std::string describe(const Value& v) {
    std::string s = datatype_name(v.type);
    switch (v.type) {
        case TypeCode::Integer: return s + " " + std::to_string(v.integer);
        case TypeCode::Decimal: {
            char text[40];
            // %.17g prints enough digits to tell any two distinct doubles apart, so a one-ulp
            // mismatch is visible in the message.
            std::snprintf(text, sizeof text, " %.17g", v.decimal);
            return s + text;
        }
        case TypeCode::Money: return s + " " + std::to_string(v.money) + "/10000";
        case TypeCode::Char: return s + " " + std::to_string(v.character);
        case TypeCode::Pair:
            return s + " " + std::to_string(v.pair.x) + "x" + std::to_string(v.pair.y);
        case TypeCode::Time:
            return s + " " + std::to_string(v.time.seconds) + "s " +
                   std::to_string(v.time.nanoseconds) + "ns";
        case TypeCode::Date:
            // Dates print their time fields too, because a date shares the time's seconds and zone
            // fields and a stray value there would make same_cell fail.
            return s + " day " + std::to_string(v.day) + " seconds " +
                   std::to_string(v.time.seconds) + " zone " + std::to_string(v.time.zone) +
                   " flags " + std::to_string(v.flags);
        case TypeCode::Tuple: {
            s += " count " + std::to_string(v.tuple_count) + ":";
            // All ten bytes are printed regardless of the count, because bytes past the length are
            // still compared by same_cell.
            for (int i = 0; i < 10; ++i) s += " " + std::to_string(v.tuple[i]);
            return s;
        }
        default: return s;
    }
}

// Whole-cell equality: results must carry exactly the expected payload and nothing else.
::testing::AssertionResult same_cell(const Value& actual, const Value& expected) {
    // Comparison is bytewise, so 0.0 and -0.0 differ and a NaN result can only match an identical
    // NaN bit pattern. This is why NaN results are checked separately with isnan.
    if (std::memcmp(&actual, &expected, sizeof(Value)) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << describe(actual) << ", expected " << describe(expected);
}

// Captured text of a raised error: its id and its first two arguments.
struct Raised {
    std::string id, arg1, arg2;
};

template <typename F>
std::optional<Raised> raised_by(F action) {
    // The scope is held across the action and the catch, so error_state is read while the raise
    // that filled it is still current.
    ErrorHandlerScope scope;
    try {
        action();
    } catch (const RaisedError&) {
        // Absent arguments become empty strings, so case tables can write "" for an argument an
        // error does not carry.
        auto text = [](const char* t) { return std::string(t ? t : ""); };
        return Raised{text(error_state.id), text(error_state.arg1), text(error_state.arg2)};
    }
    // No value means the action returned normally. Every caller asserts has_value before reading
    // the fields.
    return std::nullopt;
}

// One expected-success row: an operation, both operands, and the exact cell the result must equal.
struct ResultCase {
    Op op;
    Value left;
    Value right;
    Value expected;
};

// Runs each row in its own error scope. A raise is reported as a failure naming the error id
// instead of escaping the test.
void check_results(const std::vector<ResultCase>& cases) {
    for (size_t i = 0; i < cases.size(); ++i) {
        const ResultCase& c = cases[i];
        // The trace labels every failure with the row index and both operands, since one table
        // holds many unrelated mixtures.
        SCOPED_TRACE("case " + std::to_string(i) + ": " + arithmetic_op_name(c.op) + " " +
                     describe(c.left) + " , " + describe(c.right));
        ErrorHandlerScope scope;
        try {
            EXPECT_TRUE(same_cell(arithmetic_op(c.op, c.left, c.right), c.expected));
        } catch (const RaisedError&) {
            ADD_FAILURE() << "raised " << error_state.id;
        }
    }
}

// One expected-error row: the error id and the two arguments it must carry.
struct ErrorCase {
    Op op;
    Value left;
    Value right;
    const char* id;
    const char* arg1;
    const char* arg2;
};

void check_errors(const std::vector<ErrorCase>& cases) {
    for (size_t i = 0; i < cases.size(); ++i) {
        const ErrorCase& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + arithmetic_op_name(c.op) + " " +
                     describe(c.left) + " , " + describe(c.right));
        auto raised = raised_by([&] { arithmetic_op(c.op, c.left, c.right); });
        // ASSERT returns from check_errors, so the first row that does not raise also skips every
        // row after it in that table.
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(raised->id, c.id);
        EXPECT_EQ(raised->arg1, c.arg1);
        EXPECT_EQ(raised->arg2, c.arg2);
    }
}

// ---- Integers and decimals ----------------------------------------------------------------

TEST(Arithmetic, IntegersWrapAndDivide) {
    // Integer add, subtract and multiply wrap modulo 2^64: MAX * 2 gives -2 and MIN * -1 gives
    // MIN. Divide yields an integer only when exact, otherwise a decimal (7 / 2 gives 3.5).
    // Remainder takes the sign of the dividend. Power always yields a decimal.
    check_results({
        {Op::Add, make_integer(2), make_integer(3), make_integer(5)},
        {Op::Add, make_integer(MAX), make_integer(1), make_integer(MIN)},
        {Op::Subtract, make_integer(MIN), make_integer(1), make_integer(MAX)},
        {Op::Multiply, make_integer(MAX), make_integer(2), make_integer(-2)},
        {Op::Multiply, make_integer(MIN), make_integer(-1), make_integer(MIN)},
        {Op::Divide, make_integer(6), make_integer(2), make_integer(3)},
        {Op::Divide, make_integer(7), make_integer(2), make_decimal(3.5)},
        {Op::Divide, make_integer(-7), make_integer(2), make_decimal(-3.5)},
        {Op::Divide, make_integer(1), make_integer(3), make_decimal(1.0 / 3.0)},
        {Op::Divide, make_integer(MIN), make_integer(-1), make_integer(MIN)},
        {Op::Divide, make_integer(MIN), make_integer(2), make_integer(MIN / 2)},
        {Op::Remainder, make_integer(-7), make_integer(2), make_integer(-1)},
        {Op::Remainder, make_integer(7), make_integer(-2), make_integer(1)},
        {Op::Remainder, make_integer(MIN), make_integer(-1), make_integer(0)},
        {Op::Power, make_integer(2), make_integer(3), make_decimal(8.0)},
        {Op::Power, make_integer(2), make_integer(-1), make_decimal(0.5)},
    });
}

// The engine's result must match arithmetic_op_slow bit for bit over all 9 × 9 × 3 = 243
// combinations, including every wrapping one.
TEST(Arithmetic, IntegerFastPathMatchesTheEngine) {
    int64_t samples[] = {0, 1, -1, 7, -7, MAX, MIN, MAX / 3, MIN / 5};
    for (int64_t a : samples) {
        for (int64_t b : samples) {
            for (Op op : {Op::Add, Op::Subtract, Op::Multiply}) {
                Value left = make_integer(a), right = make_integer(b);
                EXPECT_TRUE(same_cell(arithmetic_op(op, left, right),
                                      arithmetic_op_slow(op, left, right)));
            }
        }
    }
}

TEST(Arithmetic, DecimalsAndMixedNumbers) {
    // Integer and decimal mix into a decimal. The decimal remainder keeps the dividend's sign, so
    // -5.5 rem 2 gives -1.5.
    check_results({
        {Op::Add, make_decimal(1.5), make_integer(1), make_decimal(2.5)},
        {Op::Add, make_integer(1), make_decimal(0.25), make_decimal(1.25)},
        {Op::Subtract, make_integer(1), make_decimal(0.25), make_decimal(0.75)},
        {Op::Multiply, make_decimal(1.5), make_decimal(-2), make_decimal(-3)},
        {Op::Divide, make_integer(1), make_decimal(4), make_decimal(0.25)},
        {Op::Remainder, make_decimal(5.5), make_integer(2), make_decimal(1.5)},
        {Op::Remainder, make_decimal(-5.5), make_integer(2), make_decimal(-1.5)},
        {Op::Power, make_decimal(2), make_decimal(0.5), make_decimal(std::sqrt(2.0))},
        // The integer enters exactly: 2^53 + 1 rounded to a double first would be 2^53,
        // and 2^53 + 1.0 rounds back to 2^53.
        {Op::Add, make_integer(9007199254740993), make_decimal(1.0),
         make_decimal(9007199254740994.0)},
    });
    // A zero divisor in floating remainder gives a not-a-number, no error.
    ErrorHandlerScope scope;
    // Division raises for a zero divisor, as the next test shows. Remainder with a decimal
    // dividend returns a value instead.
    Value nan = arithmetic_op(Op::Remainder, make_decimal(1.5), make_integer(0));
    EXPECT_EQ(nan.type, TypeCode::Decimal);
    EXPECT_TRUE(std::isnan(nan.decimal));
}

TEST(Arithmetic, DivideByZero) {
    // Every zero divisor raises with no arguments: integer, decimal 0.0 and -0.0, either component
    // of a pair, a zero time, and zero money. A tuple divided by 0 raises nothing and gives zero
    // bytes instead.
    check_errors({
        {Op::Divide, make_integer(1), make_integer(0), "divide-by-zero", "", ""},
        {Op::Remainder, make_integer(1), make_integer(0), "divide-by-zero", "", ""},
        {Op::Divide, make_decimal(1), make_integer(0), "divide-by-zero", "", ""},
        {Op::Divide, make_integer(1), make_decimal(0.0), "divide-by-zero", "", ""},
        {Op::Divide, make_integer(1), make_decimal(-0.0), "divide-by-zero", "", ""},
        {Op::Divide, make_pair(10, 20), make_pair(0, 5), "divide-by-zero", "", ""},
        {Op::Divide, make_pair(10, 20), make_pair(5, 0), "divide-by-zero", "", ""},
        {Op::Divide, make_pair(10, 20), make_integer(0), "divide-by-zero", "", ""},
        {Op::Divide, make_pair(10, 20), make_decimal(0.0), "divide-by-zero", "", ""},
        {Op::Divide, hms(1, 0, 0), make_integer(0), "divide-by-zero", "", ""},
        {Op::Divide, hms(1, 0, 0), hms(0, 0, 0), "divide-by-zero", "", ""},
        {Op::Divide, dollars(1), dollars(0), "divide-by-zero", "", ""},
        {Op::Divide, dollars(1), make_decimal(0.0), "divide-by-zero", "", ""},
    });
}

// ---- Pairs --------------------------------------------------------------------------------

TEST(Arithmetic, Pairs) {
    // Pairs work component by component and wrap like integers. Pair division truncates toward
    // zero: 20 / -3 gives -6. Decimals in multiply and divide truncate the product, so 10 × -0.25
    // = -2.5 becomes -2. In add and subtract the decimal is rounded half away from zero first, so
    // 10 + 0.5 gives 11 but 10 - 0.5 gives 9.
    check_results({
        {Op::Add, make_pair(1, 2), make_pair(3, 4), make_pair(4, 6)},
        {Op::Subtract, make_pair(1, 2), make_pair(3, 5), make_pair(-2, -3)},
        {Op::Multiply, make_pair(3, 4), make_pair(5, -6), make_pair(15, -24)},
        {Op::Add, make_pair(MAX, 0), make_pair(1, 0), make_pair(MIN, 0)},
        {Op::Divide, make_pair(10, 20), make_pair(3, -3), make_pair(3, -6)},
        {Op::Divide, make_pair(MIN, 7), make_pair(-1, 7), make_pair(MIN, 1)},
        {Op::Multiply, make_pair(10, 20), make_decimal(1.5), make_pair(15, 30)},
        {Op::Multiply, make_pair(10, 20), make_decimal(-0.25), make_pair(-2, -5)},
        {Op::Multiply, make_pair(10, 20), make_decimal(1e300), make_pair(MIN, MIN)},
        {Op::Add, make_pair(10, 20), make_decimal(0.5), make_pair(11, 21)},
        {Op::Add, make_pair(10, 20), make_decimal(-0.5), make_pair(9, 19)},
        {Op::Subtract, make_pair(10, 20), make_integer(3), make_pair(7, 17)},
        {Op::Divide, make_pair(10, 20), make_integer(4), make_pair(2, 5)},
        {Op::Divide, make_pair(-10, 20), make_decimal(4), make_pair(-2, 5)},
        {Op::Multiply, make_integer(2), make_pair(10, 20), make_pair(20, 40)},
        {Op::Multiply, make_decimal(0.5), make_pair(3, -3), make_pair(1, -1)},
        {Op::Add, make_decimal(1.5), make_pair(1, 1), make_pair(3, 3)},
    });
    // Remainder and power never accept pairs. An integer or decimal on the left may add or
    // multiply a pair, but may not subtract or divide it.
    check_errors({
        {Op::Remainder, make_pair(1, 2), make_pair(1, 2), "cannot-use", "remainder", "pair!"},
        {Op::Power, make_pair(1, 2), make_integer(2), "cannot-use", "power", "pair!"},
        {Op::Subtract, make_integer(2), make_pair(1, 1), "cannot-use", "subtract", "pair!"},
        {Op::Divide, make_decimal(2), make_pair(1, 1), "cannot-use", "divide", "pair!"},
        {Op::Add, make_pair(1, 1), hms(1, 0, 0), "cannot-use", "add", "pair!"},
    });
}

// ---- Tuples -------------------------------------------------------------------------------

TEST(Arithmetic, TupleWithTupleWraps) {
    // Byte by byte, add and subtract wrap modulo 256 (3 + 254 gives 1, 1 - 2 gives 255). Multiply
    // caps at 255 (20 × 20 gives 255), and a zero divisor gives 0 in both divide and remainder.
    // Power gives all zeros.
    check_results({
        {Op::Add, tuple_of({1, 2, 3}), tuple_of({1, 1, 250}), tuple_of({2, 3, 253})},
        {Op::Add, tuple_of({1, 2, 3}), tuple_of({0, 0, 254}), tuple_of({1, 2, 1})},
        {Op::Subtract, tuple_of({1, 2, 3}), tuple_of({2, 2, 2}), tuple_of({255, 0, 1})},
        {Op::Multiply, tuple_of({10, 20, 30}), tuple_of({20, 20, 0}), tuple_of({200, 255, 0})},
        {Op::Divide, tuple_of({10, 20, 30}), tuple_of({3, 0, 7}), tuple_of({3, 0, 4})},
        {Op::Remainder, tuple_of({10, 20, 30}), tuple_of({3, 0, 7}), tuple_of({1, 0, 2})},
        {Op::Power, tuple_of({10, 20, 30}), tuple_of({1, 2, 3}), tuple_of({0, 0, 0})},
        // The longer length wins and the shorter tuple's stored 255 takes part.
        {Op::Add, tuple_of({1, 2, 3}), tuple_of({1, 2, 3, 4}), tuple_of({2, 4, 6, 3})},
        {Op::Add, tuple_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), tuple_of({1, 1, 1}),
         tuple_of({2, 3, 4, 3, 5, 6, 7, 8, 9, 10})},
    });
}

TEST(Arithmetic, TupleWithNumberClamps) {
    // With a number, each byte's result is clamped to 0..255 instead of wrapping: 2 + 254 gives
    // 255 and 10 - 15 gives 0. Multiplying by 1.9 leaves the bytes unchanged. Dividing by 1.5 uses
    // the fraction and truncates (20 / 1.5 gives 13). A negative or zero divisor gives 0, and a
    // tiny one gives 255.
    check_results({
        {Op::Add, tuple_of({1, 2, 3}), make_integer(254), tuple_of({255, 255, 255})},
        {Op::Subtract, tuple_of({10, 20, 30}), make_integer(15), tuple_of({0, 5, 15})},
        {Op::Multiply, tuple_of({10, 20, 30}), make_decimal(1.9), tuple_of({10, 20, 30})},
        {Op::Multiply, tuple_of({10, 20, 30}), make_integer(10), tuple_of({100, 200, 255})},
        {Op::Multiply, tuple_of({10, 20, 30}), make_integer(-1), tuple_of({0, 0, 0})},
        {Op::Multiply, tuple_of({10, 20, 30}), make_integer(MAX), tuple_of({0, 0, 0})},
        {Op::Divide, tuple_of({10, 20, 30}), make_decimal(1.5), tuple_of({6, 13, 20})},
        {Op::Divide, tuple_of({10, 20, 30}), make_integer(0), tuple_of({0, 0, 0})},
        {Op::Divide, tuple_of({10, 20, 30}), make_integer(-2), tuple_of({0, 0, 0})},
        {Op::Divide, tuple_of({10, 20, 30}), make_decimal(1e-300), tuple_of({255, 255, 255})},
        {Op::Remainder, tuple_of({10, 20, 30}), make_integer(7), tuple_of({3, 6, 2})},
        {Op::Remainder, tuple_of({10, 20, 30}), make_decimal(0.5), tuple_of({0, 0, 0})},
        {Op::Power, tuple_of({10, 20, 30}), make_integer(2), tuple_of({10, 20, 30})},
        {Op::Add, tuple_of({1, 2, 3, 4, 5}), make_integer(1), tuple_of({2, 3, 4, 5, 6})},
        // A number times a tuple is each byte scaled, rounded, and capped.
        {Op::Multiply, make_integer(2), tuple_of({1, 2, 3}), tuple_of({2, 4, 6})},
        {Op::Multiply, make_decimal(1.5), tuple_of({1, 2, 3}), tuple_of({2, 3, 5})},
        {Op::Multiply, make_integer(100), tuple_of({1, 2, 3}), tuple_of({100, 200, 255})},
    });
    // Of the mixtures with a number on the left, only multiply is accepted. Tuples and money never
    // mix.
    check_errors({
        {Op::Add, make_integer(2), tuple_of({1, 2, 3}), "cannot-use", "add", "tuple!"},
        {Op::Divide, make_decimal(2), tuple_of({1, 2, 3}), "cannot-use", "divide", "tuple!"},
        {Op::Add, tuple_of({1, 2, 3}), dollars(1), "cannot-use", "add", "tuple!"},
    });
}

// ---- Chars --------------------------------------------------------------------------------

TEST(Arithmetic, CharWithInteger) {
    // The integer is added modulo 256: 'a' (97) + 257 is 354, which wraps to 98, 'b'. 'a' - 98 is
    // -1, which wraps to 255.
    check_results({
        {Op::Add, make_char('a'), make_integer(1), make_char('b')},
        {Op::Add, make_char('a'), make_integer(257), make_char('b')},
        {Op::Add, make_char(255), make_integer(1), make_char(0)},
        {Op::Subtract, make_char('a'), make_integer(98), make_char(255)},
    });
    // Only a char on the left, only add and subtract, and only with an integer are accepted. The
    // error names char! even when the integer is the odd operand.
    check_errors({
        {Op::Multiply, make_char('a'), make_integer(2), "cannot-use", "multiply", "char!"},
        {Op::Add, make_char('a'), make_char('b'), "cannot-use", "add", "char!"},
        {Op::Add, make_char('a'), make_decimal(1), "cannot-use", "add", "char!"},
        {Op::Add, make_integer(1), make_char('a'), "cannot-use", "add", "char!"},
    });
}

// ---- Dates --------------------------------------------------------------------------------

TEST(Arithmetic, DatesWithDaysAndDates) {
    // Adding whole days must move only the day number. next_evening is the same cell with day + 1,
    // so its time of day and zone 330 must come through untouched.
    Value evening = date_at(2000, 1, 1, 23 * 3600, 330);
    Value next_evening = evening;
    next_evening.day += 1;
    // Day arithmetic follows the civil calendar. 2000 is a leap year, so March 1 minus one day is
    // February 29 and February spans 29 days. 1900 is not a leap year, so March 1 and February 28
    // are 1 apart.
    check_results({
        {Op::Add, date_of(2000, 1, 1), make_integer(31), date_of(2000, 2, 1)},
        {Op::Add, make_integer(31), date_of(2000, 1, 1), date_of(2000, 2, 1)},
        {Op::Subtract, date_of(2000, 3, 1), make_integer(1), date_of(2000, 2, 29)},
        {Op::Add, evening, make_integer(1), next_evening},
        {Op::Subtract, date_of(2000, 3, 1), date_of(2000, 2, 1), make_integer(29)},
        {Op::Subtract, date_of(1900, 3, 1), date_of(1900, 2, 28), make_integer(1)},
        // Time of day and zone do not enter a date difference.
        {Op::Subtract, date_at(2000, 1, 2, 3600, 60), date_at(2000, 1, 1, 7200, -60),
         make_integer(1)},
    });
    // The error names a different operand in different cases: the date when a date is on the right
    // or both are dates, otherwise the right operand's type.
    check_errors({
        {Op::Subtract, make_integer(1), date_of(2000, 1, 1), "cannot-use", "subtract", "date!"},
        {Op::Add, date_of(2000, 1, 1), date_of(2000, 1, 1), "cannot-use", "add", "date!"},
        {Op::Multiply, date_of(2000, 1, 1), make_integer(2), "cannot-use", "multiply",
         "integer!"},
        {Op::Add, date_of(2000, 1, 1), make_decimal(1), "cannot-use", "add", "decimal!"},
        {Op::Add, make_decimal(1), date_of(2000, 1, 1), "cannot-use", "add", "date!"},
    });
}

TEST(Arithmetic, DatePlusTimeCrossesMidnightBothWays) {
    // Date seconds plus time seconds carry into whole days in both directions. For the fifth case,
    // 3600 - 176401 = -172801 seconds, which is three days back (-259200) plus 86399. That gives
    // December 29 at 86399.
    check_results({
        {Op::Add, date_at(2000, 1, 1, 23 * 3600, 60), hms(2, 0, 0),
         date_at(2000, 1, 2, 3600, 60)},
        {Op::Subtract, date_at(2000, 1, 1, 3600, 60), hms(2, 0, 0),
         date_at(1999, 12, 31, 23 * 3600, 60)},
        {Op::Add, date_at(2000, 2, 28, 0), hms(48, 0, 0), date_at(2000, 3, 1, 0)},
        {Op::Subtract, date_at(2000, 1, 1, 3600), hms(25, 0, 0), date_at(1999, 12, 31, 0)},
        {Op::Subtract, date_at(2000, 1, 1, 3600), hms(49, 0, 1),
         date_at(1999, 12, 29, 86399)},
        // The time's nanoseconds are ignored.
        {Op::Add, date_at(2000, 1, 1, 100), hms(0, 0, 0, 999999999), date_at(2000, 1, 1, 100)},
    });
    // A date built without a time of day refuses time arithmetic entirely, and a time may not be
    // on the left of a date.
    check_errors({
        {Op::Add, date_of(2000, 1, 1), hms(1, 0, 0), "cannot-use", "add", "date!"},
        {Op::Subtract, date_of(2000, 1, 1), hms(1, 0, 0), "cannot-use", "add", "date!"},
        {Op::Multiply, date_at(2000, 1, 1, 0), hms(1, 0, 0), "cannot-use", "multiply", "time!"},
        {Op::Add, hms(1, 0, 0), date_at(2000, 1, 1, 0), "cannot-use", "add", "date!"},
    });
}

// ---- Times --------------------------------------------------------------------------------

TEST(Arithmetic, Times) {
    // A decimal number of seconds is rounded before it is added: 1.6 gives 2, 0.4 gives 0 and -0.5
    // gives -1. Time divided by time is an integer count, truncated: 1 s / 0.3 s gives 3.
    check_results({
        {Op::Add, hms(1, 0, 0), make_decimal(1.6), hms(1, 0, 2)},
        {Op::Subtract, hms(1, 0, 0), make_decimal(0.4), hms(1, 0, 0)},
        {Op::Add, hms(0, 0, 1, 5), make_integer(2), hms(0, 0, 3, 5)},
        {Op::Divide, hms(1, 0, 0), hms(0, 30, 0), make_integer(2)},
        {Op::Divide, hms(0, 0, 1), hms(0, 0, 0, 300000000), make_integer(3)},
        // No carry between seconds and nanoseconds.
        {Op::Add, make_time(0, 600000000), make_time(0, 600000000), make_time(0, 1200000000)},
        {Op::Subtract, make_time(1, 0), make_time(0, 500000000), make_time(1, -500000000)},
        {Op::Multiply, hms(1, 0, 0), make_decimal(1.5), hms(1, 30, 0)},
        {Op::Multiply, make_time(1, 500000000), make_integer(3), make_time(4, 500000000)},
        {Op::Multiply, make_time(0, 1), make_decimal(0.5), make_time(0, 1)},
        {Op::Multiply, make_time(0, -1), make_decimal(0.5), make_time(0, -1)},
        {Op::Divide, make_time(1, 0), make_integer(3), make_time(0, 333333333)},
        {Op::Divide, make_time(-1, 0), make_integer(3), make_time(0, -333333334)},
        {Op::Divide, make_time(-7, 0), make_integer(2), make_time(-3, -500000000)},
        {Op::Multiply, make_integer(2), hms(1, 0, 0), hms(2, 0, 0)},
        {Op::Add, make_integer(2), hms(1, 0, 0), hms(1, 0, 2)},
        {Op::Add, make_decimal(-0.5), hms(1, 0, 0), hms(0, 59, 59)},
    });
    // Times accept no remainder or power, no time-by-time multiply, and no integer subtracting or
    // dividing a time.
    check_errors({
        {Op::Multiply, hms(1, 0, 0), hms(1, 0, 0), "cannot-use", "multiply", "time!"},
        {Op::Remainder, hms(1, 0, 0), hms(1, 0, 0), "cannot-use", "remainder", "time!"},
        {Op::Remainder, hms(1, 0, 0), make_integer(2), "cannot-use", "remainder", "integer!"},
        {Op::Power, hms(1, 0, 0), make_decimal(2), "cannot-use", "power", "decimal!"},
        {Op::Subtract, make_integer(2), hms(1, 0, 0), "cannot-use", "subtract", "time!"},
        {Op::Divide, make_integer(2), hms(1, 0, 0), "cannot-use", "divide", "time!"},
    });
}

// ---- Money --------------------------------------------------------------------------------

TEST(Arithmetic, Money) {
    // An integer counts whole units: 1 means 10000. Money divided by money is a plain decimal.
    // Decimals are scaled to ten-thousandths and rounded half away from zero, so 0.00005 becomes
    // one unit and money(-1) × 0.5 stays -1.
    check_results({
        {Op::Add, dollars(1), make_integer(1), dollars(2)},
        {Op::Add, dollars(1), dollars(0.25), dollars(1.25)},
        {Op::Subtract, dollars(1), dollars(3), dollars(-2)},
        {Op::Divide, dollars(10), dollars(4), make_decimal(2.5)},
        {Op::Add, dollars(1), make_decimal(0.00005), make_money(10001)},
        {Op::Subtract, dollars(1), make_decimal(0.00005), make_money(9999)},
        {Op::Multiply, dollars(1), make_decimal(1.5), dollars(1.5)},
        {Op::Multiply, make_money(1), make_decimal(0.5), make_money(1)},
        {Op::Multiply, make_money(-1), make_decimal(0.5), make_money(-1)},
        {Op::Divide, dollars(10), make_integer(3), make_money(33333)},
        {Op::Divide, dollars(20), make_integer(3), make_money(66667)},
        {Op::Add, make_integer(1), dollars(1), dollars(2)},
        {Op::Subtract, make_integer(1), dollars(0.25), dollars(0.75)},
        {Op::Multiply, make_integer(3), dollars(1.5), dollars(4.5)},
        {Op::Add, make_money(MAX), make_money(1), make_money(MIN)},
    });
    // Money accepts no money-by-money multiply, no remainder or power, and no number divided by
    // money.
    check_errors({
        {Op::Multiply, dollars(10), dollars(2), "cannot-use", "multiply", "money!"},
        {Op::Remainder, dollars(10), dollars(2), "cannot-use", "remainder", "money!"},
        {Op::Remainder, dollars(10), make_integer(2), "cannot-use", "remainder", "integer!"},
        {Op::Power, dollars(10), make_decimal(2), "cannot-use", "power", "decimal!"},
        {Op::Divide, make_integer(1), dollars(1), "cannot-use", "divide", "money!"},
        {Op::Add, dollars(1), hms(1, 0, 0), "cannot-use", "add", "time!"},
    });
}

TEST(Arithmetic, UndefinedMixturesNameTheOffendingDatatype) {
    // The error names whichever operand has no arithmetic, on either side.
    Value text = make_string("abc");
    check_errors({
        {Op::Add, text, make_integer(1), "cannot-use", "add", "string!"},
        {Op::Add, make_integer(1), text, "cannot-use", "add", "string!"},
        {Op::Subtract, make_none(), make_integer(1), "cannot-use", "subtract", "none!"},
        {Op::Multiply, make_decimal(1.5), make_none(), "cannot-use", "multiply", "none!"},
        {Op::Power, make_logic(true), make_logic(true), "cannot-use", "power", "logic!"},
        {Op::Divide, make_block(), make_integer(1), "cannot-use", "divide", "block!"},
    });
}

// ---- Natives of one value -----------------------------------------------------------------

Value call(NativeHandler handler, std::vector<Value> args) {
    Value result = make_unset();
    handler(result, args.data(), static_cast<int>(args.size()));
    return result;
}

// The two-argument natives give the same cells as arithmetic_op for the same operands, including
// the decimal from an inexact division and from power.
TEST(MathNatives, EngineNativesTakeTheirTwoSlots) {
    EXPECT_TRUE(same_cell(call(native_add, {make_integer(1), make_integer(2)}), make_integer(3)));
    EXPECT_TRUE(same_cell(call(native_subtract, {make_integer(1), make_integer(2)}),
                          make_integer(-1)));
    EXPECT_TRUE(same_cell(call(native_multiply, {make_integer(4), make_decimal(0.5)}),
                          make_decimal(2)));
    EXPECT_TRUE(
        same_cell(call(native_divide, {make_integer(7), make_integer(2)}), make_decimal(3.5)));
    EXPECT_TRUE(
        same_cell(call(native_remainder, {make_integer(7), make_integer(4)}), make_integer(3)));
    EXPECT_TRUE(
        same_cell(call(native_power, {make_integer(2), make_integer(10)}), make_decimal(1024)));
}

TEST(MathNatives, NegateAndAbsolute) {
    Value text = make_string("a");
    struct Case {
        NativeHandler handler;
        Value in;
        Value out;
    };
    // Negate wraps MIN to itself and flips both time fields. Strings and tuples come back
    // unchanged without an error. Absolute changes only integers and decimals; money, pairs and
    // times pass through as given.
    std::vector<Case> cases = {
        {native_negate, make_integer(5), make_integer(-5)},
        {native_negate, make_integer(MIN), make_integer(MIN)},
        {native_negate, make_decimal(1.5), make_decimal(-1.5)},
        {native_negate, make_pair(1, -2), make_pair(-1, 2)},
        {native_negate, make_time(3600, 500000000), make_time(-3600, -500000000)},
        {native_negate, dollars(1), dollars(-1)},
        {native_negate, text, text},
        {native_negate, tuple_of({1, 2, 3}), tuple_of({1, 2, 3})},
        {native_absolute, make_integer(-5), make_integer(5)},
        {native_absolute, make_integer(MIN), make_integer(MIN)},
        {native_absolute, make_decimal(-1.5), make_decimal(1.5)},
        {native_absolute, dollars(-1), dollars(-1)},
        {native_absolute, make_pair(-1, -1), make_pair(-1, -1)},
        {native_absolute, make_time(-5, 0), make_time(-5, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.in));
        EXPECT_TRUE(same_cell(call(c.handler, {c.in}), c.out));
    }
}

TEST(MathNatives, FloatingFunctionsInDegrees) {
    // Each call must return a decimal. Angles are in degrees for the trigonometric functions and
    // their inverses. Out-of-domain inputs give NaN or -infinity rather than an error.
    auto of = [](NativeHandler h, Value v) {
        Value r = call(h, {v});
        EXPECT_EQ(r.type, TypeCode::Decimal);
        return r.decimal;
    };
    EXPECT_EQ(of(native_square_root, make_integer(16)), 4.0);
    EXPECT_TRUE(std::isnan(of(native_square_root, make_integer(-1))));
    EXPECT_EQ(of(native_exp, make_integer(0)), 1.0);
    EXPECT_EQ(of(native_log_e, make_integer(1)), 0.0);
    EXPECT_TRUE(std::isnan(of(native_log_e, make_integer(-1))));
    EXPECT_EQ(of(native_log_10, make_integer(1000)), 3.0);
    EXPECT_EQ(of(native_log_2, make_integer(8)), 3.0);
    EXPECT_EQ(of(native_log_2, make_integer(1024)), 10.0);
    EXPECT_EQ(of(native_log_2, make_integer(0)), -INFINITY);
    EXPECT_NEAR(of(native_sine, make_integer(30)), 0.5, 1e-15);
    EXPECT_NEAR(of(native_cosine, make_integer(60)), 0.5, 1e-15);
    EXPECT_NEAR(of(native_tangent, make_integer(45)), 1.0, 1e-15);
    EXPECT_NEAR(of(native_arcsine, make_decimal(0.5)), 30.0, 1e-13);
    EXPECT_NEAR(of(native_arccosine, make_decimal(0.5)), 60.0, 1e-13);
    EXPECT_EQ(of(native_arctangent, make_integer(1)), 45.0);

    // A non-number raises expect-arg with the native's name and the parameter name.
    // error_state.expected_types is read after raised_by returns, so the test relies on it still
    // holding the last raise.
    auto raised = raised_by([] { call(native_sine, {make_string("x")}); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->id, "expect-arg");
    EXPECT_EQ(raised->arg1, "sine");
    EXPECT_EQ(raised->arg2, "value");
    EXPECT_STREQ(error_state.expected_types, "integer! decimal!");
    EXPECT_TRUE(raised_by([] { call(native_log_2, {dollars(1)}); }).has_value());
}

TEST(MathNatives, Predicates) {
    struct Case {
        NativeHandler handler;
        Value in;
        bool out;
    };
    // Even and odd hold only for integers (MIN is even), so decimal 2 is not even. zero?,
    // positive? and negative? accept integers and decimals, with -0.0 counting as zero. Money,
    // times and none always give false.
    std::vector<Case> cases = {
        {native_even_q, make_integer(2), true},    {native_even_q, make_integer(-3), false},
        {native_even_q, make_decimal(2), false},   {native_odd_q, make_integer(-3), true},
        {native_odd_q, make_integer(MIN), false},  {native_odd_q, make_decimal(3), false},
        {native_zero_q, make_integer(0), true},    {native_zero_q, make_decimal(-0.0), true},
        {native_zero_q, dollars(0), false},        {native_zero_q, make_time(0, 0), false},
        {native_zero_q, make_none(), false},       {native_positive_q, make_integer(1), true},
        {native_positive_q, make_decimal(0.5), true}, {native_positive_q, make_integer(0), false},
        {native_positive_q, dollars(1), false},    {native_negative_q, make_integer(-1), true},
        {native_negative_q, make_decimal(-0.5), true}, {native_negative_q, make_integer(0), false},
        {native_negative_q, make_time(-1, 0), false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_TRUE(same_cell(call(cases[i].handler, {cases[i].in}), make_logic(cases[i].out)));
    }
}

TEST(MathNatives, LogicUsesTruth) {
    // Only none, unset and false are false; integer 0 is true. not always returns a logic, and
    // and, or and xor combine truth values the same way.
    Value t = make_logic(true), f = make_logic(false), n = make_none(), u = make_unset();
    Value zero = make_integer(0);
    EXPECT_TRUE(call(native_not, {n}).logic);
    EXPECT_TRUE(call(native_not, {u}).logic);
    EXPECT_TRUE(call(native_not, {f}).logic);
    EXPECT_FALSE(call(native_not, {zero}).logic);
    EXPECT_EQ(call(native_not, {zero}).type, TypeCode::Logic);
    EXPECT_TRUE(call(native_and, {t, zero}).logic);
    EXPECT_FALSE(call(native_and, {t, n}).logic);
    EXPECT_FALSE(call(native_or, {f, n}).logic);
    EXPECT_TRUE(call(native_or, {n, zero}).logic);
    EXPECT_FALSE(call(native_xor, {t, zero}).logic);
    EXPECT_TRUE(call(native_xor, {t, u}).logic);
}

TEST(MathNatives, Shift) {
    struct Case {
        Value value;
        Value bits;
        Value out;
    };
    // A positive count shifts left and a negative count shifts right arithmetically, so -16 by -2
    // gives -4. The count is taken modulo 64, so 3 shifted by 65 shifts by 1 to give 6. A decimal
    // value or a decimal count leaves the value unchanged.
    std::vector<Case> cases = {
        {make_integer(1), make_integer(3), make_integer(8)},
        {make_integer(-16), make_integer(-2), make_integer(-4)},
        {make_integer(-1), make_integer(-70), make_integer(-1)},
        {make_integer(MIN), make_integer(-63), make_integer(-1)},
        {make_integer(1), make_integer(63), make_integer(MIN)},
        {make_integer(1), make_integer(64), make_integer(1)},
        {make_integer(3), make_integer(65), make_integer(6)},
        // Counts come from the low 32 bits: 2^32 + 2 shifts left by 2; -(2^32) + 2 is
        // negative, its low word negated is 2^32 - 2, and that mod 64 is 62.
        {make_integer(1), make_integer((int64_t{1} << 32) + 2), make_integer(4)},
        {make_integer(int64_t{1} << 62), make_integer(-(int64_t{1} << 32) + 2), make_integer(1)},
        {make_decimal(1.5), make_integer(2), make_decimal(1.5)},
        {make_integer(1), make_decimal(2), make_integer(1)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_TRUE(same_cell(call(native_shift, {cases[i].value, cases[i].bits}), cases[i].out));
    }
}

// ---- round --------------------------------------------------------------------------------

enum RoundFlag { EVEN = 1, DOWN = 2, HALF_DOWN = 4, FLOOR = 8, CEILING = 16, HALF_CEILING = 32 };

// Builds the full argument list: the value, six refinement slots for bits 1 through 32 (true when
// set, none otherwise), then the scale refinement's flag and its value. That is nine arguments in
// all.
Value round_call(Value n, int flags, std::optional<Value> scale = std::nullopt) {
    std::vector<Value> args = {n};
    for (int bit = 1; bit <= HALF_CEILING; bit <<= 1)
        args.push_back((flags & bit) ? make_logic(true) : make_none());
    args.push_back(scale ? make_logic(true) : make_none());
    args.push_back(scale ? *scale : make_none());
    return call(native_round, args);
}

TEST(MathNatives, RoundRefinements) {
    struct Case {
        Value n;
        int flags;
        std::optional<Value> scale;
        Value out;
    };
    // With no refinement, ties round away from zero. A decimal rounded without a scale becomes an
    // integer. /even sends ties to the even neighbour, /half-down sends them toward zero, /down
    // truncates, and /floor and /ceiling go to the lower or higher integer.
    std::vector<Case> cases = {
        {make_decimal(2.5), 0, {}, make_integer(3)},
        {make_decimal(-2.5), 0, {}, make_integer(-3)},
        {make_decimal(2.4), 0, {}, make_integer(2)},
        {make_decimal(-2.6), 0, {}, make_integer(-3)},
        {make_decimal(2.5), EVEN, {}, make_integer(2)},
        {make_decimal(3.5), EVEN, {}, make_integer(4)},
        {make_decimal(-2.5), EVEN, {}, make_integer(-2)},
        {make_decimal(2.5), HALF_DOWN, {}, make_integer(2)},
        {make_decimal(-2.5), HALF_DOWN, {}, make_integer(-2)},
        {make_decimal(2.6), HALF_DOWN, {}, make_integer(3)},
        {make_decimal(-2.7), DOWN, {}, make_integer(-2)},
        {make_decimal(2.7), DOWN, {}, make_integer(2)},
        {make_decimal(-2.5), FLOOR, {}, make_integer(-3)},
        {make_decimal(-2.5), CEILING, {}, make_integer(-2)},
        {make_decimal(2.1), CEILING, {}, make_integer(3)},
        {make_decimal(2.5), HALF_CEILING, {}, make_integer(3)},
        {make_decimal(-2.5), HALF_CEILING, {}, make_integer(-3)},
        // Precedence: /down, /floor, /ceiling, then the tie rules with /even first.
        {make_decimal(-2.5), DOWN | FLOOR, {}, make_integer(-2)},
        {make_decimal(2.5), FLOOR | CEILING, {}, make_integer(2)},
        {make_decimal(3.5), EVEN | HALF_DOWN, {}, make_integer(4)},
        // Scales.
        {make_decimal(2.567), 0, make_decimal(0.01), make_decimal(2.57)},
        {make_integer(1234), 0, make_integer(100), make_integer(1200)},
        {make_integer(1250), 0, make_integer(100), make_integer(1300)},
        {make_integer(1250), EVEN, make_integer(100), make_integer(1200)},
        {make_integer(7), 0, make_integer(0), make_integer(7)},
        {make_decimal(2.5), 0, make_string("x"), make_integer(3)},
        {make_decimal(2.567), 0, dollars(0.01), make_decimal(2.57)},
        {make_decimal(95), 0, make_time(60, 0), make_decimal(120)},
        {dollars(2.567), 0, dollars(0.01), dollars(2.57)},
        {dollars(2.5), 0, {}, dollars(3)},
        {dollars(-2.5), HALF_DOWN, {}, dollars(-2)},
        {make_time(3600, 600000000), 0, {}, make_time(3601, 0)},
        {make_time(89, 0), 0, make_time(60, 0), make_time(60, 0)},
        {make_time(1, 260000000), 0, make_decimal(0.5), make_time(1, 500000000)},
        // Integers stay exact beyond the 53 bits of a double.
        {make_integer(9007199254740993), 0, {}, make_integer(9007199254740993)},
        {make_integer(MAX), 0, {}, make_integer(MAX)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + describe(cases[i].n));
        const Case& c = cases[i];
        EXPECT_TRUE(same_cell(round_call(c.n, c.flags, c.scale), c.out));
    }
    auto raised = raised_by([] { round_call(make_string("2.5"), 0); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->id, "expect-arg");
    EXPECT_EQ(raised->arg1, "round");
    // The table's shorter layout (just the value) rounds by the default rule.
    EXPECT_TRUE(same_cell(call(native_round, {make_decimal(-0.5)}), make_integer(-1)));
}

// ---- random -------------------------------------------------------------------------------

Value random_of(Value v) { return call(native_random, {v}); }
// random/seed is expected to return none.
void seed(Value v) { EXPECT_EQ(call(native_random_seed, {v}).type, TypeCode::None); }

TEST(MathNatives, RandomReachesTheWholeRangeUniformly) {
    // A fixed seed makes the 200000 draws repeatable. Each draw must lie in 1..n and no draw may
    // be out of range.
    seed(make_integer(2026));
    constexpr int64_t n = 100000;
    constexpr int draws = 200000;
    int64_t largest = 0;
    int above_15_bits = 0;
    int buckets[10] = {};
    for (int i = 0; i < draws; ++i) {
        Value r = random_of(make_integer(n));
        ASSERT_EQ(r.type, TypeCode::Integer);
        ASSERT_GE(r.integer, 1);
        ASSERT_LE(r.integer, n);
        largest = std::max(largest, r.integer);
        // 32768 is 2^15. A generator limited to 15 bits would never exceed it, and the expected
        // share is (100000 - 32768) / 100000.
        if (r.integer > 32768) ++above_15_bits;
        // (r - 1) * 10 / n maps 1..100000 into buckets 0..9 of 10000 values each. Each bucket must
        // hold 20000 draws within 5%, that is within 1000.
        ++buckets[(r.integer - 1) * 10 / n];
    }
    EXPECT_GT(largest, 99900);
    // 67.2% of 1..100000 lies above 32768.
    EXPECT_NEAR(above_15_bits / double(draws), 0.67232, 0.01);
    for (int count : buckets) EXPECT_NEAR(count, draws / 10, draws / 10 * 0.05);
}

TEST(MathNatives, RandomLargeBoundsAndFixedCases) {
    seed(make_integer(7));
    bool above_half = false;
    // For a uniform draw, all 64 values landing in the lower half would happen with chance 2^-64.
    // Seeing one above MAX / 2 shows the high bits are reached.
    for (int i = 0; i < 64; ++i) {
        Value r = random_of(make_integer(MAX));
        ASSERT_GE(r.integer, 1);
        if (r.integer > MAX / 2) above_half = true;
    }
    EXPECT_TRUE(above_half);
    // A bound of zero or below gives 0 and a bound of 1 always gives 1. Non-integers such as
    // decimals and strings come back unchanged.
    EXPECT_TRUE(same_cell(random_of(make_integer(0)), make_integer(0)));
    EXPECT_TRUE(same_cell(random_of(make_integer(-5)), make_integer(0)));
    EXPECT_TRUE(same_cell(random_of(make_integer(MIN)), make_integer(0)));
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(same_cell(random_of(make_integer(1)), make_integer(1)));
    EXPECT_TRUE(same_cell(random_of(make_decimal(1.5)), make_decimal(1.5)));
    Value text = make_string("abc");
    EXPECT_TRUE(same_cell(random_of(text), text));
}

TEST(MathNatives, RandomRepeatsAfterTheSameSeed) {
    auto draws = [] {
        std::vector<int64_t> out;
        for (int i = 0; i < 16; ++i) out.push_back(random_of(make_integer(1000000000)).integer);
        return out;
    };
    // The same seed replays the same 16 draws and a different seed changes them. A decimal seed is
    // also repeatable.
    seed(make_integer(42));
    auto first = draws();
    seed(make_integer(42));
    EXPECT_EQ(draws(), first);
    seed(make_integer(43));
    EXPECT_NE(draws(), first);
    // Only the low 32 bits of the payload seed the generator.
    seed(make_integer(42 + (int64_t{1} << 32)));
    EXPECT_EQ(draws(), first);
    seed(make_decimal(0.1));
    auto from_decimal = draws();
    seed(make_decimal(0.1));
    EXPECT_EQ(draws(), from_decimal);
}

TEST(MathNatives, RandomPairDrawsYFirstAndTuplesPerByte) {
    seed(make_integer(5));
    // A pair draws y before x. Reseeding and drawing 7000 then 1000 must rebuild the same pair,
    // and non-positive components give 0.
    Value pair = random_of(make_pair(1000, 7000));
    seed(make_integer(5));
    int64_t y = random_of(make_integer(7000)).integer;
    int64_t x = random_of(make_integer(1000)).integer;
    EXPECT_TRUE(same_cell(pair, make_pair(x, y)));
    EXPECT_TRUE(same_cell(random_of(make_pair(-3, 0)), make_pair(0, 0)));

    Value colour = tuple_of({0, 10, 255});
    bool byte_reached_top = false;
    // Each byte draws from 0 up to one less than its value, unlike integers, which draw from 1..n.
    // A 0 byte stays 0. With 10 outcomes over 500 draws, 9 turning up is all but certain.
    for (int i = 0; i < 500; ++i) {
        Value r = random_of(colour);
        ASSERT_EQ(r.tuple_count, 3);
        EXPECT_EQ(r.tuple[0], 0);
        EXPECT_LT(r.tuple[1], 10);
        EXPECT_LT(r.tuple[2], 255);
        EXPECT_EQ(r.tuple[3], 255);  // beyond the length: kept as stored
        if (r.tuple[1] == 9) byte_reached_top = true;
    }
    EXPECT_TRUE(byte_reached_top);
}

}  // namespace
