// What every picture decoder shares: the pixel budget and the pixel convention of image!.
//
// Decoders give red, green, blue and alpha; an image! holds red, green, blue and
// transparency (255 - alpha), with fully transparent pixels black. The budget bounds the
// pixels any picture may declare before a byte of it is allocated.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Pixels are moved as 32-bit words whose top byte is the fourth byte.
static_assert(std::endian::native == std::endian::little, "pixel words are little-endian");

// Most pixels a loaded picture may have (512 MB of pixels): anything larger is refused.
constexpr int64_t IMAGE_PIXEL_BUDGET = int64_t{1} << 27;

// Most pixels one input byte can stand for in any format read here (a 1-bit PNG row of
// deflated zeros comes closest, near 8300). A picture declaring more for its size cannot
// decode, so its decoder is not started and the header's size is used as it is.
constexpr int64_t MOST_PIXELS_PER_INPUT_BYTE = int64_t{1} << 14;

// Outcome of one decoder.
enum class DecodeStatus {
    Decoded,       // the image is complete
    Undecodable,   // not this format, or damaged: the header's size may still serve
    Refused,       // hostile (a chunk beyond any sane size): answer none
    Unsupported,   // a variant this decoder leaves to another: let it try
};

// True when a picture of width x height is within `budget` pixels (both at least 1).
inline bool image_size_allowed(int64_t width, int64_t height, int64_t budget) {
    return width >= 1 && height >= 1 && width <= budget && height <= budget &&
           width * height <= budget;
}

// True when `length` input bytes can hold a picture of width x height, in a format whose
// one byte stands for at most `pixels_per_byte` pixels.
inline bool image_size_plausible(int64_t width, int64_t height, size_t length,
                                 int64_t pixels_per_byte = MOST_PIXELS_PER_INPUT_BYTE) {
    return width * height <= static_cast<int64_t>(length) * pixels_per_byte;
}

// Copies `count` RGBA pixels into image! pixels (`to` may equal `from`): transparency is
// 255 - alpha, and a pixel of alpha 0 becomes black.
inline void rgba_to_image_pixels(uint8_t* to, const uint8_t* from, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, from + 4 * i, 4);
        // Little-endian: alpha is the top byte. 255 - a == a ^ 255; alpha 0 keeps no colour.
        uint32_t keep = (pixel >> 24) == 0 ? 0 : 0xFFFFFFFFu;
        pixel = (pixel & keep) ^ 0xFF000000u;
        std::memcpy(to + 4 * i, &pixel, 4);
    }
}
