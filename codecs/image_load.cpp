// image_from_bytes: the decoders in turn, then the blank image a damaged picture's header
// still sizes. Every size, decoded or declared, passes the pixel budget before anything is
// allocated for it.
#include "codecs/image_load.h"

#include "codecs/image_header.h"
#include "codecs/image_pixels.h"
#include "codecs/png_read.h"
#include "codecs/stb_decode.h"

Value image_from_bytes(const uint8_t* bytes, size_t length) {
    Value image = make_none();
    DecodeStatus status = png_signature(bytes, length) ? png_decode(bytes, length, image)
                                                       : stb_decode(bytes, length, image);
    if (status == DecodeStatus::Decoded) return image;
    if (status == DecodeStatus::Refused) return make_none();
    int64_t width = 0;
    int64_t height = 0;
    if (!picture_header_size(bytes, length, width, height)) return make_none();
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (!image_size_allowed(width, height)) return make_none();
    return make_image(static_cast<int32_t>(width), static_cast<int32_t>(height));
}
