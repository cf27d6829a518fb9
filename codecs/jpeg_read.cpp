// JPEG decoding with libjpeg-turbo's TurboJPEG functions, straight into the image's pixels.
//
// The library is opened when the first JPEG is loaded (dlopen), so that scripts which load
// no JPEG do not pay for it at start-up. Its decoder keeps its errors to itself (no
// messages on the terminal) and reports them by its result; warnings about damaged data
// leave a complete picture, which is kept.
#include "codecs/jpeg_read.h"

#include <turbojpeg.h>

#include <climits>
#include <cstring>
#include <memory>

#include "io/system_library.h"

namespace {

// The TurboJPEG functions used here, resolved when the library is first loaded.
struct TurboFunctions {
    decltype(&tjInitDecompress) init_decompress;
    decltype(&tjDecompressHeader3) decompress_header;
    decltype(&tjDecompress2) decompress;
    decltype(&tjGetErrorCode) error_code;
    decltype(&tjDestroy) destroy;
};

// The functions, or null when the library cannot be loaded.
const TurboFunctions* turbo() {
    static TurboFunctions functions;
    static bool loaded = [] {
        void* library = system_library_open("libturbojpeg.so.0");
        return library &&
               system_library_function(library, "tjInitDecompress", functions.init_decompress) &&
               system_library_function(library, "tjDecompressHeader3",
                                       functions.decompress_header) &&
               system_library_function(library, "tjDecompress2", functions.decompress) &&
               system_library_function(library, "tjGetErrorCode", functions.error_code) &&
               system_library_function(library, "tjDestroy", functions.destroy);
    }();
    return loaded ? &functions : nullptr;
}

// Accurate inverse transform and smooth chroma upsampling (the library's defaults when
// decoding, named so that they stay so), and a cap on progressive scans: a small file of
// thousands of scans would otherwise take minutes.
constexpr int DECODE_FLAGS = TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS;

// Most scans a picture may have for its size: every scan of a progressive picture passes
// over all of a component's blocks, even one with no data at all, so a small file of many
// empty scans costs time in proportion to scans x pixels (ten thousand such scans on a
// 4000 x 4000 picture: stb_image was stopped after 5 s of processor time, libjpeg-turbo's
// own limit of 500 scans still took 0.86 s). Encoders write 6 to 10 scans; this allows a
// 4000 x 3000 photograph 178 and refuses the hostile file before decoding.
constexpr int64_t MOST_SCAN_PIXELS = int64_t{1} << 31;

// Markers without a length after them: TEM, the restart markers, SOI and EOI.
bool marker_stands_alone(uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

// True when every Huffman table a DHT segment of `declared` bytes (its length field, less
// the field) defines, from `at`, has at most 256 codes. Tables are read as a decoder reads
// them: while the declared length lasts, and on past the segment's end if a table says
// so; bytes past the input count as 0.
bool huffman_tables_sound(const uint8_t* bytes, size_t length, size_t at, int64_t declared) {
    constexpr size_t TABLE_HEAD = 17;  // class and number, then the count of each length
    constexpr int MOST_CODES = 256;
    while (declared > 0 && at < length) {
        int codes = 0;
        for (size_t i = 1; i < TABLE_HEAD && at + i < length; ++i) codes += bytes[at + i];
        if (codes > MOST_CODES) return false;
        at += TABLE_HEAD + static_cast<size_t>(codes);
        declared -= static_cast<int64_t>(TABLE_HEAD) + codes;
    }
    return true;
}

}  // namespace

JpegLayout jpeg_layout(const uint8_t* bytes, size_t length) {
    constexpr uint8_t DEFINE_HUFFMAN_TABLES = 0xC4;
    constexpr uint8_t END_OF_IMAGE = 0xD9;
    constexpr uint8_t START_OF_SCAN = 0xDA;
    JpegLayout layout;
    size_t at = jpeg_signature(bytes, length);
    if (at == 0) return layout;
    while (at + 1 < length) {
        if (bytes[at] != 0xFF) return layout;  // damaged: the decoder will say so
        uint8_t marker = bytes[at + 1];
        at += 2;
        if (marker == 0xFF) {  // fill byte
            --at;
            continue;
        }
        if (marker == END_OF_IMAGE) return layout;
        if (marker_stands_alone(marker)) continue;
        if (at + 2 > length) return layout;
        size_t segment = (size_t{bytes[at]} << 8) | bytes[at + 1];
        if (marker == DEFINE_HUFFMAN_TABLES &&
            !huffman_tables_sound(bytes, length, at + 2, static_cast<int64_t>(segment) - 2))
            layout.huffman_tables_sound = false;
        at += segment;
        if (marker != START_OF_SCAN) continue;
        ++layout.scans;
        // The entropy-coded data runs to the next 0xFF (and any fill bytes after it)
        // followed by neither 0 nor a restart marker: decoders read FF FF ... FF 00 as data.
        while (at + 1 < length) {
            const void* found = std::memchr(bytes + at, 0xFF, length - at - 1);
            if (!found) return layout;
            size_t next = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes) + 1;
            while (next < length && bytes[next] == 0xFF) ++next;
            if (next >= length) return layout;
            if (bytes[next] != 0 && !(bytes[next] >= 0xD0 && bytes[next] <= 0xD7)) {
                at = next - 1;
                break;
            }
            at = next + 1;
        }
    }
    return layout;
}

