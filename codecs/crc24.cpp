// CRC-24, eight bytes a step.
//
// The 24-bit register is kept in the top three bytes of a 32-bit word, which turns the
// byte step crc = (crc << 8) ^ T[(crc >> 16) ^ b] into the common form of a 32-bit CRC
// without reflection. Eight tables, each the previous one advanced by a zero byte, then
// fold eight input bytes into the register per step (slicing by eight).
#include "codecs/crc24.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t POLYNOMIAL = 0x864CFB;
constexpr int SLICES = 8;

using Tables = std::array<std::array<uint32_t, 256>, SLICES>;

// tables[0][i]: the register after byte i enters an empty register; tables[k][i]: the same
// followed by k zero bytes. Entries are shifted up by 8 bits.
constexpr Tables make_tables() {
    Tables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t running = i << 16;
        for (int bit = 0; bit < 8; ++bit)
            running = (running & 0x800000) ? ((running << 1) ^ POLYNOMIAL) & 0xFFFFFF
                                           : (running << 1) & 0xFFFFFF;
        tables[0][i] = running << 8;
    }
    for (int k = 1; k < SLICES; ++k)
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous << 8) ^ tables[0][previous >> 24];
        }
    return tables;
}

constexpr Tables TABLES = make_tables();

uint32_t load_big_endian_32(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return std::endian::native == std::endian::little ? __builtin_bswap32(word) : word;
}

}  // namespace

uint32_t crc24(const uint8_t* bytes, size_t length) {
    if (length == 0) return 0;
    // The first byte enters both the starting value and the first step.
    uint32_t crc = ((length + bytes[0]) & 0xFFFFFF) << 8;
    const auto& t = TABLES;
    while (length >= SLICES) {
        uint32_t high = crc ^ load_big_endian_32(bytes);
        uint32_t low = load_big_endian_32(bytes + 4);
        crc = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^
              t[4][high & 0xFF] ^ t[3][low >> 24] ^ t[2][(low >> 16) & 0xFF] ^
              t[1][(low >> 8) & 0xFF] ^ t[0][low & 0xFF];
        bytes += SLICES;
        length -= SLICES;
    }
    while (length-- > 0) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *bytes++];
    return crc >> 8;
}
