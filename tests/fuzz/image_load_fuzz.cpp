// Fuzz entry point: image_from_bytes on arbitrary bytes (every decoder and the header
// fallback). It must answer none or an image within the pixel budget, never read or write
// outside its buffers. Seeds (scripts/fuzz) are small pictures of every format.
#include <cstdint>
#include <cstdlib>

#include "codecs/image_load.h"
#include "codecs/image_pixels.h"
#include "core/memory.h"
#include "core/series.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    memory_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Value image = image_from_bytes(data, size);
    if (image.type == TypeCode::None) return 0;
    if (image.type != TypeCode::Image || image.image->width < 1 || image.image->height < 1 ||
        !image_size_allowed(image.image->width, image.image->height))
        std::abort();
    // A fully transparent pixel is black; reading every pixel also lets the sanitizer see
    // a buffer shorter than the image's size.
    const uint8_t* pixels = image.image->pixels;
    size_t bytes = size_t(4) * image.image->width * image.image->height;
    for (size_t i = 0; i < bytes; i += 4)
        if (pixels[i + 3] == 255 && (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0)
            std::abort();
    return 0;
}
