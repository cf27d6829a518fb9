// PNG decoding through libspng, within the pixel budget.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/image_pixels.h"
#include "core/value.h"

// True when the bytes begin with the PNG signature.
bool png_signature(const uint8_t* bytes, size_t length);

// Decodes a PNG (any colour type and depth, interlaced or not, tRNS applied, 16-bit
// samples reduced to their high byte) into `image`. Refused when a chunk declares more
// bytes than any image of the header's size could need.
DecodeStatus png_decode(const uint8_t* bytes, size_t length, Value& image);
