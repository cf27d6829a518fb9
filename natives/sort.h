// Ordering: sort, and the extreme-element natives maximum-of and minimum-of.
#pragma once

#include "core/value.h"

void native_sort(Value& result, Value* args, int count);
void native_maximum_of(Value& result, Value* args, int count);
void native_minimum_of(Value& result, Value* args, int count);
