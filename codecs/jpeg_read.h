// JPEG decoding through libjpeg-turbo (its TurboJPEG interface), loaded at first use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/image_pixels.h"
#include "core/value.h"

// True when the bytes start as a JPEG does (a start-of-image marker).
bool jpeg_signature(const uint8_t* bytes, size_t length);

// What a walk over a JPEG's segments finds before any decoder runs: the number of scans,
// and whether every Huffman table has at most the 256 codes a table can hold (stb_image
// writes past its tables for more).
struct JpegLayout {
    int64_t scans = 0;
    bool huffman_tables_sound = true;
};
JpegLayout jpeg_layout(const uint8_t* bytes, size_t length);

// Decodes a JPEG into `image`. The header's size is read and checked against the budget
// and the input first; pictures of more scans than their size allows are refused.
// Unsupported when the library is missing or the picture is CMYK or YCCK: another decoder
// may try. A picture cut short decodes, its missing part grey.
DecodeStatus jpeg_decode(const uint8_t* bytes, size_t length, int64_t pixel_budget, Value& image);
