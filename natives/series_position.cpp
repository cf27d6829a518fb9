// Position natives: head, tail, next, back, skip, at, and the questions index?, length?,
// empty?, head? and tail?. Moving a position changes only the returned cell, never the
// series; every result is clamped into 0..length. Non-series values pass through unchanged.
#include <algorithm>
#include <cmath>

#include "core/checked_math.h"
#include "core/context.h"
#include "natives/args.h"
#include "natives/series_natives.h"

namespace {

// The offset argument as a whole number; false when it has no meaning as an offset.
bool offset_argument(const Value& offset, int64_t& out) {
    if (offset.type == TypeCode::Integer) {
        out = offset.integer;
        return true;
    }
    if (offset.type == TypeCode::Decimal && std::isfinite(offset.decimal)) {
        out = static_cast<int64_t>(std::clamp(std::trunc(offset.decimal), -4e18, 4e18));
        return true;
    }
    return false;
}

// Adds without overflow: positions are 32-bit, so clamping at the int64 range is enough.

}  // namespace

void native_head(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    result = is_series_type(series.type) ? series_value_at(series, 0) : series;
}

void native_tail(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    result =
        is_series_type(series.type) ? series_value_at(series, series_value_length(series)) : series;
}

void native_next(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    result = is_series_type(series.type) ? series_value_at(series, series_value_index(series) + 1)
                                         : series;
}

void native_back(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    result = is_series_type(series.type) ? series_value_at(series, series_value_index(series) - 1)
                                         : series;
}

void native_skip(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    int64_t offset = 0;
    if (!is_series_type(series.type) || !offset_argument(arg_at(args, count, 1), offset)) {
        result = series;
        return;
    }
    result = series_value_at(series, saturating_add(series_value_index(series), offset));
}

void native_at(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    int64_t index = 0;
    if (!is_series_type(series.type) || !offset_argument(arg_at(args, count, 1), index)) {
        result = series;
        return;
    }
    result = series_value_at(series, saturating_add(index, -1));
}

void native_index_q(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    // The cell's own position, not the clamped one: a position left past the end of a series
    // that has since shrunk still says where it is (tail? answers true for it).
    int64_t position = is_series_type(series.type) ? std::max<int64_t>(series.position, 0) : 0;
    result = make_integer(position + 1);
}

void native_length_q(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    int64_t length = 1;
    if (value.type == TypeCode::Image) {
        length = series_value_length(value);
    } else if (is_series_type(value.type)) {
        length = series_value_remaining(value);
    } else if (value.type == TypeCode::Tuple) {
        length = value.tuple_count;
    } else if (value.type == TypeCode::Object) {
        length = value.context ? value.context->count : 0;
    } else if (value.type == TypeCode::Function || value.type == TypeCode::Native ||
               value.type == TypeCode::Op) {
        length = 2;
    }
    result = make_integer(length);
}

void native_empty_q(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    if (is_series_type(value.type)) {
        result = make_logic(series_value_length(value) == 0);
    } else {
        result = make_logic(value.type == TypeCode::None);
    }
}

void native_head_q(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    result = make_logic(is_series_type(value.type) && series_value_index(value) == 0);
}

void native_tail_q(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    result = make_logic(!is_series_type(value.type) ||
                        series_value_index(value) >= series_value_length(value));
}