namespace {

// Decoded pixels have the fourth byte 255 (opaque); an image! wants 0 there.
void make_opaque_pixels_transparency_zero(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, pixels + 4 * i, 4);
        pixel &= 0x00FFFFFFu;
        std::memcpy(pixels + 4 * i, &pixel, 4);
    }
}

}  // namespace

size_t jpeg_signature(const uint8_t* bytes, size_t length) {
    // Fill bytes (0xFF) may come before the marker's code; stb_image takes them, so they
    // are read as a JPEG here too and kept from it.
    if (length < 2 || bytes[0] != 0xFF) return 0;
    size_t at = 1;
    while (at < length && bytes[at] == 0xFF) ++at;
    return at < length && bytes[at] == 0xD8 ? at + 1 : 0;
}

DecodeStatus jpeg_decode(const uint8_t* bytes, size_t length, int64_t pixel_budget, Value& image) {
    const TurboFunctions* functions = turbo();
    if (!functions) return DecodeStatus::Unsupported;
    if (length > ULONG_MAX) return DecodeStatus::Undecodable;
    tjhandle handle = functions->init_decompress();
    if (!handle) return DecodeStatus::Undecodable;
    auto destroy = [functions](void* h) { functions->destroy(h); };
    std::unique_ptr<void, decltype(destroy)> owned(handle, destroy);

    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colour_space = 0;
    // A tables-only stream answers without a size: width and height stay 0 and are refused.
    if (functions->decompress_header(handle, bytes, length, &width, &height, &subsampling,
                                     &colour_space) != 0 ||
        !image_size_allowed(width, height, pixel_budget) ||
        !image_size_plausible(width, height, length, MOST_JPEG_PIXELS_PER_BYTE))
        return DecodeStatus::Undecodable;
    // Checked before any decoder runs, this one or the other.
    if (jpeg_layout(bytes, length).scans * int64_t{width} * height > MOST_SCAN_PIXELS)
        return DecodeStatus::Refused;
    // CMYK and YCCK pictures are left to the other decoder (this one gives no RGB of them).
    if (colour_space == TJCS_CMYK || colour_space == TJCS_YCCK) return DecodeStatus::Unsupported;

    Value decoded = make_image(width, height);
    uint8_t* pixels = decoded.image->pixels;
    if (functions->decompress(handle, bytes, length, pixels, width, 4 * width, height, TJPF_RGBX,
                              DECODE_FLAGS) != 0 &&
        functions->error_code(handle) != TJERR_WARNING)
        return DecodeStatus::Undecodable;
    make_opaque_pixels_transparency_zero(pixels, size_t(width) * size_t(height));
    image = decoded;
    return DecodeStatus::Decoded;
}
