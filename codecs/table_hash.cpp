// lookup2 over upper-cased bytes: twelve bytes a round into three 32-bit words, the
// length, then the rest (in reverse) and a final mix.
#include "codecs/table_hash.h"

#include <array>

namespace {

constexpr uint32_t GOLDEN_RATIO = 0x9E3779B9;

// ASCII a-z, and the Latin-1 lower-case letters (0xE0-0xFE but the division sign 0xF7,
// and the four of 0x9A-0xFF whose capitals sit elsewhere), to their capitals.
constexpr std::array<uint8_t, 256> make_upper_case() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    for (int i = 'a'; i <= 'z'; ++i) table[i] = static_cast<uint8_t>(i - 0x20);
    for (int i = 0xE0; i <= 0xFE; ++i)
        if (i != 0xF7) table[i] = static_cast<uint8_t>(i - 0x20);
    table[0x9A] = 0x8A;
    table[0x9D] = 0x8D;
    table[0x9E] = 0x8E;
    table[0xFF] = 0x9F;
    return table;
}

constexpr std::array<uint8_t, 256> UPPER_CASE = make_upper_case();

void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b; a -= c; a ^= c >> 13;
    b -= c; b -= a; b ^= a << 8;
    c -= a; c -= b; c ^= b >> 13;
    a -= b; a -= c; a ^= c >> 12;
    b -= c; b -= a; b ^= a << 16;
    c -= a; c -= b; c ^= b >> 5;
    a -= b; a -= c; a ^= c >> 3;
    b -= c; b -= a; b ^= a << 10;
    c -= a; c -= b; c ^= b >> 15;
}

uint32_t upper_word(const uint8_t* p) {
    return uint32_t{UPPER_CASE[p[0]]} | (uint32_t{UPPER_CASE[p[1]]} << 8) |
           (uint32_t{UPPER_CASE[p[2]]} << 16) | (uint32_t{UPPER_CASE[p[3]]} << 24);
}

}  // namespace

uint32_t table_hash(const uint8_t* bytes, size_t length) {
    uint32_t a = GOLDEN_RATIO;
    uint32_t b = GOLDEN_RATIO;
    uint32_t c = GOLDEN_RATIO;
    size_t left = length;
    while (left >= 12) {
        a += upper_word(bytes);
        b += upper_word(bytes + 4);
        c += upper_word(bytes + 8);
        mix(a, b, c);
        bytes += 12;
        left -= 12;
    }
    c += static_cast<uint32_t>(length);
    // The i-th byte counted from the last goes where lookup2 puts its i-th tail byte: bytes
    // 0-3 into a, 4-7 into b, 8-10 into c from its second byte up.
    for (size_t i = 0; i < left; ++i) {
        uint32_t byte = UPPER_CASE[bytes[left - 1 - i]];
        if (i < 4) {
            a += byte << (8 * i);
        } else if (i < 8) {
            b += byte << (8 * (i - 4));
        } else {
            c += byte << (8 * (i - 7));
        }
    }
    mix(a, b, c);
    return c;
}
