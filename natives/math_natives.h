// Handlers of the arithmetic and math natives: the six engine operations, sign and
// rounding, the floating math functions, random numbers, bit shifts, the numeric
// predicates and the logic natives (`and~`, `or~`, `xor~` stand behind `and`, `or`, `xor`).
#pragma once

#include "core/value.h"

// The arithmetic engine over `value1 value2` (power: `number exponent`).
void native_add(Value& result, Value* args, int count);
void native_subtract(Value& result, Value* args, int count);
void native_multiply(Value& result, Value* args, int count);
void native_divide(Value& result, Value* args, int count);
void native_remainder(Value& result, Value* args, int count);
void native_power(Value& result, Value* args, int count);

// Sign change and magnitude; datatypes without a sign come back unchanged.
void native_negate(Value& result, Value* args, int count);
void native_absolute(Value& result, Value* args, int count);

// round n /even /down /half-down /floor /ceiling /half-ceiling /to scale
void native_round(Value& result, Value* args, int count);

// Floating functions of an integer! or decimal!, answering decimal!; angles in degrees.
void native_square_root(Value& result, Value* args, int count);
void native_exp(Value& result, Value* args, int count);
void native_log_e(Value& result, Value* args, int count);
void native_log_10(Value& result, Value* args, int count);
void native_log_2(Value& result, Value* args, int count);
void native_sine(Value& result, Value* args, int count);
void native_cosine(Value& result, Value* args, int count);
void native_tangent(Value& result, Value* args, int count);
void native_arcsine(Value& result, Value* args, int count);
void native_arccosine(Value& result, Value* args, int count);
void native_arctangent(Value& result, Value* args, int count);

// A uniform draw per integer, pair component or tuple byte; seeding makes draws repeatable.
void native_random(Value& result, Value* args, int count);
void native_random_seed(Value& result, Value* args, int count);

// shift value bits: left for non-negative bits, arithmetic right for negative ones.
void native_shift(Value& result, Value* args, int count);

// Numeric predicates; a value of another datatype answers false.
void native_even_q(Value& result, Value* args, int count);
void native_odd_q(Value& result, Value* args, int count);
void native_zero_q(Value& result, Value* args, int count);
void native_positive_q(Value& result, Value* args, int count);
void native_negative_q(Value& result, Value* args, int count);

// Logic over the truth of any values: none, unset! and false are false.
void native_not(Value& result, Value* args, int count);
void native_and(Value& result, Value* args, int count);
void native_or(Value& result, Value* args, int count);
void native_xor(Value& result, Value* args, int count);
