// CRC-24: carry-less multiplication folding where the processor has it, eight bytes a
// step through tables everywhere else and for the last bytes.
//
// The 24-bit register is kept in the top three bytes of a 32-bit word. That turns the byte
// step crc = (crc << 8) ^ T[(crc >> 16) ^ b] into a plain 32-bit CRC without reflection,
// of the generator G = x^32 + 0x864CFB00 (the polynomial times x^8).
//
// Tables: eight of them, each the previous one advanced by a zero byte, fold eight input
// bytes into the register per step (slicing by eight).
//
// Folding: the message read as one long polynomial M, the register is M * x^32 mod G.
// Sixteen bytes at a time are kept as 128-bit polynomials whose sum is congruent to M
// modulo G; moving one of them n bits further along multiplies it by x^n, which for its two
// 64-bit halves is a carry-less product with the constants x^(n+64) mod G and x^n mod G.
// Four such sums run side by side (64 bytes a step) so that the multiplier's latency is
// hidden; the last 128 bits then go through the tables from an empty register.
#include "codecs/crc24.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The register (in its top 24 bits) after `length` more bytes.
uint32_t tables_update(uint32_t crc, const uint8_t* bytes, size_t length) {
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
    return crc;
}

// The register a message starts with: the length plus the first byte.
uint32_t starting_register(const uint8_t* bytes, size_t length) {
    return static_cast<uint32_t>((length + bytes[0]) & 0xFFFFFF) << 8;
}

#if defined(__x86_64__)

// x^n mod G, for the folding constants.
constexpr uint64_t x_power_mod_generator(int n) {
    constexpr uint64_t GENERATOR = (uint64_t{1} << 32) | (uint64_t{POLYNOMIAL} << 8);
    uint64_t remainder = 1;
    for (int i = 0; i < n; ++i) {
        remainder <<= 1;
        if (remainder & (uint64_t{1} << 32)) remainder ^= GENERATOR;
    }
    return remainder;
}

constexpr size_t BLOCK = 16;
constexpr size_t LANES = 4;
// Below this the tables are as quick: the folding has a fixed cost to start and end.
constexpr size_t SHORTEST_FOLDED = 256;
// Moves of one block and of all lanes: x^(n+64) mod G for a high half, x^n mod G for a low.
constexpr uint64_t ONE_BLOCK_HIGH = x_power_mod_generator(8 * BLOCK + 64);
constexpr uint64_t ONE_BLOCK_LOW = x_power_mod_generator(8 * BLOCK);
constexpr uint64_t ALL_LANES_HIGH = x_power_mod_generator(8 * BLOCK * LANES + 64);
constexpr uint64_t ALL_LANES_LOW = x_power_mod_generator(8 * BLOCK * LANES);

// Sixteen bytes as one 128-bit polynomial, the first byte's top bit the highest term.
__attribute__((target("pclmul,ssse3"))) inline __m128i load_block(const uint8_t* p) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// `value` moved along by the distance `constants` were made for.
__attribute__((target("pclmul,ssse3"))) inline __m128i fold(__m128i value, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(value, constants, 0x11),
                         _mm_clmulepi64_si128(value, constants, 0x00));
}

// The register after the whole message, for messages of at least SHORTEST_FOLDED bytes.
__attribute__((target("pclmul,ssse3"))) uint32_t folding_crc(uint32_t crc, const uint8_t* bytes,
                                                            size_t length) {
    const __m128i by_one_block = _mm_set_epi64x(static_cast<long long>(ONE_BLOCK_HIGH),
                                                static_cast<long long>(ONE_BLOCK_LOW));
    const __m128i by_all_lanes = _mm_set_epi64x(static_cast<long long>(ALL_LANES_HIGH),
                                                static_cast<long long>(ALL_LANES_LOW));
    // The starting register is added to the message's first 32 bits.
    __m128i lanes[LANES];
    for (size_t i = 0; i < LANES; ++i) lanes[i] = load_block(bytes + i * BLOCK);
    lanes[0] = _mm_xor_si128(lanes[0], _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
    bytes += LANES * BLOCK;
    length -= LANES * BLOCK;
    while (length >= LANES * BLOCK) {
        for (size_t i = 0; i < LANES; ++i)
            lanes[i] = _mm_xor_si128(fold(lanes[i], by_all_lanes), load_block(bytes + i * BLOCK));
        bytes += LANES * BLOCK;
        length -= LANES * BLOCK;
    }
    __m128i sum = lanes[0];
    for (size_t i = 1; i < LANES; ++i) sum = _mm_xor_si128(fold(sum, by_one_block), lanes[i]);
    while (length >= BLOCK) {
        sum = _mm_xor_si128(fold(sum, by_one_block), load_block(bytes));
        bytes += BLOCK;
        length -= BLOCK;
    }
    // The sum's 128 bits, as bytes in message order, through an empty register.
    alignas(16) uint8_t last[BLOCK];
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(sum, reverse));
    return tables_update(tables_update(0, last, BLOCK), bytes, length);
}

bool processor_can_fold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return can;
}

#endif

}  // namespace

uint32_t crc24_by_tables(const uint8_t* bytes, size_t length) {
    if (length == 0) return 0;
    return tables_update(starting_register(bytes, length), bytes, length) >> 8;
}

bool crc24_by_folding(const uint8_t* bytes, size_t length, uint32_t& crc) {
#if defined(__x86_64__)
    if (!processor_can_fold()) return false;
    if (length < SHORTEST_FOLDED) {
        crc = crc24_by_tables(bytes, length);
        return true;
    }
    crc = folding_crc(starting_register(bytes, length), bytes, length) >> 8;
    return true;
#else
    (void)bytes;
    (void)length;
    (void)crc;
    return false;
#endif
}

uint32_t crc24(const uint8_t* bytes, size_t length) {
    uint32_t crc;
    return crc24_by_folding(bytes, length, crc) ? crc : crc24_by_tables(bytes, length);
}
