// The size a picture's header declares, read without decoding: what a damaged picture
// still tells about itself.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the width and height from a GIF (GIF87a, GIF89a), PNG (signature and IHDR), BMP
// ("BM" and more than 26 bytes; a negative, top-down height counts by its size) or JPEG
// (the first start-of-frame marker) header. False when the bytes are none of these or the
// header is cut short. Sizes are as written: 0 or negative for a header that says so.
bool picture_header_size(const uint8_t* bytes, size_t length, int64_t& width, int64_t& height);
