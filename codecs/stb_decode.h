// JPEG (what libjpeg-turbo leaves), BMP, GIF (first frame), PSD (composited image) and TGA
// decoding through stb_image, within the pixel budget.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/image_pixels.h"
#include "core/value.h"

// Decodes the bytes into `image` when stb_image recognises one of the formats above. The
// declared size is read and checked first: no decoder allocates for a picture beyond the
// `pixel_budget` or beyond what the input could hold.
DecodeStatus stb_decode(const uint8_t* bytes, size_t length, int64_t pixel_budget, Value& image);
