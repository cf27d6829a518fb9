// compress and decompress: a zlib stream followed by the input length, 32 bits little-endian.
//
// Decompression trusts nothing in its input: the length trailer only sizes the first
// allocation, and the output is bounded by the largest series.
#include <algorithm>

#include "codecs/codec_natives.h"
#include "codecs/zlib_stream.h"
#include "core/series.h"
#include "natives/args.h"

namespace {

constexpr size_t LENGTH_TRAILER_SIZE = 4;
// A text series keeps a terminator past its bytes, so it holds one byte less than the
// largest series.
constexpr size_t DECOMPRESS_LIMIT = SERIES_MAX_LENGTH - 1;

// A result whose capacity far exceeds its length (well-compressed data was given room for
// the worst case) is copied into a series of its own size.
Value binary_fitted(Series* series) {
    constexpr int32_t SLACK_WORTH_A_COPY = 64 * 1024;
    if (series->capacity - series->length > std::max(SLACK_WORTH_A_COPY, series->length / 4))
        series = series_copy_range(series, 0, series->length);
    return make_series_value(TypeCode::Binary, series);
}

}  // namespace

void native_compress(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    ByteRange input{};
    if (value.type == TypeCode::String) {
        input = value_bytes_from_position(value);
    } else if (value.type == TypeCode::Binary) {
        // A binary is compressed whole: its index is not applied.
        input = {value.series->bytes(), value.series->length};
    } else {
        result = value;
        return;
    }
    size_t length = static_cast<size_t>(input.length);
    // Room for the worst case at once, so the series is not grown by doubling past it.
    size_t room = zlib_deflate_bound(length) + LENGTH_TRAILER_SIZE;
    int32_t capacity = room <= SERIES_MAX_LENGTH ? static_cast<int32_t>(room) : 1;
    Series* out = series_new(SeriesKind::Raw, capacity);
    if (!zlib_deflate(out, input.data, length)) {
        result = make_none();
        return;
    }
    uint8_t trailer[LENGTH_TRAILER_SIZE];
    for (size_t i = 0; i < LENGTH_TRAILER_SIZE; ++i)
        trailer[i] = static_cast<uint8_t>(length >> (8 * i));
    series_append_bytes(out, trailer, sizeof trailer);
    result = binary_fitted(out);
}

void native_decompress(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    if (value.type != TypeCode::Binary) {
        result = value;
        return;
    }
    const uint8_t* data = value.series->bytes();
    size_t length = static_cast<size_t>(value.series->length);
    size_t hint = 0;
    if (length >= LENGTH_TRAILER_SIZE) {
        const uint8_t* tail = data + length - LENGTH_TRAILER_SIZE;
        for (size_t i = 0; i < LENGTH_TRAILER_SIZE; ++i) hint |= size_t{tail[i]} << (8 * i);
    }
    Series* out = zlib_inflate(data, length, hint, DECOMPRESS_LIMIT);
    result = out ? make_series_value(TypeCode::String, out) : make_none();
}
