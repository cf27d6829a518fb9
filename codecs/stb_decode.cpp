// stb_image compiled here, with only the formats PNG does not cover (libspng reads PNG)
// and no file access: its functions are private to this file.
#include "codecs/stb_decode.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "codecs/jpeg_read.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
// stb refuses a longer side itself: a second guard behind the budget checked below.
#define STBI_MAX_DIMENSIONS (1 << 20)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Most pixels one input byte stands for in the format the bytes start as. BMP is read
// uncompressed (1 bit a pixel at the least); TGA and PSD runs give at most 128 one-byte
// samples for two bytes. A smaller file declaring more is damaged or hostile: decoding
// it would fill a picture of the declared size from missing data (a 9 KB TGA declaring
// 11000 x 12000 pixels took seconds and a gigabyte).
int64_t most_pixels_per_byte(const uint8_t* bytes, size_t length) {
    constexpr int64_t BMP = 8;
    constexpr int64_t RUN_LENGTH = 64;
    if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return BMP;
    if (length >= 4 && std::memcmp(bytes, "GIF8", 4) == 0) return MOST_PIXELS_PER_INPUT_BYTE;
    if (jpeg_signature(bytes, length)) return MOST_JPEG_PIXELS_PER_BYTE;
    return RUN_LENGTH;  // PSD, and TGA, which has no signature
}

}  // namespace

DecodeStatus stb_decode(const uint8_t* bytes, size_t length, int64_t pixel_budget, Value& image) {
    if (length == 0 || length > INT_MAX) return DecodeStatus::Undecodable;
    int size = static_cast<int>(length);
    int width = 0;
    int height = 0;
    int channels = 0;
    // The header alone, first: its size decides whether decoding may start.
    if (!stbi_info_from_memory(bytes, size, &width, &height, &channels))
        return DecodeStatus::Undecodable;
    // A top-down BMP reports its height negative here; the decoder turns it positive.
    int64_t declared_width = std::abs(int64_t{width});
    int64_t declared_height = std::abs(int64_t{height});
    if (!image_size_allowed(declared_width, declared_height, pixel_budget) ||
        !image_size_plausible(declared_width, declared_height, length,
                              most_pixels_per_byte(bytes, length)))
        return DecodeStatus::Undecodable;
    std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(bytes, size, &width, &height, &channels, 4));
    // The decoder reads the header again; it must agree with the size checked above.
    if (!pixels || !image_size_allowed(width, height, pixel_budget))
        return DecodeStatus::Undecodable;
    Value decoded = make_image(width, height);
    rgba_to_image_pixels(decoded.image->pixels, pixels.get(), size_t(width) * size_t(height));
    image = decoded;
    return DecodeStatus::Decoded;
}
