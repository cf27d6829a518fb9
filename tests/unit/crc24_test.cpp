// The CRC-24's two ways of computing (tables; carry-less multiplication folding) against a
// reference that shifts one bit at a time, over every length around the points where the
// folding changes step (one block, four lanes, the shortest folded input) and at every
// alignment, and over a long input. A script reaches only the way the processor picks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "codecs/crc24.h"

namespace {

uint32_t crc24_bit_by_bit(const uint8_t* bytes, size_t length) {
    if (length == 0) return 0;
    uint32_t crc = static_cast<uint32_t>((length + bytes[0]) & 0xFFFFFF);
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint32_t{bytes[i]} << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            if (crc & 0x1000000) crc ^= 0x1864CFB;
        }
    }
    return crc & 0xFFFFFF;
}

// Bytes from a fixed-seed generator: every byte value, no period a step could hide in.
std::vector<uint8_t> mixed_bytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

}  // namespace

TEST(Crc24, BothWaysEqualTheBitByBitReference) {
    std::vector<uint8_t> data = mixed_bytes(2048 + 16);
    uint32_t folded = 0;
    bool can_fold = crc24_by_folding(data.data(), 1, folded);
    if (!can_fold) std::printf("this processor has no carry-less multiply: tables only\n");
    for (size_t offset = 0; offset < 16; ++offset)
        for (size_t length = 0; length <= 1100; length += (length < 600 ? 1 : 37)) {
            const uint8_t* bytes = data.data() + offset;
            uint32_t expected = crc24_bit_by_bit(bytes, length);
            ASSERT_EQ(crc24_by_tables(bytes, length), expected)
                << "tables, offset " << offset << " length " << length;
            if (can_fold) {
                ASSERT_TRUE(crc24_by_folding(bytes, length, folded));
                ASSERT_EQ(folded, expected) << "folding, offset " << offset << " length "
                                            << length;
            }
            ASSERT_EQ(crc24(bytes, length), expected);
        }
}

TEST(Crc24, LongInputsAndExtremeBytes) {
    // A megabyte and some, of mixed bytes; of all ones (the first byte and the length both
    // carry into the starting value); and of zeros.
    std::vector<std::vector<uint8_t>> inputs = {mixed_bytes((1 << 20) + 77),
                                                std::vector<uint8_t>(300001, 0xFF),
                                                std::vector<uint8_t>(70000, 0)};
    for (const auto& input : inputs) {
        uint32_t expected = crc24_bit_by_bit(input.data(), input.size());
        EXPECT_EQ(crc24_by_tables(input.data(), input.size()), expected);
        EXPECT_EQ(crc24(input.data(), input.size()), expected);
    }
}
