// The arithmetic engine: add, subtract, multiply, divide, remainder and power over every
// scalar datatype, and the floating-to-integer conversions the numeric natives share.
//
// Two integers added, subtracted, multiplied or divided for a remainder take the inline
// path below (64-bit wrapping, no overflow branch), so the evaluator's `+` on two integers
// costs two type tests and one add; every other mixture, and every error, goes through the
// out-of-line engine.
#pragma once

#include <cstdint>

#include "core/value.h"

enum class ArithmeticOp : uint8_t { Add, Subtract, Multiply, Divide, Remainder, Power };

// The operation's name as error arguments spell it: "add", "subtract", ...
const char* arithmetic_op_name(ArithmeticOp op);

// Every case of the engine; raises divide-by-zero or cannot-use where a mixture is undefined.
Value arithmetic_op_slow(ArithmeticOp op, const Value& left, const Value& right);

// Applies `op` to two values. Errors never return.
[[gnu::always_inline]] inline Value arithmetic_op(ArithmeticOp op, const Value& left,
                                                 const Value& right) {
    if (left.type == TypeCode::Integer && right.type == TypeCode::Integer) {
        // Unsigned arithmetic is the defined way to get two's-complement wrapping.
        uint64_t a = static_cast<uint64_t>(left.integer);
        uint64_t b = static_cast<uint64_t>(right.integer);
        switch (op) {
            case ArithmeticOp::Add: return make_integer(static_cast<int64_t>(a + b));
            case ArithmeticOp::Subtract: return make_integer(static_cast<int64_t>(a - b));
            case ArithmeticOp::Multiply: return make_integer(static_cast<int64_t>(a * b));
            case ArithmeticOp::Remainder:
                // By -1 the answer is 0 (INT64_MIN % -1 would trap); by 0 the engine raises.
                if (right.integer == -1) return make_integer(0);
                if (right.integer != 0) return make_integer(left.integer % right.integer);
                break;
            default: break;
        }
    }
    return arithmetic_op_slow(op, left, right);
}

// Rounds half away from zero; a not-a-number or a result outside 64 bits gives INT64_MIN.
int64_t round_to_integer(long double x);
// Truncates toward zero; a not-a-number or a result outside 64 bits gives INT64_MIN.
int64_t truncate_to_integer(long double x);
