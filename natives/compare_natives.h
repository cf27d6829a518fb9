// Handlers of the comparison natives: equality in its lax, strict and identity forms,
// ordering, and the two-value maximum and minimum.
#pragma once

#include "core/value.h"

// equal? and not-equal? (lax), strict-equal? and strict-not-equal?, same?.
void native_equal_q(Value& result, Value* args, int count);
void native_not_equal_q(Value& result, Value* args, int count);
void native_strict_equal_q(Value& result, Value* args, int count);
void native_strict_not_equal_q(Value& result, Value* args, int count);
void native_same_q(Value& result, Value* args, int count);

// Ordering by compare_values; values it does not order are neither lesser nor greater.
void native_lesser_q(Value& result, Value* args, int count);
void native_greater_q(Value& result, Value* args, int count);
void native_lesser_or_equal_q(Value& result, Value* args, int count);
void native_greater_or_equal_q(Value& result, Value* args, int count);

// Pairs and tuples component by component; any other values by compare_values, value1 on a tie.
void native_maximum(Value& result, Value* args, int count);
void native_minimum(Value& result, Value* args, int count);
