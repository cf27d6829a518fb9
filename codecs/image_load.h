// Picture bytes into an image!: PNG through libspng, JPEG through libjpeg-turbo, BMP, GIF
// (first frame), PSD (composited image) and TGA through stb_image, and a blank image of the
// size a damaged picture's header declares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/image_pixels.h"
#include "core/value.h"

// The image! the bytes decode to; else a blank (opaque black) image of the size a GIF,
// PNG, BMP or JPEG header declares; else none. Pictures of more than `pixel_budget` pixels
// are none (the fuzz target passes a smaller budget to keep its runs quick). Never raises.
Value image_from_bytes(const uint8_t* bytes, size_t length,
                       int64_t pixel_budget = IMAGE_PIXEL_BUDGET);
