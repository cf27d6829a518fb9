// Text encodings of bytes: base 2, base 16 and base 64, and %XX unescaping.
//
// Encoders and decoders append to a caller's series, so `enbase`, `debase`, `dehex` and the
// molding of binaries share one implementation and never build intermediate strings.
// Decoding never fails: characters outside the alphabet are skipped or read as zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/series.h"

// Appends the encoding of `length` bytes: base 16 as upper-case hex pairs, base 2 as eight
// bits a byte (most significant first), any other base as padded base 64; no line breaks.
void enbase_bytes(Series* out, const uint8_t* bytes, size_t length, int64_t base);

// Number of characters enbase_bytes appends for `length` bytes in `base`.
size_t enbase_length(size_t length, int64_t base);

// Appends the bytes that `length` characters of `text` decode to in `base` (16, 2, any
// other base as 64). Base 16 reads fixed pairs with non-digits as 0; bases 2 and 64 skip
// every character outside their alphabet and drop left-over bits.
void debase_bytes(Series* out, const uint8_t* text, size_t length, int64_t base);

// Appends `text` with every `%` followed by two hex digits replaced by the byte they encode;
// every other byte, `+` and a short `%` escape included, is copied unchanged.
void dehex_bytes(Series* out, const uint8_t* text, size_t length);

// Six-bit value of a base-64 character, or -1 for anything outside the alphabet.
int base64_digit_value(uint8_t character);

// Value of a hex digit of either case, or -1.
int hex_digit_value(uint8_t character);
