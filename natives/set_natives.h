// De-duplication and set algebra: unique on blocks, and union, intersect, difference and
// exclude on two blocks (search equality, first-occurrence order) or two bitsets.
#pragma once

#include <cstdint>

#include "core/value.h"

void native_unique(Value& result, Value* args, int count);
void native_union(Value& result, Value* args, int count);
void native_intersect(Value& result, Value* args, int count);
void native_difference(Value& result, Value* args, int count);
void native_exclude(Value& result, Value* args, int count);

// Which equality a membership test uses: lax value equality (unique) or search equality
// without regard to case (the set operations).
enum class Membership : uint8_t { Lax, Search };

// A hash of a value consistent with the chosen equality: equal values hash alike.
uint64_t value_hash(const Value& value, Membership membership);
