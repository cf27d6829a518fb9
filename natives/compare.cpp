// The general paths of equality and ordering.
//
// Block equality recurses element by element. A block may hold itself (directly or through
// other blocks), so each level keeps, on the native stack, the pair of block positions it
// is comparing; meeting a pair again further down means the two structures repeat the same
// way, and that branch counts as equal instead of recursing without end.
#include "natives/compare.h"

#include <cstring>

#include "core/series.h"

namespace {

using Float = long double;

constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;

// Index of a series value's first element, kept within the series even when another value
// has shortened the series since this one was positioned.
int64_t series_start(const Value& v) {
    int64_t length = v.series->length;
    return v.position < 0 ? 0 : v.position > length ? length : v.position;
}

int64_t series_remaining(const Value& v) { return v.series->length - series_start(v); }

// The UTC instant of a date in seconds: equality and ordering ignore the zone it is told in.
int64_t date_instant(const Value& v) {
    uint64_t seconds = static_cast<uint64_t>(v.day) * 86400u +
                       static_cast<uint64_t>(v.time.seconds) -
                       static_cast<uint64_t>(int64_t{60} * v.time.zone);
    return static_cast<int64_t>(seconds);
}

// A time's exact value in nanoseconds; the nanosecond field may lie outside one second.
__int128 time_total(const Value& v) {
    return static_cast<__int128>(v.time.seconds) * NANOSECONDS_PER_SECOND + v.time.nanoseconds;
}

int tuple_length(const Value& v) { return v.tuple_count > 10 ? 10 : v.tuple_count; }

uint8_t fold_case(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

template <typename T>
int sign_of_comparison(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

// Two blocks being compared further up the recursion.
struct BlockPairInProgress {
    const Series* left;
    int64_t left_start;
    const Series* right;
    int64_t right_start;
    const BlockPairInProgress* outer;
};

bool equal_within(const Value& left, const Value& right, bool strict,
                  const BlockPairInProgress* outer);

bool blocks_equal(const Value& left, const Value& right, bool strict,
                  const BlockPairInProgress* outer) {
    int64_t left_start = series_start(left), right_start = series_start(right);
    int64_t length = left.series->length - left_start;
    if (length != right.series->length - right_start) return false;
    for (const BlockPairInProgress* p = outer; p; p = p->outer) {
        if (p->left == left.series && p->left_start == left_start && p->right == right.series &&
            p->right_start == right_start)
            return true;
    }
    BlockPairInProgress here{left.series, left_start, right.series, right_start, outer};
    const Value* a = left.series->cells() + left_start;
    const Value* b = right.series->cells() + right_start;
    for (int64_t i = 0; i < length; ++i)
        if (!equal_within(a[i], b[i], strict, &here)) return false;
    return true;
}

bool equal_within(const Value& left, const Value& right, bool strict,
                  const BlockPairInProgress* outer) {
    if (left.type != right.type) {
        if (strict) return false;
        // The only lax mixture: an integer and a decimal of the same number (every 64-bit
        // integer is exact in extended precision).
        if (left.type == TypeCode::Integer && right.type == TypeCode::Decimal)
            return static_cast<Float>(left.integer) == static_cast<Float>(right.decimal);
        if (left.type == TypeCode::Decimal && right.type == TypeCode::Integer)
            return static_cast<Float>(left.decimal) == static_cast<Float>(right.integer);
        return false;
    }
    switch (left.type) {
        case TypeCode::None:
        case TypeCode::Unset: return true;
        case TypeCode::Logic: return left.logic == right.logic;
        case TypeCode::Integer: return left.integer == right.integer;
        case TypeCode::Money: return left.money == right.money;
        case TypeCode::Decimal: return left.decimal == right.decimal;
        case TypeCode::Char: return left.character == right.character;
        case TypeCode::Datatype: return left.datatype == right.datatype;
        case TypeCode::Tuple:
            return left.tuple_count == right.tuple_count &&
                   std::memcmp(left.tuple, right.tuple, tuple_length(left)) == 0;
        case TypeCode::Pair: return left.pair.x == right.pair.x && left.pair.y == right.pair.y;
        case TypeCode::Time:
            return left.time.seconds == right.time.seconds &&
                   left.time.nanoseconds == right.time.nanoseconds;
        case TypeCode::Date: return date_instant(left) == date_instant(right);
        case TypeCode::String:
        case TypeCode::Binary:
        case TypeCode::File:
        case TypeCode::Url:
        case TypeCode::Email:
        case TypeCode::Issue:
        case TypeCode::Tag: return text_values_equal(left, right, false);
        case TypeCode::Block:
        case TypeCode::Paren: return blocks_equal(left, right, strict, outer);
        case TypeCode::Word:
        case TypeCode::SetWord:
        case TypeCode::GetWord:
        case TypeCode::LitWord:
        case TypeCode::Refinement: return same_word(left.word.symbol, right.word.symbol);
        default:
            // Paths, objects, callables, errors, images, bitsets and foreign records are
            // equal only when they refer to the same record.
            return std::memcmp(&left.record, &right.record, sizeof left.record) == 0;
    }
}

// Spelling order ignoring case; a name that is a prefix of the other comes first.
int compare_words(const Symbol* left, const Symbol* right) {
    const Symbol* a = left->folded;
    const Symbol* b = right->folded;
    if (a == b) return 0;
    uint32_t shorter = a->length < b->length ? a->length : b->length;
    int c = std::memcmp(a->text, b->text, shorter);
    if (c != 0) return c < 0 ? -1 : 1;
    return sign_of_comparison(a->length, b->length);
}

int compare_strings(const Value& left, const Value& right) {
    int64_t a_length = series_remaining(left), b_length = series_remaining(right);
    int64_t shorter = a_length < b_length ? a_length : b_length;
    int c = std::memcmp(left.series->bytes() + series_start(left),
                        right.series->bytes() + series_start(right), static_cast<size_t>(shorter));
    if (c != 0) return c < 0 ? -1 : 1;
    return sign_of_comparison(a_length, b_length);
}

// Stored bytes over the longer length: bytes past a shorter tuple's length take part.
int compare_tuples(const Value& left, const Value& right) {
    int length = tuple_length(left) > tuple_length(right) ? tuple_length(left)
                                                          : tuple_length(right);
    for (int i = 0; i < length; ++i)
        if (left.tuple[i] != right.tuple[i]) return left.tuple[i] < right.tuple[i] ? -1 : 1;
    return 0;
}

// The numeric reading of a value compared with a decimal!: numbers, money and time by the
// amount they denote, a char by its code. Other datatypes have no number to compare.
bool number_for_ordering(const Value& v, Float& out) {
    switch (v.type) {
        case TypeCode::Integer: out = static_cast<Float>(v.integer); return true;
        case TypeCode::Decimal: out = v.decimal; return true;
        case TypeCode::Money: out = static_cast<Float>(v.money) / 10000; return true;
        case TypeCode::Time:
            out = static_cast<Float>(time_total(v)) / NANOSECONDS_PER_SECOND;
            return true;
        case TypeCode::Char: out = v.character; return true;
        default: return false;
    }
}

}  // namespace

bool values_equal_slow(const Value& left, const Value& right, bool strict) {
    return equal_within(left, right, strict, nullptr);
}

bool text_values_equal(const Value& left, const Value& right, bool ignore_case) {
    int64_t length = series_remaining(left);
    if (length != series_remaining(right)) return false;
    const uint8_t* a = left.series->bytes() + series_start(left);
    const uint8_t* b = right.series->bytes() + series_start(right);
    if (a == b) return true;
    if (!ignore_case) return std::memcmp(a, b, static_cast<size_t>(length)) == 0;
    for (int64_t i = 0; i < length; ++i)
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    return true;
}

bool values_same(const Value& left, const Value& right) {
    switch (left.type) {
        case TypeCode::String:
        case TypeCode::Binary:
        case TypeCode::Block:
        case TypeCode::Paren:
        case TypeCode::File:
        case TypeCode::Url:
        case TypeCode::Email:
        case TypeCode::Issue:
        case TypeCode::Tag:
            return left.type == right.type && left.series == right.series &&
                   left.position == right.position;
        default: return values_equal(left, right, true);
    }
}

int compare_values(const Value& left, const Value& right) {
    TypeCode l = left.type, r = right.type;
    if (l == TypeCode::Integer && r == TypeCode::Integer)
        return sign_of_comparison(left.integer, right.integer);
    if (l == TypeCode::Decimal || r == TypeCode::Decimal) {
        Float a, b;
        if (!number_for_ordering(left, a) || !number_for_ordering(right, b)) return 0;
        return sign_of_comparison(a, b);  // a not-a-number is neither below nor above
    }
    if (l != r) {
        bool both_words = l >= TypeCode::Word && l <= TypeCode::Refinement &&
                          r >= TypeCode::Word && r <= TypeCode::Refinement;
        return both_words ? compare_words(left.word.symbol, right.word.symbol) : 0;
    }
    switch (l) {
        case TypeCode::Char: return sign_of_comparison(left.character, right.character);
        case TypeCode::Word:
        case TypeCode::SetWord:
        case TypeCode::GetWord:
        case TypeCode::LitWord:
        case TypeCode::Refinement: return compare_words(left.word.symbol, right.word.symbol);
        case TypeCode::Pair:
            if (left.pair.x != right.pair.x) return left.pair.x < right.pair.x ? -1 : 1;
            return sign_of_comparison(left.pair.y, right.pair.y);
        case TypeCode::Tuple: return compare_tuples(left, right);
        case TypeCode::Date: return sign_of_comparison(date_instant(left), date_instant(right));
        case TypeCode::Time: return sign_of_comparison(time_total(left), time_total(right));
        case TypeCode::Money: return sign_of_comparison(left.money, right.money);
        case TypeCode::String: return compare_strings(left, right);
        default: return 0;
    }
}
