// The comparison natives: thin layers over values_equal, values_same and compare_values,
// plus the component-wise maximum and minimum of pairs and tuples.
#include "natives/compare_natives.h"

#include "natives/args.h"
#include "natives/compare.h"

namespace {

// first and second fetch the two arguments through arg_at at indexes 0 and 1; every native in this
// file compares exactly these two values.
const Value& first(const Value* args, int count) { return arg_at(args, count, 0); }
const Value& second(const Value* args, int count) { return arg_at(args, count, 1); }

// The four ordering natives test only the sign of this result against zero, so they agree with
// each other on every pair that compare_values orders.
int compare_args(const Value* args, int count) {
    return compare_values(first(args, count), second(args, count));
}

// Caps the count at ten, the most components the tuple storage takes;
// convert_tuple_from_components accepts the same 0 to 10.
int tuple_length(const Value& v) { return v.tuple_count > 10 ? 10 : v.tuple_count; }

// Component-wise choice for pairs and tuples; false when the values are not such a pair.
bool pick_components(Value& result, const Value& a, const Value& b, bool larger) {
    // Pairs are chosen per axis, so the maximum of 1x5 and 3x2 is 3x5 and their minimum is 1x2.
    if (a.type == TypeCode::Pair && b.type == TypeCode::Pair) {
        // With larger set, y wins only when x < y; with it clear, y wins when x >= y. Either way a
        // tie yields the equal number.
        auto pick = [larger](int64_t x, int64_t y) { return (x < y) == larger ? y : x; };
        result = make_pair(pick(a.pair.x, b.pair.x), pick(a.pair.y, b.pair.y));
        return true;
    }
    if (a.type == TypeCode::Tuple && b.type == TypeCode::Tuple) {
        // The result is as long as the longer of the two tuples.
        int length = tuple_length(a) > tuple_length(b) ? tuple_length(a) : tuple_length(b);
        Value v = make_of_type(TypeCode::Tuple);
        v.tuple_count = static_cast<uint8_t>(length);
        for (int i = 0; i < length; ++i) {
            uint8_t x = a.tuple[i], y = b.tuple[i];
            v.tuple[i] = (x < y) == larger ? y : x;
        }
        // Like convert_tuple_from_components, a result of fewer than four components keeps 255 in
        // the fourth byte.
        if (length < 4) v.tuple[3] = 255;
        result = v;
        return true;
    }
    // A false return tells the caller to fall back to compare_values on the whole values; result
    // is written only on the true paths.
    return false;
}

}  // namespace

void native_equal_q(Value& result, Value* args, int count) {
    // The third argument of values_equal selects the comparison: false for the lax form here and
    // in not-equal?, true for the strict pair below.
    result = make_logic(values_equal(first(args, count), second(args, count), false));
}
void native_not_equal_q(Value& result, Value* args, int count) {
    result = make_logic(!values_equal(first(args, count), second(args, count), false));
}
void native_strict_equal_q(Value& result, Value* args, int count) {
    result = make_logic(values_equal(first(args, count), second(args, count), true));
}
void native_strict_not_equal_q(Value& result, Value* args, int count) {
    result = make_logic(!values_equal(first(args, count), second(args, count), true));
}
void native_same_q(Value& result, Value* args, int count) {
    // same? uses values_same, a separate test from either form of values_equal.
    result = make_logic(values_same(first(args, count), second(args, count)));
}

void native_lesser_q(Value& result, Value* args, int count) {
    result = make_logic(compare_args(args, count) < 0);
}
void native_greater_q(Value& result, Value* args, int count) {
    result = make_logic(compare_args(args, count) > 0);
}
void native_lesser_or_equal_q(Value& result, Value* args, int count) {
    result = make_logic(compare_args(args, count) <= 0);
}
void native_greater_or_equal_q(Value& result, Value* args, int count) {
    result = make_logic(compare_args(args, count) >= 0);
}

void native_maximum(Value& result, Value* args, int count) {
    Value a = first(args, count), b = second(args, count);  // `result` may share a slot
    if (pick_components(result, a, b, true)) return;
    // A tie (compare 0) keeps value1, as the header states.
    result = compare_values(a, b) < 0 ? b : a;
}
void native_minimum(Value& result, Value* args, int count) {
    Value a = first(args, count), b = second(args, count);
    if (pick_components(result, a, b, false)) return;
    // The <= makes a tie return value1 here too.
    result = compare_values(a, b) <= 0 ? a : b;
}
