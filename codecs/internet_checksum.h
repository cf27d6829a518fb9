// The 16-bit Internet checksum that `checksum/tcp` gives.
#pragma once

#include <cstddef>
#include <cstdint>

// The one's complement of the one's-complement sum of the bytes as big-endian 16-bit
// words; an odd last byte is added as it is (0 to 255), not as a word's high byte.
uint32_t internet_checksum(const uint8_t* bytes, size_t length);
