// Helpers shared by the series, search and set natives: which values count as series,
// clamped positions, /part ranges, and the bytes or formed text a value contributes when it
// is put into a string or binary. Text and chars are taken straight from their storage;
// only other values go through form.
#include "natives/series_natives.h"

#include <algorithm>

#include "load/mold.h"

bool is_series_type(TypeCode type) { return is_positioned_series(type) || type == TypeCode::Image; }

int64_t series_value_length(const Value& value) {
    if (value.type == TypeCode::Image) {
        return value.image ? int64_t{value.image->width} * value.image->height : 0;
    }
    return value.series ? value.series->length : 0;
}

int64_t series_value_index(const Value& value) {
    return std::clamp<int64_t>(value.position, 0, series_value_length(value));
}

Value series_value_at(const Value& value, int64_t index) {
    return with_position(
        value, static_cast<int32_t>(std::clamp<int64_t>(index, 0, series_value_length(value))));
}

int64_t part_range_count(const Value& target, const Value& range, int64_t fallback) {
    if (range.type == TypeCode::Integer) return std::max<int64_t>(range.integer, 0);
    if (range.type == TypeCode::Decimal) {
        return range.decimal > 0 ? static_cast<int64_t>(std::min(range.decimal, 1e18)) : 0;
    }
    if (!is_series_type(range.type)) return fallback;
    bool same_series = range.type != TypeCode::Image && is_positioned_series(target.type) &&
                       range.series == target.series;
    if (same_series) {
        return std::max<int64_t>(series_value_index(range) - series_value_index(target), 0);
    }
    return series_value_remaining(range);
}

namespace {

// Text kinds whose formed text is exactly their bytes from the index (tag! adds brackets).
bool forms_as_own_bytes(TypeCode type) { return is_text_kind(type) && type != TypeCode::Tag; }

ByteRun bytes_from_index(const Value& value) {
    int64_t index = series_value_index(value);
    return {value.series->bytes() + index, value.series->length - index, value.series};
}

ByteRun run_of(Series* scratch) { return {scratch->bytes(), scratch->length, scratch}; }

}  // namespace

void series_append_formed(Series* out, const Value& value) {
    if (forms_as_own_bytes(value.type)) {
        ByteRun run = bytes_from_index(value);
        series_append_bytes(out, run.bytes, static_cast<size_t>(run.length));
    } else if (value.type == TypeCode::Char) {
        series_append_byte(out, value.character);
    } else {
        mold_value(out, value, MoldMode::Form);
    }
}

ByteRun value_bytes(const Value& value) {
    if (value.type == TypeCode::Binary ||
        (is_text_kind(value.type) && value.type != TypeCode::Issue)) {
        return bytes_from_index(value);
    }
    if (value.type == TypeCode::Char) return {&value.character, 1, nullptr};
    Series* scratch = series_new(SeriesKind::Text, 16);
    mold_value(scratch, value, MoldMode::Form);
    return run_of(scratch);
}

ByteRun value_formed_run(const Value& value) {
    if (forms_as_own_bytes(value.type)) return bytes_from_index(value);
    if (value.type == TypeCode::Char) return {&value.character, 1, nullptr};
    Series* scratch = series_new(SeriesKind::Text, 16);
    if (value.type == TypeCode::Block) {
        Series* block = value.series;
        for (int64_t i = series_value_index(value); i < block->length; ++i) {
            series_append_formed(scratch, block->cells()[i]);
        }
    } else {
        series_append_formed(scratch, value);
    }
    return run_of(scratch);
}
