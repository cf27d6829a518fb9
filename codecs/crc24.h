// The 24-bit CRC that `checksum` gives by default.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-24 of the polynomial 0x864CFB, most significant bit first, whose starting value is
// the input length plus the first byte (0 for no input): 0 to 0xFFFFFF.
uint32_t crc24(const uint8_t* bytes, size_t length);

// The two ways `crc24` is computed, each reachable on its own for the tests: through
// tables (every processor), and by carry-less multiplication folding, which sets `crc` and
// answers true only on a processor that has the instructions.
uint32_t crc24_by_tables(const uint8_t* bytes, size_t length);
bool crc24_by_folding(const uint8_t* bytes, size_t length, uint32_t& crc);
