// The arithmetic engine's general path: one function per pair of operand datatypes.
//
// Integer, pair, money and time counts wrap in 64 bits rather than fail; floating work is
// done in extended precision (long double) and rounded to a double once, when stored, so
// that every 64-bit integer takes part exactly. Mixtures the engine does not define raise
// cannot-use with the operation's name and the datatype that made the mixture undefined.
#include "natives/arithmetic.h"

#include <cmath>

#include "eval/error.h"

namespace {

using Float = long double;

// Only time_total_nanoseconds uses this factor, and its product wraps in 64 bits, so a time of
// more than about 9.2 billion seconds gives a wrapped total.
constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
// date_with_time uses this to carry seconds past midnight into the day number.
constexpr int64_t SECONDS_PER_DAY = 86400;
// A number added to or subtracted from money is scaled by this before rounding, so 1.5 becomes
// 15000 counts.
constexpr Float MONEY_UNIT = 10000;  // money counts ten-thousandths

// The sum is taken in unsigned arithmetic, where overflow is defined to wrap, and is then cast
// back; INT64_MAX plus 1 gives INT64_MIN instead of undefined signed overflow.
int64_t wrap_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
// Unsigned subtraction wraps the same way; wrap_subtract(0, x) is how this file negates, so that
// negating INT64_MIN gives INT64_MIN.
int64_t wrap_subtract(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
// Unsigned multiplication keeps the low 64 bits of the product, which is the wrapped
// two's-complement result.
int64_t wrap_multiply(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// Truncating division where the minimum integer divided by -1 wraps to itself.
int64_t wrap_divide(int64_t a, int64_t b) {
    // The -1 case is a negation, which avoids evaluating INT64_MIN / -1. Callers must rule out a
    // zero divisor first, since this does not check it.
    return b == -1 ? wrap_subtract(0, a) : a / b;
}

// Only integer! and decimal! count as numbers; money!, time! and pair! do not.
bool is_number(TypeCode t) { return t == TypeCode::Integer || t == TypeCode::Decimal; }

// Any type other than integer! is read as a decimal, so callers must pass only integer! or
// decimal!.
Float number_as_float(const Value& v) {
    return v.type == TypeCode::Integer ? static_cast<Float>(v.integer)
                                       : static_cast<Float>(v.decimal);
}

// Floating results are rounded to a double here and nowhere else.
Value make_decimal_from(Float x) { return make_decimal(static_cast<double>(x)); }

// The datatype named is the left operand's, unless the left is one of the datatypes whose
// mixtures the engine defines case by case; then the right operand made the mixture fail.
[[noreturn]] void raise_cannot_use(ArithmeticOp op, const Value& left, const Value& right) {
    TypeCode t = left.type;
    // Integer, decimal, time, date and money on the left have their mixtures chosen case by case,
    // so for them the right operand is named: integer plus string names string!, while a block
    // plus an integer names block!.
    bool name_right = t == TypeCode::Integer || t == TypeCode::Decimal || t == TypeCode::Time ||
                      t == TypeCode::Date || t == TypeCode::Money;
    raise_error("cannot-use", arithmetic_op_name(op),
                datatype_name(name_right ? right.type : left.type));
}

[[noreturn]] void raise_divide_by_zero() { raise_error("divide-by-zero"); }

// ---- integer! and decimal! ----------------------------------------------------------------

Value integer_with_integer(ArithmeticOp op, const Value& left, const Value& right) {
    // Add, subtract and multiply wrap; division, remainder and power are handled one by one below.
    int64_t a = left.integer, b = right.integer;
    switch (op) {
        case ArithmeticOp::Add: return make_integer(wrap_add(a, b));
        case ArithmeticOp::Subtract: return make_integer(wrap_subtract(a, b));
        case ArithmeticOp::Multiply: return make_integer(wrap_multiply(a, b));
        case ArithmeticOp::Divide:
            if (b == 0) raise_divide_by_zero();
            // An exact quotient stays an integer, so 6 / 3 gives 2, but 7 / 2 gives the decimal
            // 3.5. Testing b == -1 first means INT64_MIN % -1 is never evaluated.
            if (b == -1 || a % b == 0) return make_integer(wrap_divide(a, b));
            return make_decimal_from(static_cast<Float>(a) / static_cast<Float>(b));
        case ArithmeticOp::Remainder:
            if (b == 0) raise_divide_by_zero();
            // C++ truncating remainder takes the dividend's sign, so -7 remainder 2 gives -1. A
            // divisor of -1 gives 0 without computing the remainder.
            return make_integer(b == -1 ? 0 : a % b);
        case ArithmeticOp::Power:
            // Power always yields a decimal, even for whole exponents: 2 power 3 gives 8.0.
            return make_decimal_from(std::pow(static_cast<Float>(a), static_cast<Float>(b)));
    }
    // Reached only when op is outside the six operations.
    raise_cannot_use(op, left, right);
}

// Two numbers, at least one of them decimal!.
Value number_with_number(ArithmeticOp op, const Value& left, const Value& right) {
    // Remainder has no zero check; std::fmod with a zero divisor yields NaN, which is stored as a
    // decimal.
    Float a = number_as_float(left), b = number_as_float(right);
    switch (op) {
        case ArithmeticOp::Add: return make_decimal_from(a + b);
        case ArithmeticOp::Subtract: return make_decimal_from(a - b);
        case ArithmeticOp::Multiply: return make_decimal_from(a * b);
        case ArithmeticOp::Divide:
            if (b == 0) raise_divide_by_zero();
            return make_decimal_from(a / b);
        case ArithmeticOp::Remainder: return make_decimal_from(std::fmod(a, b));
        case ArithmeticOp::Power: return make_decimal_from(std::pow(a, b));
    }
    raise_cannot_use(op, left, right);
}

// ---- pair! --------------------------------------------------------------------------------

Value pair_with_pair(ArithmeticOp op, const Value& left, const Value& right) {
    // Each operation works on the two components separately. Remainder and power raise cannot-use.
    const PairPayload& a = left.pair;
    const PairPayload& b = right.pair;
    switch (op) {
        case ArithmeticOp::Add: return make_pair(wrap_add(a.x, b.x), wrap_add(a.y, b.y));
        case ArithmeticOp::Subtract:
            return make_pair(wrap_subtract(a.x, b.x), wrap_subtract(a.y, b.y));
        case ArithmeticOp::Multiply:
            return make_pair(wrap_multiply(a.x, b.x), wrap_multiply(a.y, b.y));
        case ArithmeticOp::Divide:
            // Either zero component raises, before wrap_divide truncates each quotient: 7x9 / 2x2
            // gives 3x4.
            if (b.x == 0 || b.y == 0) raise_divide_by_zero();
            return make_pair(wrap_divide(a.x, b.x), wrap_divide(a.y, b.y));
        default: raise_cannot_use(op, left, right);
    }
}

Value pair_with_number(ArithmeticOp op, const Value& left, const Value& right) {
    const PairPayload& p = left.pair;
    Float n = number_as_float(right);
    switch (op) {
        case ArithmeticOp::Add: {
            // The number is rounded to the nearest whole, with ties away from zero, and added to
            // both components: 10x20 + 1.5 gives 12x22.
            int64_t k = round_to_integer(n);
            return make_pair(wrap_add(p.x, k), wrap_add(p.y, k));
        }
        case ArithmeticOp::Subtract: {
            int64_t k = round_to_integer(n);
            return make_pair(wrap_subtract(p.x, k), wrap_subtract(p.y, k));
        }
        case ArithmeticOp::Multiply:
            // Scaling is done in floating point and truncated toward zero: 3x5 * 1.5 gives 4x7.
            return make_pair(truncate_to_integer(p.x * n), truncate_to_integer(p.y * n));
        case ArithmeticOp::Divide:
            if (n == 0) raise_divide_by_zero();
            return make_pair(truncate_to_integer(p.x / n), truncate_to_integer(p.y / n));
        default: raise_cannot_use(op, left, right);
    }
}

// Only add and multiply are defined with the number on the left; 1 - 2x3 raises cannot-use naming
// pair!.
Value number_with_pair(ArithmeticOp op, const Value& left, const Value& right) {
    Float n = number_as_float(left);
    const PairPayload& p = right.pair;
    switch (op) {
        case ArithmeticOp::Add: {
            int64_t k = round_to_integer(n);
            return make_pair(wrap_add(k, p.x), wrap_add(k, p.y));
        }
        case ArithmeticOp::Multiply:
            return make_pair(truncate_to_integer(n * p.x), truncate_to_integer(n * p.y));
        default: raise_cannot_use(op, left, right);
    }
}

// ---- tuple! -------------------------------------------------------------------------------

int64_t clamp_byte(int64_t x) { return x < 0 ? 0 : x > 255 ? 255 : x; }

// A tuple of `length` components, zero beyond them, with the 255 that a tuple shorter than
// four components keeps in its fourth byte.
Value make_tuple_of_length(int length) {
    Value v = make_of_type(TypeCode::Tuple);
    v.tuple_count = static_cast<uint8_t>(length);
    return v;
}
// This runs after the component loop. A result of three components therefore ends with 255 in its
// fourth byte, which the loop never wrote.
void finish_short_tuple(Value& v) {
    if (v.tuple_count < 4) v.tuple[3] = 255;
}

// No more than ten component bytes are ever read, whatever the stored count says.
int tuple_length(const Value& v) { return v.tuple_count > 10 ? 10 : v.tuple_count; }

// Component by component over the longer length, reading the stored bytes of both.
Value tuple_with_tuple(ArithmeticOp op, const Value& left, const Value& right) {
    // Each component works on plain bytes. Add and subtract wrap modulo 256 (200 + 100 gives 44, 1
    // - 2 gives 255), multiply caps at 255, division or remainder by a zero component gives 0, and
    // power gives 0.
    int length = tuple_length(left) > tuple_length(right) ? tuple_length(left)
                                                          : tuple_length(right);
    Value v = make_tuple_of_length(length);
    for (int i = 0; i < length; ++i) {
        int a = left.tuple[i], b = right.tuple[i];
        int e = 0;
        switch (op) {
            case ArithmeticOp::Add: e = (a + b) & 0xFF; break;
            case ArithmeticOp::Subtract: e = (a - b) & 0xFF; break;
            case ArithmeticOp::Multiply: e = a * b > 255 ? 255 : a * b; break;
            case ArithmeticOp::Divide: e = b == 0 ? 0 : a / b; break;
            case ArithmeticOp::Remainder: e = b == 0 ? 0 : a % b; break;
            case ArithmeticOp::Power: e = 0; break;
        }
        v.tuple[i] = static_cast<uint8_t>(e);
    }
    finish_short_tuple(v);
    return v;
}

// The number acts as a whole number except in division, which uses a decimal as it is.
Value tuple_with_number(ArithmeticOp op, const Value& left, const Value& right) {
    // A decimal is truncated toward zero for add, subtract, multiply and remainder, so 1.9 acts as
    // 1. The floating divisor keeps the fraction for division.
    int64_t n = right.type == TypeCode::Integer ? right.integer
                                                : truncate_to_integer(right.decimal);
    Float divisor = number_as_float(right);
    int length = tuple_length(left);
    Value v = make_tuple_of_length(length);
    for (int i = 0; i < length; ++i) {
        int64_t e = left.tuple[i];
        int64_t r = e;
        switch (op) {
            // Results clamp to 0..255 rather than wrap: 200 + 100 gives 255, 10 - 20 gives 0, and
            // multiplying by a negative number gives 0.
            case ArithmeticOp::Add: r = clamp_byte(wrap_add(e, n)); break;
            case ArithmeticOp::Subtract: r = clamp_byte(wrap_subtract(e, n)); break;
            case ArithmeticOp::Multiply: r = clamp_byte(wrap_multiply(e, n)); break;
            case ArithmeticOp::Divide: {
                if (divisor == 0) {
                    r = 0;
                    break;
                }
                // For example, 100 / 0.5 gives 200, 100 / 0.3 floors to 333 and is capped at 255,
                // and a negative divisor gives 0.
                Float q = std::floor(e / divisor);  // clamped while still floating
                r = q >= 255 ? 255 : q > 0 ? static_cast<int64_t>(q) : 0;
                break;
            }
            // This uses the truncated number, so a decimal divisor below 1 (0.5 becomes 0) gives 0
            // for every component.
            case ArithmeticOp::Remainder: r = n == 0 ? 0 : e % n; break;
            // Power leaves each component unchanged.
            case ArithmeticOp::Power: r = e; break;
        }
        v.tuple[i] = static_cast<uint8_t>(r);
    }
    finish_short_tuple(v);
    return v;
}

// Only scaling is defined; products are capped at 255 and, below, at 0.
Value number_with_tuple(ArithmeticOp op, const Value& left, const Value& right) {
    if (op != ArithmeticOp::Multiply) raise_cannot_use(op, left, right);
    Float n = number_as_float(left);
    int length = tuple_length(right);
    Value v = make_tuple_of_length(length);
    for (int i = 0; i < length; ++i) {
        Float product = right.tuple[i] * n;
        // NaN and any product of 255 or more are settled before rounding, so very large products
        // never reach round_to_integer. Products are rounded with ties away from zero, so 1.5 *
        // 1.2.3 gives 2.3.5.
        if (!(product < 255)) product = std::isnan(product) ? 0 : 255;
        v.tuple[i] = static_cast<uint8_t>(clamp_byte(round_to_integer(product)));
    }
    finish_short_tuple(v);
    return v;
}

// ---- char! --------------------------------------------------------------------------------

Value char_with_integer(ArithmeticOp op, const Value& left, const Value& right) {
    // Only the integer's low byte is used, and the sum wraps modulo 256: a char of 250 plus 10
    // gives 4, and 257 acts as 1.
    uint8_t n = static_cast<uint8_t>(right.integer);
    switch (op) {
        case ArithmeticOp::Add: return make_char(static_cast<uint8_t>(left.character + n));
        case ArithmeticOp::Subtract: return make_char(static_cast<uint8_t>(left.character - n));
        default: raise_cannot_use(op, left, right);
    }
}

// ---- date! --------------------------------------------------------------------------------

// Moves the day only; time of day, zone and the has-time flag stay as they are.
Value date_plus_days(const Value& date, int64_t days) {
    Value v = date;
    v.day = wrap_add(date.day, days);
    return v;
}

Value date_with_integer(ArithmeticOp op, const Value& left, const Value& right) {
    switch (op) {
        case ArithmeticOp::Add: return date_plus_days(left, right.integer);
        case ArithmeticOp::Subtract:
            // The day count is negated through wrap_subtract, so a count of INT64_MIN wraps
            // instead of overflowing.
            return date_plus_days(left, wrap_subtract(0, right.integer));
        default: raise_cannot_use(op, left, right);
    }
}

Value date_with_date(ArithmeticOp op, const Value& left, const Value& right) {
    if (op != ArithmeticOp::Subtract) raise_cannot_use(op, left, right);
    // Only subtraction is defined. The result is the difference of the day numbers, whatever the
    // time of day or zone.
    return make_integer(wrap_subtract(left.day, right.day));
}

// Whole seconds of the time move the time of day, carrying into the day number both ways.
Value date_with_time(ArithmeticOp op, const Value& left, const Value& right) {
    if (op != ArithmeticOp::Add && op != ArithmeticOp::Subtract)
        raise_cannot_use(op, left, right);
    // A date without a time of day has nothing to move; the error names add for both.
    if (!(left.flags & DATE_HAS_TIME)) raise_error("cannot-use", "add", "date!");
    // Only the seconds field of the time is used; its nanoseconds are neither added nor carried.
    int64_t s = op == ArithmeticOp::Add ? wrap_add(left.time.seconds, right.time.seconds)
                                        : wrap_subtract(left.time.seconds, right.time.seconds);
    // For example, 80000 + 10000 seconds gives 90000, which is 1 day and 3600 seconds. 3600 - 7200
    // gives -3600, which the branch below makes 82800 seconds on the day before.
    int64_t days = s / SECONDS_PER_DAY;
    s %= SECONDS_PER_DAY;
    if (s < 0) {  // floor division, so the time of day lands in 0..86399
        s += SECONDS_PER_DAY;
        days -= 1;
    }
    Value v = left;
    v.day = wrap_add(left.day, days);
    v.time.seconds = s;
    return v;
}

// ---- time! --------------------------------------------------------------------------------

int64_t time_total_nanoseconds(const Value& t) {
    // The seconds are scaled to nanoseconds before the nanosecond field is added, and both steps
    // wrap in 64 bits.
    return wrap_add(wrap_multiply(t.time.seconds, NANOSECONDS_PER_SECOND), t.time.nanoseconds);
}

// Splits a nanosecond total truncating toward zero: a negative total gives negative fields.
Value time_from_total_nanoseconds(int64_t total) {
    // For example, a total of -1,500,000,000 gives -1 second and -500,000,000 nanoseconds.
    return make_time(total / NANOSECONDS_PER_SECOND,
                     static_cast<int32_t>(total % NANOSECONDS_PER_SECOND));
}

// The nanosecond field is 32 bits wide, so its sum and difference wrap at 32 bits through unsigned
// arithmetic.
int32_t wrap_add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrap_subtract32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Seconds and nanoseconds are added separately, with no carry: the nanosecond field may
// leave 0..999,999,999, and comparison reads the total.
Value time_with_time(ArithmeticOp op, const Value& left, const Value& right) {
    const TimePayload& a = left.time;
    const TimePayload& b = right.time;
    switch (op) {
        // 0.7 s plus 0.6 s leaves 1,300,000,000 in the nanosecond field, with no carry into
        // seconds.
        case ArithmeticOp::Add:
            return make_time(wrap_add(a.seconds, b.seconds),
                             wrap_add32(a.nanoseconds, b.nanoseconds));
        case ArithmeticOp::Subtract:
            return make_time(wrap_subtract(a.seconds, b.seconds),
                             wrap_subtract32(a.nanoseconds, b.nanoseconds));
        case ArithmeticOp::Divide: {
            // Division compares whole totals and truncates the ratio to an integer: 1:30 / 0:20
            // gives 4.
            int64_t divisor = time_total_nanoseconds(right);
            if (divisor == 0) raise_divide_by_zero();
            return make_integer(wrap_divide(time_total_nanoseconds(left), divisor));
        }
        default: raise_cannot_use(op, left, right);
    }
}

// The time and the number are passed apart from left and right, so number_with_time can reuse this
// body while errors still name the operands in their written order.
Value time_with_number(ArithmeticOp op, const Value& time, const Value& number,
                       const Value& left, const Value& right) {
    Float n = number_as_float(number);
    switch (op) {
        case ArithmeticOp::Add:
            // The number is rounded to whole seconds, with ties away from zero, and the nanosecond
            // field is kept: adding 1.5 adds 2 seconds.
            return make_time(wrap_add(time.time.seconds, round_to_integer(n)),
                             time.time.nanoseconds);
        case ArithmeticOp::Subtract:
            return make_time(wrap_subtract(time.time.seconds, round_to_integer(n)),
                             time.time.nanoseconds);
        case ArithmeticOp::Multiply:
            // Multiplication scales the whole nanosecond total and rounds to the nearest
            // nanosecond.
            return time_from_total_nanoseconds(
                round_to_integer(static_cast<Float>(time_total_nanoseconds(time)) * n));
        case ArithmeticOp::Divide:
            if (n == 0) raise_divide_by_zero();
            // The quotient is floored, so a negative result moves down: -1 ns / 2 gives -1 ns, not
            // 0.
            return time_from_total_nanoseconds(truncate_to_integer(
                std::floor(static_cast<Float>(time_total_nanoseconds(time)) / n)));
        default: raise_cannot_use(op, left, right);
    }
}

Value number_with_time(ArithmeticOp op, const Value& left, const Value& right) {
    // With the number on the left, only add and multiply are defined; 5 - 0:10 raises cannot-use
    // naming time!.
    if (op != ArithmeticOp::Add && op != ArithmeticOp::Multiply)
        raise_cannot_use(op, left, right);
    return time_with_number(op, right, left, left, right);
}

// ---- money! -------------------------------------------------------------------------------

Value money_with_money(ArithmeticOp op, const Value& left, const Value& right) {
    // Multiply, remainder and power raise. Division of money by money is a plain ratio: $3 / $2
    // gives the decimal 1.5.
    switch (op) {
        case ArithmeticOp::Add: return make_money(wrap_add(left.money, right.money));
        case ArithmeticOp::Subtract: return make_money(wrap_subtract(left.money, right.money));
        case ArithmeticOp::Divide:
            if (right.money == 0) raise_divide_by_zero();
            return make_decimal_from(static_cast<Float>(left.money) /
                                     static_cast<Float>(right.money));
        default: raise_cannot_use(op, left, right);
    }
}

// A number added to money counts whole units; one that scales money is a plain factor.
Value money_with_number(ArithmeticOp op, const Value& left, const Value& right) {
    // Adding 1.5 adds 15000 counts, so $2 + 1.5 gives $3.50. Multiply and divide scale the raw
    // count, rounding to the nearest ten-thousandth: $2 * 1.5 gives $3.
    Float n = number_as_float(right);
    Float count = static_cast<Float>(left.money);
    switch (op) {
        case ArithmeticOp::Add:
            return make_money(wrap_add(left.money, round_to_integer(n * MONEY_UNIT)));
        case ArithmeticOp::Subtract:
            return make_money(wrap_subtract(left.money, round_to_integer(n * MONEY_UNIT)));
        case ArithmeticOp::Multiply: return make_money(round_to_integer(count * n));
        case ArithmeticOp::Divide:
            if (n == 0) raise_divide_by_zero();
            return make_money(round_to_integer(count / n));
        default: raise_cannot_use(op, left, right);
    }
}

// Subtraction takes the money from the number: 5 - $2 gives $3. Division and the other operations
// raise cannot-use naming money!.
Value number_with_money(ArithmeticOp op, const Value& left, const Value& right) {
    Float n = number_as_float(left);
    switch (op) {
        case ArithmeticOp::Add:
            return make_money(wrap_add(round_to_integer(n * MONEY_UNIT), right.money));
        case ArithmeticOp::Subtract:
            return make_money(wrap_subtract(round_to_integer(n * MONEY_UNIT), right.money));
        case ArithmeticOp::Multiply:
            return make_money(round_to_integer(static_cast<Float>(right.money) * n));
        default: raise_cannot_use(op, left, right);
    }
}

}  // namespace

// Returns "?" only for a value outside the six operations.
const char* arithmetic_op_name(ArithmeticOp op) {
    switch (op) {
        case ArithmeticOp::Add: return "add";
        case ArithmeticOp::Subtract: return "subtract";
        case ArithmeticOp::Multiply: return "multiply";
        case ArithmeticOp::Divide: return "divide";
        case ArithmeticOp::Remainder: return "remainder";
        case ArithmeticOp::Power: return "power";
    }
    return "?";
}

int64_t round_to_integer(long double x) {
    // For example, 2.5 gives 3 and -2.5 gives -3. NaN and out-of-range values come back from
    // truncate_to_integer as INT64_MIN.
    return truncate_to_integer(std::round(x));  // std::round breaks ties away from zero
}

int64_t truncate_to_integer(long double x) {
    // -2^63 is exact in extended precision; anything at or past 2^63 does not fit.
    constexpr long double limit = 9223372036854775808.0L;
    // NaN fails both comparisons, so it and every out-of-range value give INT64_MIN: 1e30 gives
    // INT64_MIN, as does -1e30.
    if (!(x > -limit - 1 && x < limit)) return INT64_MIN;
    return static_cast<int64_t>(x);
}

// Dispatch goes on the left operand's type first, then the right's. Any pair of types with no case
// here reaches raise_cannot_use at the end.
Value arithmetic_op_slow(ArithmeticOp op, const Value& left, const Value& right) {
    TypeCode r = right.type;
    switch (left.type) {
        case TypeCode::Integer:
            switch (r) {
                case TypeCode::Integer: return integer_with_integer(op, left, right);
                case TypeCode::Decimal: return number_with_number(op, left, right);
                case TypeCode::Pair: return number_with_pair(op, left, right);
                case TypeCode::Tuple: return number_with_tuple(op, left, right);
                case TypeCode::Time: return number_with_time(op, left, right);
                case TypeCode::Money: return number_with_money(op, left, right);
                case TypeCode::Date:
                    // Only add accepts an integer on the left of a date, adding days; 5 - a date
                    // raises cannot-use naming date!.
                    if (op == ArithmeticOp::Add) return date_plus_days(right, left.integer);
                    break;
                default: break;
            }
            break;
        case TypeCode::Decimal:
            switch (r) {
                case TypeCode::Integer:
                case TypeCode::Decimal: return number_with_number(op, left, right);
                case TypeCode::Pair: return number_with_pair(op, left, right);
                case TypeCode::Tuple: return number_with_tuple(op, left, right);
                case TypeCode::Time: return number_with_time(op, left, right);
                case TypeCode::Money: return number_with_money(op, left, right);
                default: break;
            }
            break;
        case TypeCode::Pair:
            if (r == TypeCode::Pair) return pair_with_pair(op, left, right);
            // A decimal is accepted here as well as an integer.
            if (is_number(r)) return pair_with_number(op, left, right);
            break;
        case TypeCode::Tuple:
            if (r == TypeCode::Tuple) return tuple_with_tuple(op, left, right);
            if (is_number(r)) return tuple_with_number(op, left, right);
            break;
        case TypeCode::Char:
            if (r == TypeCode::Integer) return char_with_integer(op, left, right);
            break;
        case TypeCode::Date:
            if (r == TypeCode::Integer) return date_with_integer(op, left, right);
            if (r == TypeCode::Date) return date_with_date(op, left, right);
            if (r == TypeCode::Time) return date_with_time(op, left, right);
            break;
        case TypeCode::Time:
            if (r == TypeCode::Time) return time_with_time(op, left, right);
            // The time is passed twice: once as the operand to work on, once as the left operand
            // for error names.
            if (is_number(r)) return time_with_number(op, left, right, left, right);
            break;
        case TypeCode::Money:
            if (r == TypeCode::Money) return money_with_money(op, left, right);
            if (is_number(r)) return money_with_number(op, left, right);
            break;
        default: break;
    }
    // Also reached by the break in each case, such as a decimal with a date or a char with a
    // decimal.
    raise_cannot_use(op, left, right);
}
