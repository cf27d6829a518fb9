// The general paths of equality and ordering.
//
// Block equality walks element by element with a stack of its own, so nesting of any depth
// needs no C stack. A block may hold itself (directly or through other blocks), so the walk
// remembers each pair of block positions it takes up; meeting a pair again means the two
// structures repeat the same way (or share a part already found equal), and that branch
// counts as equal instead of being walked again.
#include "natives/compare.h"

#include <cstring>
#include <functional>
#include <unordered_set>
#include <vector>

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

// A pair of block positions that one comparison has taken up. The first few are kept in a
// list; a comparison that takes up more (large or deeply nested blocks) moves them into a
// hash set, so that each check stays cheap however deep the nesting goes.
struct BlockPair {
    const Series* left;
    int64_t left_start;
    const Series* right;
    int64_t right_start;
    bool operator==(const BlockPair& other) const {
        return left == other.left && left_start == other.left_start && right == other.right &&
               right_start == other.right_start;
    }
};

struct BlockPairHash {
    size_t operator()(const BlockPair& pair) const {
        size_t h = std::hash<const void*>()(pair.left);
        h = h * 31 + std::hash<int64_t>()(pair.left_start);
        h = h * 31 + std::hash<const void*>()(pair.right);
        return h * 31 + std::hash<int64_t>()(pair.right_start);
    }
};

class TakenPairs {
public:
    // False when the pair was taken up before.
    bool take(const BlockPair& pair) {
        if (!many_.empty()) return many_.insert(pair).second;
        for (size_t i = 0; i < few_count_; ++i)
            if (few_[i] == pair) return false;
        if (few_count_ < FEW) {
            few_[few_count_++] = pair;
            return true;
        }
        many_.insert(few_, few_ + few_count_);
        return many_.insert(pair).second;
    }

private:
    static constexpr size_t FEW = 16;
    BlockPair few_[FEW];
    size_t few_count_ = 0;
    std::unordered_set<BlockPair, BlockPairHash> many_;
};

bool equal_within(const Value& left, const Value& right, bool strict);

// One pair of blocks under comparison: the elements of each from its start, and the next
// index to compare.
struct BlockLevel {
    const Value* left;
    const Value* right;
    int64_t length;
    int64_t next;
};

// The comparison's stack: the first levels live in the object itself, so comparing blocks
// nested only a few deep allocates nothing.
class BlockLevels {
public:
    bool empty() const { return count_ == 0; }
    BlockLevel& top() { return count_ <= FEW ? few_[count_ - 1] : more_[count_ - FEW - 1]; }
    void push(const BlockLevel& level) {
        if (count_ < FEW)
            few_[count_] = level;
        else
            more_.push_back(level);
        ++count_;
    }
    void pop() {
        if (count_ > FEW) more_.pop_back();
        --count_;
    }

private:
    static constexpr size_t FEW = 16;
    BlockLevel few_[FEW];
    std::vector<BlockLevel> more_;
    size_t count_ = 0;
};

// Compares two blocks (or two parens) element by element, descending into nested pairs of
// the same kind with a stack of its own rather than the C stack. A pair of positions met a
// second time counts as equal: either it is still being compared further up (the two
// structures repeat the same way) or it was compared before and found equal, since the
// first difference ends the whole comparison.
bool blocks_equal(const Value& left, const Value& right, bool strict) {
    TakenPairs taken;
    BlockLevels levels;
    // Takes up a pair of blocks: false when their lengths differ.
    auto enter = [&](const Value& a, const Value& b) {
        int64_t a_start = series_start(a), b_start = series_start(b);
        int64_t length = a.series->length - a_start;
        if (length != b.series->length - b_start) return false;
        if (taken.take({a.series, a_start, b.series, b_start}))
            levels.push({a.series->cells() + a_start, b.series->cells() + b_start, length, 0});
        return true;
    };
    if (!enter(left, right)) return false;
    while (!levels.empty()) {
        BlockLevel& level = levels.top();
        if (level.next == level.length) {
            levels.pop();
            continue;
        }
        const Value& a = level.left[level.next];
        const Value& b = level.right[level.next];
        ++level.next;
        if (a.type == b.type && (a.type == TypeCode::Block || a.type == TypeCode::Paren)) {
            if (!enter(a, b)) return false;
        } else if (!equal_within(a, b, strict)) {
            return false;
        }
    }
    return true;
}

bool equal_within(const Value& left, const Value& right, bool strict) {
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
        case TypeCode::Paren: return blocks_equal(left, right, strict);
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
    return equal_within(left, right, strict);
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
