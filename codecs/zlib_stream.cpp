// zlib streams through the zlib library: one-call deflate into a series, a piecewise
// writer for the PNG encoder, and the checked, bounded inflate behind `decompress`.
#include "codecs/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int COMPRESS_LEVEL = 6;
constexpr uint8_t ZLIB_DEFLATE_WITH_32K_WINDOW = 0x78;
constexpr uint8_t ZLIB_PRESET_DICTIONARY = 0x20;
constexpr size_t ZLIB_HEADER_SIZE = 2;
constexpr size_t ADLER_SIZE = 4;
// Deflate cannot express more than 258 bytes in one 2-bit code pair, so no stream inflates
// to more than about 1032 times its size; a size hint beyond that is a lie.
constexpr size_t MOST_INFLATION = 1032;
constexpr size_t SMALLEST_OUTPUT = 1024;
// Output is produced, and its Adler-32 summed, this much at a time, so that the sum reads
// bytes still in the cache.
constexpr size_t INFLATE_STEP = 256 * 1024;

uint32_t read_big_endian_32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A z_stream whose zlib state is released however the scope ends (a series that cannot
// grow raises an error through it).
struct InflateStream {
    z_stream stream{};
    bool ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    ~InflateStream() {
        if (ready) inflateEnd(&stream);
    }
};

struct DeflateStream {
    explicit DeflateStream(int level) : ready(deflateInit(&stream, level) == Z_OK) {}
    z_stream stream{};
    bool ready;
    ~DeflateStream() {
        if (ready) deflateEnd(&stream);
    }
};

}  // namespace

size_t zlib_deflate_bound(size_t length) { return compressBound(static_cast<uLong>(length)); }

bool zlib_deflate(Series* out, const uint8_t* data, size_t length) {
    if (length > UINT_MAX) return false;
    size_t bound = zlib_deflate_bound(length);
    // Room first: growing the series may raise, and no zlib state is held yet.
    uint8_t* to = series_open_bytes(out, bound);
    DeflateStream deflater(COMPRESS_LEVEL);
    if (!deflater.ready) return false;
    z_stream& stream = deflater.stream;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = to;
    stream.avail_out = static_cast<uInt>(bound);
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) return false;
    series_commit_bytes(out, stream.total_out);
    return true;
}

struct ZlibWriter::State {
    explicit State(int level) : deflater(level) {}
    DeflateStream deflater;
};

ZlibWriter::ZlibWriter(size_t total, int level) : state_(new State(level)) {
    if (!state_->deflater.ready || total > UINT_MAX) return;
    capacity_ = zlib_deflate_bound(total);
    buffer_ = static_cast<uint8_t*>(std::malloc(capacity_));
    ok_ = buffer_ != nullptr;
}

ZlibWriter::~ZlibWriter() {
    std::free(buffer_);
    delete state_;
}

void ZlibWriter::write(const uint8_t* data, size_t length, bool last) {
    if (!ok_) return;
    z_stream& stream = state_->deflater.stream;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = buffer_ + size_;
    stream.avail_out = static_cast<uInt>(capacity_ - size_);
    int status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
    size_ = capacity_ - stream.avail_out;
    // The buffer holds the bound for the whole input, so every piece is taken whole.
    bool done = last ? status == Z_STREAM_END : status == Z_OK && stream.avail_in == 0;
    if (!done) ok_ = false;
}

Series* zlib_inflate(const uint8_t* data, size_t length, size_t size_hint, size_t limit) {
    if (length < ZLIB_HEADER_SIZE || data[0] != ZLIB_DEFLATE_WITH_32K_WINDOW ||
        (data[1] & ZLIB_PRESET_DICTIONARY) || length > UINT_MAX)
        return nullptr;
    size_t most = std::min(limit, length * MOST_INFLATION);
    size_t first = size_hint > 0 && size_hint <= most
                       ? size_hint
                       : std::min(most, std::max(SMALLEST_OUTPUT, length * 4));
    Series* out = series_new(SeriesKind::Text, static_cast<int32_t>(std::max<size_t>(first, 1)));

    InflateStream inflater;
    if (!inflater.ready) return nullptr;
    z_stream& stream = inflater.stream;
    stream.next_in = const_cast<Bytef*>(data + ZLIB_HEADER_SIZE);
    stream.avail_in = static_cast<uInt>(length - ZLIB_HEADER_SIZE);
    uLong adler = adler32(0, nullptr, 0);
    for (;;) {
        size_t produced = static_cast<size_t>(out->length);
        if (produced >= limit) return nullptr;
        if (produced == static_cast<size_t>(out->capacity))
            series_reserve(out, int64_t{out->capacity} + 1);
        size_t room = std::min({static_cast<size_t>(out->capacity) - produced, limit - produced,
                                INFLATE_STEP});
        uint8_t* to = out->bytes() + produced;
        stream.next_out = to;
        stream.avail_out = static_cast<uInt>(room);
        int status = inflate(&stream, Z_NO_FLUSH);
        size_t written = room - stream.avail_out;
        adler = adler32(adler, to, static_cast<uInt>(written));
        out->length += static_cast<int32_t>(written);
        if (status == Z_STREAM_END) break;
        if (status == Z_OK) continue;
        // Z_BUF_ERROR with input left only means the output was full; anything else is
        // bad data or data that ends early.
        if (status != Z_BUF_ERROR || stream.avail_in == 0) return nullptr;
    }
    // The Adler-32 is checked when it is there; a stream cut right after its final block
    // (no trailer at all) is still accepted.
    if (stream.avail_in >= ADLER_SIZE && read_big_endian_32(stream.next_in) != adler)
        return nullptr;
    series_terminate(out);
    return out;
}
