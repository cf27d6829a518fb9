// JPEG decoding through libjpeg-turbo (its TurboJPEG interface), loaded at first use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/image_pixels.h"
#include "core/value.h"

// Where the start-of-image marker ends when the bytes start with one (0xFF, any fill
// bytes, 0xD8); else 0.
size_t jpeg_signature(const uint8_t* bytes, size_t length);

// Most pixels one byte of a JPEG can stand for: every 8 x 8 block of a scan takes at
// least one bit (two in a baseline scan), so 512 pixels a byte for a grey picture, with a
// margin. A smaller file declaring more is missing most of its data; decoding it would
// fill the declared size from nothing.
constexpr int64_t MOST_JPEG_PIXELS_PER_BYTE = 1024;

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
