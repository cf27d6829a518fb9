// The enbase, debase and dehex natives: slot reading around the codecs of base_encoding.
#include "natives/encoding_natives.h"

#include "codecs/base_encoding.h"
#include "core/series.h"
#include "natives/args.h"

namespace {

// Slot of the base in `value /base base`; read whenever it holds an integer.
constexpr int BASE_SLOT = 2;
constexpr int64_t DEFAULT_BASE = 64;

// The bytes of a byte series from `start`, clamped into the series.
const uint8_t* bytes_at(const Series* series, int64_t start, size_t& length) {
    if (start < 0) start = 0;
    if (start > series->length) start = series->length;
    length = static_cast<size_t>(series->length - start);
    return series->bytes() + start;
}

}  // namespace

void native_enbase(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    int64_t base = integer_arg_or(args, count, BASE_SLOT, DEFAULT_BASE);
    Series* out = series_new(SeriesKind::Text, 32);
    size_t length = 0;
    if (value.type == TypeCode::Binary) {
        // A binary is encoded whole: its index is not applied.
        const uint8_t* bytes = bytes_at(value.series, 0, length);
        enbase_bytes(out, bytes, length, base);
    } else if (value.type == TypeCode::String) {
        const uint8_t* bytes = bytes_at(value.series, value.position, length);
        enbase_bytes(out, bytes, length, base);
    }
    result = make_series_value(TypeCode::String, out);
}

void native_debase(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    int64_t base = integer_arg_or(args, count, BASE_SLOT, DEFAULT_BASE);
    Series* out = series_new(SeriesKind::Raw, 32);
    if (value.type == TypeCode::String) {
        size_t length = 0;
        const uint8_t* text = bytes_at(value.series, value.position, length);
        debase_bytes(out, text, length, base);
    }
    result = make_series_value(TypeCode::Binary, out);
}

void native_dehex(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    if (value.type != TypeCode::String) {
        result = value;
        return;
    }
    size_t length = 0;
    const uint8_t* text = bytes_at(value.series, value.position, length);
    Series* out = series_new(SeriesKind::Text, static_cast<int32_t>(length));
    dehex_bytes(out, text, length);
    result = make_series_value(TypeCode::String, out);
}
