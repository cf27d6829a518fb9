// Equality and ordering of values: the engines that the comparison natives, `switch`,
// `for`, searching, sorting and parse all share.
//
// values_equal answers the two common cases (two integers, two words of one kind) inline;
// everything else goes to the general path. Texts compare by their bytes (letter case
// matters), words by their spelling ignoring case.
#pragma once

#include "core/symbol.h"
#include "core/value.h"

// Equality for every datatype and mixture; the inline values_equal calls it.
bool values_equal_slow(const Value& left, const Value& right, bool strict);

// Whether two values are equal. Strict mode also requires equal datatypes; the lax mode
// lets an integer! equal a decimal! of the same number and no other mixture.
inline bool values_equal(const Value& left, const Value& right, bool strict) {
    if (left.type == right.type) {
        if (left.type == TypeCode::Integer) return left.integer == right.integer;
        if (left.type >= TypeCode::Word && left.type <= TypeCode::Refinement)
            return same_word(left.word.symbol, right.word.symbol);
    } else {
        // Of two different datatypes only an integer! and a decimal! can be equal (lax).
        auto is_number = [](TypeCode t) { return t == TypeCode::Integer || t == TypeCode::Decimal; };
        if (strict || !is_number(left.type) || !is_number(right.type)) return false;
    }
    return values_equal_slow(left, right, strict);
}

// The bytes of two byte-series values from their positions to their tails are equal,
// comparing letters with or without regard to ASCII case.
bool text_values_equal(const Value& left, const Value& right, bool ignore_case);

// Identity: two series values of a positioned kind are the same when they share the
// series and the position; any other values when they are strictly equal.
bool values_same(const Value& left, const Value& right);

// Orders two values: -1, 0 or 1. Never fails; values it does not order compare as 0.
int compare_values(const Value& left, const Value& right);
