// Searching: find, select and replace, and the search equality that find, select and the
// block set operations share. Search equality is the lax equality of values, except that a
// datatype! search value matches any element of that type and, unless case matters, chars
// and string!s compare ignoring ASCII letter case.
#pragma once

#include <cstdint>

#include "core/value.h"

void native_find(Value& result, Value* args, int count);
void native_select(Value& result, Value* args, int count);
void native_replace(Value& result, Value* args, int count);

// ASCII letter folded to lower case; every other byte unchanged.
inline uint8_t fold_case(uint8_t byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte + 32) : byte;
}

// Whether `element` (of the searched collection) matches the search value `value`.
bool search_equal(const Value& element, const Value& value, bool case_sensitive);
