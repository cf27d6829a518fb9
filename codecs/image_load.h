// Picture bytes into an image!: PNG through libspng, JPEG, BMP, GIF (first frame), PSD
// (composited image) and TGA through stb_image, and a blank image of the size a damaged
// picture's header declares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/value.h"

// The image! the bytes decode to; else a blank (opaque black) image of the size a GIF,
// PNG, BMP or JPEG header declares; else none. Pictures beyond the pixel budget are none.
// Never raises.
Value image_from_bytes(const uint8_t* bytes, size_t length);
