// PNG decoding: libspng reads the header, the size is checked against the budget and the
// input, and the pixels are decoded straight into the new image's buffer.
//
// libspng is opened when the first PNG is decoded (dlopen), so that scripts which decode
// none do not pay for it, and for the zlib it pulls along, at start-up.
#include "codecs/png_read.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "io/system_library.h"

namespace {

// The libspng functions used here, resolved when the library is first loaded.
struct SpngFunctions {
    decltype(&spng_ctx_new) ctx_new;
    decltype(&spng_ctx_free) ctx_free;
    decltype(&spng_set_png_buffer) set_png_buffer;
    decltype(&spng_get_ihdr) get_ihdr;
    decltype(&spng_decoded_image_size) decoded_image_size;
    decltype(&spng_decode_image) decode_image;
};

// The functions, or null when the library cannot be loaded.
const SpngFunctions* spng() {
    static SpngFunctions functions;
    static bool loaded = [] {
        void* library = system_library_open("libspng.so.0");
        return library &&
               system_library_function(library, "spng_ctx_new", functions.ctx_new) &&
               system_library_function(library, "spng_ctx_free", functions.ctx_free) &&
               system_library_function(library, "spng_set_png_buffer",
                                       functions.set_png_buffer) &&
               system_library_function(library, "spng_get_ihdr", functions.get_ihdr) &&
               system_library_function(library, "spng_decoded_image_size",
                                       functions.decoded_image_size) &&
               system_library_function(library, "spng_decode_image", functions.decode_image);
    }();
    return loaded ? &functions : nullptr;
}

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Room a chunk may take beyond the image's raw size: ancillary chunks (profiles, text)
// of an ordinary file stay well below this.
constexpr size_t CHUNK_ALLOWANCE = 16 << 20;

struct ContextFree {
    void operator()(spng_ctx* context) const { spng()->ctx_free(context); }
};

// Bytes of the image's raw data (a filter byte a row, then 16-bit RGBA at most: 8 bytes a
// pixel) plus the allowance: no chunk of a real file of this size is larger.
size_t chunk_limit(uint32_t width, uint32_t height) {
    size_t raw = (1 + 8 * size_t{width}) * size_t{height};
    return raw + raw / 16 + CHUNK_ALLOWANCE;
}

// True when no chunk declares more than `limit` bytes. The walk stops where the input
// ends: a file cut short is the decoder's to judge.
bool png_chunks_within(const uint8_t* bytes, size_t length, size_t limit) {
    constexpr size_t CHUNK_FRAME = 12;  // length, type and CRC around the data
    size_t at = sizeof PNG_SIGNATURE;
    while (length - at >= CHUNK_FRAME) {
        const uint8_t* p = bytes + at;
        size_t data = (size_t{p[0]} << 24) | (size_t{p[1]} << 16) | (size_t{p[2]} << 8) | p[3];
        if (data > limit) return false;
        if (data > length - at - CHUNK_FRAME) return true;
        at += CHUNK_FRAME + data;
    }
    return true;
}

}  // namespace

bool png_signature(const uint8_t* bytes, size_t length) {
    return length >= sizeof PNG_SIGNATURE &&
           std::memcmp(bytes, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0;
}

DecodeStatus png_decode(const uint8_t* bytes, size_t length, int64_t pixel_budget, Value& image) {
    const SpngFunctions* library = spng();
    if (!library) return DecodeStatus::Undecodable;
    std::unique_ptr<spng_ctx, ContextFree> context(library->ctx_new(0));
    if (!context) return DecodeStatus::Undecodable;
    spng_ctx* png = context.get();
    if (library->set_png_buffer(png, bytes, length) != 0) return DecodeStatus::Undecodable;
    spng_ihdr header{};
    if (library->get_ihdr(png, &header) != 0) return DecodeStatus::Undecodable;
    if (!image_size_allowed(header.width, header.height, pixel_budget) ||
        !image_size_plausible(header.width, header.height, length))
        return DecodeStatus::Undecodable;
    // A chunk larger than the whole image could need is no truncated file but a lie (a
    // 1x1 picture with a gigabyte of data): refused outright.
    if (!png_chunks_within(bytes, length, chunk_limit(header.width, header.height)))
        return DecodeStatus::Refused;
    size_t size = 0;
    if (library->decoded_image_size(png, SPNG_FMT_RGBA8, &size) != 0)
        return DecodeStatus::Undecodable;

    Value decoded =
        make_image(static_cast<int32_t>(header.width), static_cast<int32_t>(header.height));
    int status =
        library->decode_image(png, decoded.image->pixels, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (status != 0) return DecodeStatus::Undecodable;
    rgba_to_image_pixels(decoded.image->pixels, decoded.image->pixels,
                         size_t{header.width} * header.height);
    image = decoded;
    return DecodeStatus::Decoded;
}
