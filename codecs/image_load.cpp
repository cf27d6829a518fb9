// image_from_bytes: the decoders in turn, then the blank image a damaged picture's header
// still sizes. Every size, decoded or declared, passes the pixel budget before anything is
// allocated for it.
#include "codecs/image_load.h"

#include "codecs/image_header.h"
#include "codecs/image_pixels.h"
#include "codecs/jpeg_read.h"
#include "codecs/png_read.h"
#include "codecs/stb_decode.h"

namespace {

// libspng reads PNG and libjpeg-turbo JPEG; stb_image reads the other formats, and the
// JPEGs libjpeg-turbo leaves (CMYK, or all of them when the library is missing). A JPEG
// libjpeg-turbo found damaged or hostile is not tried again: stb_image has no limit on
// progressive scans.
DecodeStatus decode_picture(const uint8_t* bytes, size_t length, int64_t pixel_budget,
                            Value& image) {
    if (png_signature(bytes, length)) return png_decode(bytes, length, pixel_budget, image);
    if (jpeg_signature(bytes, length)) {
        DecodeStatus status = jpeg_decode(bytes, length, pixel_budget, image);
        if (status != DecodeStatus::Unsupported) return status;
        if (!jpeg_layout(bytes, length).huffman_tables_sound) return DecodeStatus::Undecodable;
    }
    return stb_decode(bytes, length, pixel_budget, image);
}

}  // namespace

Value image_from_bytes(const uint8_t* bytes, size_t length, int64_t pixel_budget) {
    Value image = make_none();
    DecodeStatus status = decode_picture(bytes, length, pixel_budget, image);
    if (status == DecodeStatus::Decoded) return image;
    if (status == DecodeStatus::Refused) return make_none();
    int64_t width = 0;
    int64_t height = 0;
    if (!picture_header_size(bytes, length, width, height)) return make_none();
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (!image_size_allowed(width, height, pixel_budget)) return make_none();
    return make_image(static_cast<int32_t>(width), static_cast<int32_t>(height));
}
