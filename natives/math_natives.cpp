// The arithmetic and math natives. The six arithmetic natives only hand their slots to the
// engine; the others are small functions of one or two cells. Random numbers come from a
// process-wide 64-bit generator (xoshiro256**, seeded through splitmix64), so every range
// up to the largest integer is reachable and uniform.
#include "natives/math_natives.h"

#include <cmath>
#include <cstring>

#include "eval/error.h"
#include "natives/args.h"
#include "natives/arithmetic.h"

namespace {

using Float = long double;

// Each native reads its arguments by slot through arg_at and writes one value into `result`. The
// arithmetic natives pass both slots to arithmetic_op, and the floating functions pass through
// float_argument and set_decimal, so they compute in long double and narrow to double once at the
// end. round turns n and its scale into long double, rounds the quotient in round_integral and
// rebuilds a value of n's own type. random and random/seed share the single random_state, so a
// seed fixes the sequence that every later draw continues.
constexpr Float PI = 3.141592653589793L;  // the double-precision constant, as scripts expect

// Type checks and the choice of rule for each datatype pair are left to arithmetic_op; only the
// first two slots are read.
void apply_engine(ArithmeticOp op, Value& result, const Value* args, int count) {
    result = arithmetic_op(op, arg_at(args, count, 0), arg_at(args, count, 1));
}

// The numeric argument of a floating function; other datatypes are refused.
Float float_argument(const Value* args, int count, const char* native_name) {
    const Value& v = arg_at(args, count, 0);
    // An integer widens to long double, so 3 and 3.0 give the same result.
    if (v.type == TypeCode::Integer) return static_cast<Float>(v.integer);
    if (v.type == TypeCode::Decimal) return v.decimal;
    // raise_error does not return here, so no value is produced on this path.
    error_state.expected_types = "integer! decimal!";
    raise_error("expect-arg", native_name, "value");
}

// The long double result is narrowed to double only at this point, after the whole computation.
void set_decimal(Value& result, Float x) { result = make_decimal(static_cast<double>(x)); }

// ---- Random numbers -----------------------------------------------------------------------

struct RandomState {
    // The whole generator state; random_next updates all four words on each draw.
    uint64_t words[4];
};

constexpr uint64_t splitmix64_next(uint64_t& x) {
    // Each call advances x, so repeated calls on one seed yield a fresh word every time.
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr RandomState random_state_from_seed(uint64_t seed) {
    RandomState state{};
    // The four state words are the first four outputs of this stream, so one seed always produces
    // the same state.
    for (uint64_t& word : state.words) word = splitmix64_next(seed);
    return state;
}

// Before any random/seed the generator runs as if seeded with 1.
RandomState random_state = random_state_from_seed(1);

// k must lie in 1..63, since a shift by 64 is undefined; the callers use 7 and 45.
constexpr uint64_t rotate_left(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t random_next() {
    uint64_t* s = random_state.words;
    // The output is taken from s[1] before the state is mixed, so it reflects the state left by
    // the previous call.
    uint64_t result = rotate_left(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotate_left(s[3], 45);
    return result;
}

// Uniform in 0..bound-1 for bound >= 1: the high half of a 128-bit product, with the few
// draws that would favour low results rejected, so there is no modulo bias.
uint64_t random_below(uint64_t bound) {
    unsigned __int128 product = static_cast<unsigned __int128>(random_next()) * bound;
    uint64_t low = static_cast<uint64_t>(product);
    if (low < bound) {
        // This is 2^64 mod bound, computed in unsigned arithmetic. For bound 3 it is 1, so only a
        // low half of 0 is redrawn. Low halves at or above it keep every result equally likely.
        uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(random_next()) * bound;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<uint64_t>(product >> 64);
}

// 1..n for a positive n, else 0.
int64_t random_up_to(int64_t n) {
    // For n 6 the result is one of 1 through 6; for 0 or any negative n the result is 0 and no
    // draw is made.
    return n <= 0 ? 0 : static_cast<int64_t>(random_below(static_cast<uint64_t>(n)) + 1);
}

// The low 32 bits of a value's first payload word (a date's day number).
uint32_t seed_bits(const Value& v) {
    if (v.type == TypeCode::Date) return static_cast<uint32_t>(v.day);
    uint32_t bits;
    // The raw leading bytes of the payload are copied, so any two seeds that share these 32 bits
    // start the same sequence.
    std::memcpy(&bits, &v.integer, sizeof bits);
    return bits;
}

// ---- round --------------------------------------------------------------------------------

// Slots of round n /even /down /half-down /floor /ceiling /half-ceiling /to scale.
enum RoundSlot {
    ROUND_N,
    ROUND_EVEN,
    ROUND_DOWN,
    ROUND_HALF_DOWN,
    ROUND_FLOOR,
    ROUND_CEILING,
    ROUND_HALF_CEILING,  // accepted; rounds like the default rule
    ROUND_TO,
    ROUND_SCALE,
};

// Money is stored in ten-thousandths, so a stored 12345 reads as 1.2345.
Float money_value(const Value& v) { return static_cast<Float>(v.money) / 10000; }
Float time_value(const Value& v) {
    // The nanoseconds become a fraction of a second, so 90 s plus 750000000 ns reads as 90.75.
    return static_cast<Float>(v.time.seconds) + static_cast<Float>(v.time.nanoseconds) / 1e9L;
}

// Rounds m to an integral value by the refinements present, in their order of precedence.
Float round_integral(Float m, const Value* args, int count) {
    // /down truncates toward zero and is tested before /floor and /ceiling, so it takes precedence
    // when several are given.
    if (refinement_set(args, count, ROUND_DOWN)) return std::trunc(m);
    Float t = std::floor(m);
    if (refinement_set(args, count, ROUND_FLOOR)) return t;
    if (refinement_set(args, count, ROUND_CEILING)) return std::ceil(m);
    Float fraction = m - t;
    // Only an exact half reaches the tie rules below; anything else goes to the nearer integer.
    if (fraction > 0.5L) return t + 1;
    if (fraction < 0.5L) return t;
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    if (refinement_set(args, count, ROUND_EVEN)) return std::fmod(t, 2) != 0 ? t + 1 : t;
    // A tie goes toward zero: 2.5 gives 2 and -2.5 gives -2.
    if (refinement_set(args, count, ROUND_HALF_DOWN)) return m < 0 ? t + 1 : t;
    // By default a tie goes away from zero: 2.5 gives 3 and -2.5 gives -3.
    return m >= 0 ? t + 1 : t;
}

}  // namespace

// ---- The engine's natives -----------------------------------------------------------------

void native_add(Value& result, Value* args, int count) {
    apply_engine(ArithmeticOp::Add, result, args, count);
}
void native_subtract(Value& result, Value* args, int count) {
    apply_engine(ArithmeticOp::Subtract, result, args, count);
}
void native_multiply(Value& result, Value* args, int count) {
    apply_engine(ArithmeticOp::Multiply, result, args, count);
}
void native_divide(Value& result, Value* args, int count) {
    apply_engine(ArithmeticOp::Divide, result, args, count);
}
void native_remainder(Value& result, Value* args, int count) {
    apply_engine(ArithmeticOp::Remainder, result, args, count);
}
void native_power(Value& result, Value* args, int count) {
    apply_engine(ArithmeticOp::Power, result, args, count);
}

// ---- Sign ---------------------------------------------------------------------------------

void native_negate(Value& result, Value* args, int count) {
    const Value& v = arg_at(args, count, 0);
    // The negation is done in unsigned arithmetic, so it wraps, and the smallest integer comes
    // back as itself.
    auto negated = [](int64_t x) { return static_cast<int64_t>(0 - static_cast<uint64_t>(x)); };
    switch (v.type) {
        case TypeCode::Integer: result = make_integer(negated(v.integer)); break;
        case TypeCode::Decimal: result = make_decimal(-v.decimal); break;
        case TypeCode::Pair: result = make_pair(negated(v.pair.x), negated(v.pair.y)); break;
        case TypeCode::Money: result = make_money(negated(v.money)); break;
        case TypeCode::Time:
            result = make_time(negated(v.time.seconds),
                               static_cast<int32_t>(0 - static_cast<uint32_t>(v.time.nanoseconds)));
            break;
        // Any other datatype is returned unchanged rather than refused.
        default: result = v; break;
    }
}

void native_absolute(Value& result, Value* args, int count) {
    const Value& v = arg_at(args, count, 0);
    // The smallest integer has no positive counterpart, so it falls through and is returned as it
    // is, as is every non-negative integer.
    if (v.type == TypeCode::Integer && v.integer < 0 && v.integer != INT64_MIN)
        result = make_integer(-v.integer);
    else if (v.type == TypeCode::Decimal)
        result = make_decimal(std::fabs(v.decimal));
    else
        result = v;
}

// ---- round --------------------------------------------------------------------------------

void native_round(Value& result, Value* args, int count) {
    const Value& n = arg_at(args, count, ROUND_N);
    Float value;
    switch (n.type) {
        case TypeCode::Integer: value = static_cast<Float>(n.integer); break;
        case TypeCode::Decimal: value = n.decimal; break;
        case TypeCode::Money: value = money_value(n); break;
        case TypeCode::Time: value = time_value(n); break;
        default:
            error_state.expected_types = "integer! decimal! money! time!";
            raise_error("expect-arg", "round", "n");
    }

    Float scale = 1;
    bool integer_result = true;
    // Only an integer scale keeps the result an integer: round/to 17 5 gives 15, while round/to
    // 1.2345 0.01 gives the decimal 1.23.
    if (refinement_set(args, count, ROUND_TO)) {
        const Value& s = arg_at(args, count, ROUND_SCALE);
        integer_result = false;
        switch (s.type) {
            case TypeCode::Integer:
                scale = static_cast<Float>(s.integer);
                integer_result = true;
                break;
            case TypeCode::Decimal: scale = s.decimal; break;
            case TypeCode::Money: scale = money_value(s); break;
            case TypeCode::Time: scale = time_value(s); break;
            // A scale of any other datatype is treated like the default integer scale.
            default: integer_result = true; break;
        }
    }
    // A zero scale would divide by zero, so it acts as a scale of 1.
    if (scale == 0) scale = 1;

    Float rounded = round_integral(value / scale, args, count) * scale;
    if (n.type == TypeCode::Money) {
        // A money result is always rebuilt in ten-thousandths whatever the scale, so round/to
        // $1.2345 0.01 gives $1.23.
        result = make_money(round_to_integer(rounded * 10000));
    } else if (n.type == TypeCode::Time) {
        // A time result splits the rounded seconds back apart: 90.75 becomes 90 s and 750000000
        // ns.
        Float whole = std::floor(rounded);
        result = make_time(truncate_to_integer(whole),
                           static_cast<int32_t>(round_to_integer((rounded - whole) * 1e9L)));
    } else if (integer_result) {
        result = make_integer(round_to_integer(rounded));
    } else {
        set_decimal(result, rounded);
    }
}

// ---- Floating functions -------------------------------------------------------------------

void native_square_root(Value& result, Value* args, int count) {
    set_decimal(result, std::sqrt(float_argument(args, count, "square-root")));
}
void native_exp(Value& result, Value* args, int count) {
    set_decimal(result, std::exp(float_argument(args, count, "exp")));
}
void native_log_e(Value& result, Value* args, int count) {
    set_decimal(result, std::log(float_argument(args, count, "log-e")));
}
void native_log_10(Value& result, Value* args, int count) {
    set_decimal(result, std::log10(float_argument(args, count, "log-10")));
}
void native_log_2(Value& result, Value* args, int count) {
    // The base-2 log is the ratio of natural logs, since the long double log2 is not used.
    set_decimal(result, std::log(float_argument(args, count, "log-2")) / std::log(2.0L));
}
void native_sine(Value& result, Value* args, int count) {
    // The trigonometric natives take their arguments in degrees: sine 90 gives 1.0.
    set_decimal(result, std::sin(float_argument(args, count, "sine") * PI / 180));
}
void native_cosine(Value& result, Value* args, int count) {
    set_decimal(result, std::cos(float_argument(args, count, "cosine") * PI / 180));
}
void native_tangent(Value& result, Value* args, int count) {
    set_decimal(result, std::tan(float_argument(args, count, "tangent") * PI / 180));
}
void native_arcsine(Value& result, Value* args, int count) {
    // The inverse functions return degrees, so arcsine 1 gives 90.0.
    set_decimal(result, std::asin(float_argument(args, count, "arcsine")) * 180 / PI);
}
void native_arccosine(Value& result, Value* args, int count) {
    set_decimal(result, std::acos(float_argument(args, count, "arccosine")) * 180 / PI);
}
void native_arctangent(Value& result, Value* args, int count) {
    set_decimal(result, std::atan(float_argument(args, count, "arctangent")) * 180 / PI);
}

// ---- Random numbers -----------------------------------------------------------------------

// Slot of random's /seed flag in its declared layout; the table's layout has no such slot.
constexpr int RANDOM_SEED_FLAG = 1;

void native_random(Value& result, Value* args, int count) {
    if (refinement_set(args, count, RANDOM_SEED_FLAG)) {
        // Only the first slot is passed on, so random/seed reseeds with the value itself and
        // returns none.
        native_random_seed(result, args, 1);
        return;
    }
    // A copy is taken, so writing into result cannot change the value being read.
    Value v = arg_at(args, count, 0);
    result = v;
    switch (v.type) {
        case TypeCode::Integer: result.integer = random_up_to(v.integer); break;
        case TypeCode::Pair:
            result.pair.y = random_up_to(v.pair.y);  // y is drawn first
            result.pair.x = random_up_to(v.pair.x);
            break;
        case TypeCode::Tuple:
            // At most the first ten bytes are drawn. A byte b becomes 0 through b-1, and a zero
            // byte stays zero.
            for (int i = 0; i < v.tuple_count && i < 10; ++i)
                if (v.tuple[i] != 0)
                    result.tuple[i] = static_cast<uint8_t>(random_below(v.tuple[i]));
            break;
        // Every other datatype is returned as it was given.
        default: break;
    }
}

void native_random_seed(Value& result, Value* args, int count) {
    // Reseeding replaces the whole state, so the same seed always repeats the same sequence of
    // draws.
    random_state = random_state_from_seed(seed_bits(arg_at(args, count, 0)));
    result = make_none();
}

// ---- shift --------------------------------------------------------------------------------

void native_shift(Value& result, Value* args, int count) {
    Value value = arg_at(args, count, 0);  // copies: `result` may share a slot
    Value bits = arg_at(args, count, 1);
    result = value;
    if (value.type != TypeCode::Integer || bits.type != TypeCode::Integer) return;
    // The count is taken modulo 64: a shift by 64 leaves the value unchanged.
    uint32_t low = static_cast<uint32_t>(bits.integer);
    if (bits.integer < 0) {
        // For a negative count, -3 gives a low word whose unsigned negation is 3, so -16 shifts to
        // -2.
        result.integer = value.integer >> ((0u - low) & 63);  // sign bit copied in
    } else {
        result.integer =
            static_cast<int64_t>(static_cast<uint64_t>(value.integer) << (low & 63));
    }
}

// ---- Predicates ---------------------------------------------------------------------------

void native_even_q(Value& result, Value* args, int count) {
    const Value& v = arg_at(args, count, 0);
    result = make_logic(v.type == TypeCode::Integer && (v.integer & 1) == 0);
}
void native_odd_q(Value& result, Value* args, int count) {
    const Value& v = arg_at(args, count, 0);
    // Under two's complement this also holds for negatives: -3 & 1 is 1.
    result = make_logic(v.type == TypeCode::Integer && (v.integer & 1) == 1);
}
void native_zero_q(Value& result, Value* args, int count) {
    const Value& v = arg_at(args, count, 0);
    // Only integer and decimal count here; zero money or a zero time gives false.
    result = make_logic((v.type == TypeCode::Integer && v.integer == 0) ||
                        (v.type == TypeCode::Decimal && v.decimal == 0.0));
}
void native_positive_q(Value& result, Value* args, int count) {
    const Value& v = arg_at(args, count, 0);
    result = make_logic((v.type == TypeCode::Integer && v.integer > 0) ||
                        (v.type == TypeCode::Decimal && v.decimal > 0.0));
}
void native_negative_q(Value& result, Value* args, int count) {
    const Value& v = arg_at(args, count, 0);
    result = make_logic((v.type == TypeCode::Integer && v.integer < 0) ||
                        (v.type == TypeCode::Decimal && v.decimal < 0.0));
}

// ---- Logic --------------------------------------------------------------------------------

void native_not(Value& result, Value* args, int count) {
    // Each result is a fresh logic! value, never one of the arguments themselves.
    result = make_logic(!is_truthy(arg_at(args, count, 0)));
}
void native_and(Value& result, Value* args, int count) {
    // Both arguments arrive already evaluated, so && here spares no evaluation of the second
    // argument.
    result = make_logic(is_truthy(arg_at(args, count, 0)) && is_truthy(arg_at(args, count, 1)));
}
void native_or(Value& result, Value* args, int count) {
    result = make_logic(is_truthy(arg_at(args, count, 0)) || is_truthy(arg_at(args, count, 1)));
}
void native_xor(Value& result, Value* args, int count) {
    result = make_logic(is_truthy(arg_at(args, count, 0)) != is_truthy(arg_at(args, count, 1)));
}
