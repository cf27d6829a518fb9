// Bitsets: 256 bits in a 32-byte raw series, bit n being bit (n mod 8) of byte n / 8.
// The natives charset, complement and bitset?, and the bit helpers that find and the set
// operations use.
#pragma once

#include <cstdint>

#include "core/series.h"
#include "core/value.h"

constexpr int BITSET_BYTES = 32;

void native_charset(Value& result, Value* args, int count);
void native_complement(Value& result, Value* args, int count);
void native_bitset_q(Value& result, Value* args, int count);

// A new bitset with no bit set.
Value make_bitset();
// True when the bit for `byte` is set (bytes past a short series read as clear). Inline:
// parse and find test it once per input byte.
inline bool bitset_has(const Value& bitset, uint8_t byte) {
    const Series* bits = bitset.series;
    int32_t index = byte >> 3;
    return bits && index < bits->length && ((bits->bytes()[index] >> (byte & 7)) & 1) != 0;
}
void bitset_set(const Value& bitset, uint8_t byte);

enum class BitsetOperation : uint8_t { Union, Intersect, Exclude, Difference };
// A new bitset combining two bitsets byte by byte (OR, AND, AND NOT, XOR).
Value bitset_combine(const Value& a, const Value& b, BitsetOperation operation);
