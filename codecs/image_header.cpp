// Header sizes of GIF, PNG, BMP and JPEG. Every field is read in 64 bits, so a size of
// 0x80000000 or a product of two large sides cannot wrap.
#include "codecs/image_header.h"

#include <cstring>

#include "codecs/png_read.h"

namespace {

int64_t little_endian_16(const uint8_t* p) { return p[0] | (p[1] << 8); }
int64_t big_endian_16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

int64_t big_endian_32(const uint8_t* p) {
    return (int64_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

int64_t little_endian_signed_32(const uint8_t* p) {
    uint32_t n = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
    return static_cast<int32_t>(n);
}

bool gif_size(const uint8_t* bytes, size_t length, int64_t& width, int64_t& height) {
    if (length <= 10) return false;
    if (std::memcmp(bytes, "GIF87a", 6) != 0 && std::memcmp(bytes, "GIF89a", 6) != 0) return false;
    width = little_endian_16(bytes + 6);
    height = little_endian_16(bytes + 8);
    return true;
}

bool png_size(const uint8_t* bytes, size_t length, int64_t& width, int64_t& height) {
    if (length < 25 || !png_signature(bytes, length) || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    width = big_endian_32(bytes + 16);
    height = big_endian_32(bytes + 20);
    return true;
}

bool bmp_size(const uint8_t* bytes, size_t length, int64_t& width, int64_t& height) {
    if (length <= 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    width = little_endian_signed_32(bytes + 18);
    height = little_endian_signed_32(bytes + 22);
    if (height < 0) height = -height;
    return true;
}

// Walks the segments from the start of the data to the first start-of-frame marker
// (0xC0 to 0xC3), which holds the height and then the width.
bool jpeg_size(const uint8_t* bytes, size_t length, int64_t& width, int64_t& height) {
    if (length < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) return false;
    constexpr size_t SHORTEST_REST = 10;
    size_t at = 2;
    while (length - at >= SHORTEST_REST) {
        const uint8_t* marker = bytes + at;
        if (marker[0] != 0xFF) {
            ++at;
        } else if (marker[1] >= 0xC0 && marker[1] <= 0xC3) {
            height = big_endian_16(marker + 5);
            width = big_endian_16(marker + 7);
            return true;
        } else {
            int64_t segment = big_endian_16(marker + 2);
            if (segment <= 1) return false;
            at += 2 + static_cast<size_t>(segment);
            if (at >= length) return false;
        }
    }
    return false;
}

}  // namespace

bool picture_header_size(const uint8_t* bytes, size_t length, int64_t& width, int64_t& height) {
    return gif_size(bytes, length, width, height) || png_size(bytes, length, width, height) ||
           bmp_size(bytes, length, width, height) || jpeg_size(bytes, length, width, height);
}
