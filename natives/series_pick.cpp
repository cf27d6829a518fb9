// Element access: first through tenth, last, pick and poke. Series elements are read
// relative to the value's position; scalars with parts (tuple, pair, time, date) and
// objects and functions answer with their components. Only `first` at the tail of a series
// raises; every other out-of-range access gives none.
#include <cmath>

#include "core/calendar.h"
#include "core/context.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "natives/args.h"
#include "natives/block_index.h"
#include "natives/series_natives.h"

namespace {

// Handlers here take their arguments through arg_at and pass the work to first_of, nth_of or
// pick_of, which share three readers: series_element for offsets from a cell's clamped index,
// scalar_component for tuple, pair, time and date parts, and image_pixel for pixels counted from
// the image's head. Pixels are four bytes each, and pixel_tuple copies all four into a 4-part
// tuple. poke reuses pick_index and, for blocks, parens, images and text, writes into the shared
// storage, so every cell on that series sees the change; for binary and the part-bearing scalars
// it only answers what pick would. Object access builds a fresh block on every call.
Value pixel_tuple(const Image* image, int64_t pixel) {
    Value tuple = make_of_type(TypeCode::Tuple);
    const uint8_t* bytes = image->pixels + pixel * 4;
    for (int i = 0; i < 4; ++i) tuple.tuple[i] = bytes[i];
    tuple.tuple_count = 4;
    return tuple;
}

// Pixel at `pixel` counted from the head, or none outside the image.
Value image_pixel(const Value& image, int64_t pixel) {
    // Bounds use the full pixel count rather than what remains after the position; a 2x3 image
    // accepts pixels 0..5 whatever its index.
    if (pixel < 0 || pixel >= series_value_length(image)) return make_none();
    return pixel_tuple(image.image, pixel);
}

// Element `offset` places after the index of a string, binary, block or paren; none when
// that lies outside the series.
Value series_element(const Value& series, int64_t offset) {
    // The offset is checked against what remains after the clamped index, so a cell whose position
    // lies past the end of a shortened series reads as none. With length 5 and position 3, offsets
    // 0 and 1 are read and offset 2 gives none.
    if (offset < 0 || offset >= series_value_remaining(series)) return make_none();
    int64_t at = series_value_index(series) + offset;
    if (series.type == TypeCode::Block || series.type == TypeCode::Paren) {
        return series.series->cells()[at];
    }
    // Text and binary hold one byte per element; binary answers it as an integer 0..255, the text
    // kinds as a char.
    uint8_t byte = series.series->bytes()[at];
    return series.type == TypeCode::Binary ? make_integer(byte) : make_char(byte);
}

bool is_self(const Symbol* name) {
    // The symbol is interned once, on the first call, and later calls only compare against it.
    static Symbol* self = intern_symbol("self");
    return same_word(name, self);
}

// Object fields other than `self`, visited in context order.
template <typename Visit>
void for_each_field(const Context* context, Visit visit) {
    // A null context visits nothing, so the object blocks below hold only their fixed entries.
    if (!context) return;
    for (int32_t i = 0; i < context->count; ++i) {
        if (!is_self(context->names[i])) visit(context->names[i], context->values[i]);
    }
}

// The block starts with a `self` word bound to the object, then one bound word per visited field.
Value object_words(const Value& object) {
    Value block = make_block();
    Value self = make_word(TypeCode::Word, "self");
    self.binding = object.context;
    series_append_cell(block.series, self);
    for_each_field(object.context, [&](Symbol* name, const Value&) {
        Value word = make_word(TypeCode::Word, name);
        word.binding = object.context;
        series_append_cell(block.series, word);
    });
    return block;
}

// The object itself stands where `self` stood in object_words, so the two blocks have the same
// length and line up cell by cell.
Value object_values(const Value& object) {
    Value block = make_block();
    series_append_cell(block.series, object);
    for_each_field(object.context,
                   [&](Symbol*, const Value& value) { series_append_cell(block.series, value); });
    return block;
}

// No `self` entry here: each field gives two cells, a bound set-word followed by its value.
Value object_pairs(const Value& object) {
    Value block = make_block();
    for_each_field(object.context, [&](Symbol* name, const Value& value) {
        Value word = make_word(TypeCode::SetWord, name);
        word.binding = object.context;
        series_append_cell(block.series, word);
        series_append_cell(block.series, value);
    });
    return block;
}

// Component n (1..3) of a time! or date!: hours, minutes, seconds / year, month, day.
Value time_component(const Value& value, int n) {
    if (value.type == TypeCode::Date) {
        // The date's day count is turned into year, month and day by civil_from_days.
        CivilDate civil = civil_from_days(value.day);
        if (n == 1) return make_integer(civil.year);
        if (n == 2) return make_integer(civil.month);
        if (n == 3) return make_integer(civil.day);
        return make_none();
    }
    // Whole seconds are split: 3725 seconds gives 1 hour, 3725 % 3600 / 60 = 2 minutes, and 3725 %
    // 60 = 5 plus nanoseconds / 1e9 as a decimal.
    int64_t seconds = value.time.seconds;
    if (n == 1) return make_integer(seconds / 3600);
    if (n == 2) return make_integer(seconds % 3600 / 60);
    if (n == 3)
        return make_decimal(static_cast<double>(seconds % 60) + value.time.nanoseconds / 1e9);
    return make_none();
}

// Component n of a tuple!, pair!, time! or date!, or none; true when the type has parts.
bool scalar_component(const Value& value, int64_t n, Value& out) {
    // Returns false only for types without parts, so callers go on to their own cases; an
    // out-of-range n still returns true with none, which stops the caller there.
    switch (value.type) {
        case TypeCode::Tuple:
            out = n >= 1 && n <= value.tuple_count ? make_integer(value.tuple[n - 1]) : make_none();
            return true;
        case TypeCode::Pair:
            out = n == 1   ? make_integer(value.pair.x)
                  : n == 2 ? make_integer(value.pair.y)
                           : make_none();
            return true;
        case TypeCode::Time:
        case TypeCode::Date:
            out = n >= 1 && n <= 3 ? time_component(value, static_cast<int>(n)) : make_none();
            return true;
        default: return false;
    }
}

// first: like the others, but series at their tail raise and most values answer themselves.
Value first_of(const Value& value) {
    if (is_positioned_series(value.type)) {
        // The tail check comes before series_element, which would otherwise answer none.
        if (series_value_remaining(value) <= 0) raise_error("past-end");
        return series_element(value, 0);
    }
    Value component;
    if (scalar_component(value, 1, component)) return component;
    switch (value.type) {
        case TypeCode::Image: return image_pixel(value, series_value_index(value));
        case TypeCode::Object: return object_words(value);
        case TypeCode::Function: return value.callable->spec;
        // Values with no parts, such as integers or words, answer themselves.
        default: return value;
    }
}

// second to tenth: element n (2..10) never raises.
Value nth_of(const Value& value, int n) {
    // A paren answers none for second to tenth before the series check, while first_of reads its
    // elements.
    if (value.type == TypeCode::Paren) return make_none();
    if (is_positioned_series(value.type)) return series_element(value, n - 1);
    Value component;
    if (scalar_component(value, n, component)) return component;
    switch (value.type) {
        // The pixel is counted from the clamped index, and image_pixel then bounds it by the whole
        // image.
        case TypeCode::Image: return image_pixel(value, series_value_index(value) + n - 1);
        case TypeCode::Object:
            if (n == 2) return object_values(value);
            if (n == 3) return object_pairs(value);
            return make_none();
        case TypeCode::Function:
        case TypeCode::Native:
        case TypeCode::Op:
        case TypeCode::Routine:
            if (!value.callable) return make_none();
            if (n == 2) return value.callable->body;
            if (n == 3) return value.callable->spec;
            return make_none();
        default: return make_none();
    }
}

// Shared by second through tenth, which differ only in n.
void nth_native(Value& result, Value* args, int count, int n) {
    result = nth_of(arg_at(args, count, 0), n);
}

// A pick/poke index as a 1-based count: integers, decimals truncated, true 1, false 2.
// Zero when the index has no meaning.
int64_t pick_index(const Value& index) {
    // Decimals truncate toward zero, so 2.9 picks element 2 and -0.5 becomes 0, which callers
    // treat as none. The 4e18 limit keeps the conversion inside int64_t; NaN, infinities and
    // larger magnitudes give 0.
    switch (index.type) {
        case TypeCode::Integer: return index.integer;
        case TypeCode::Logic: return index.logic ? 1 : 2;
        case TypeCode::Decimal:
            return std::isfinite(index.decimal) && std::fabs(index.decimal) < 4e18
                       ? static_cast<int64_t>(index.decimal)
                       : 0;
        default: return 0;
    }
}

Value pick_of(const Value& value, const Value& index) {
    // Objects are indexed by a word's symbol before any number conversion; any non-word index, or
    // a word the context lacks, gives none.
    if (value.type == TypeCode::Object) {
        if (!is_word_kind(index.type)) return make_none();
        Value* field = context_find(value.context, index.word.symbol);
        return field ? *field : make_none();
    }
    int64_t n = pick_index(index);
    // Zero from an unusable index lands here as well as negative counts.
    if (n < 1) return make_none();
    if (is_positioned_series(value.type)) return series_element(value, n - 1);
    // Unlike series, an image is picked from its head, not its position.
    if (value.type == TypeCode::Image) return image_pixel(value, n - 1);
    Value component;
    if (scalar_component(value, n, component)) return component;
    return make_none();
}

// Writes `data` into pixel `pixel` from the head; false when data cannot be a pixel.
bool poke_pixel(const Value& image, int64_t pixel, const Value& data) {
    // No bounds check here; native_poke checks that n is within the image's length before calling.
    uint8_t* bytes = image.image->pixels + pixel * 4;
    if (data.type == TypeCode::Tuple) {
        for (int i = 0; i < 3; ++i) bytes[i] = data.tuple[i];
        // A 3-part tuple leaves alpha at 0; parts beyond the fourth are ignored.
        bytes[3] = data.tuple_count >= 4 ? data.tuple[3] : 0;
        return true;
    }
    if (data.type == TypeCode::Integer) {
        // Only the low byte is kept, so 300 writes 44 into red, green and blue.
        uint8_t low = static_cast<uint8_t>(data.integer);
        bytes[0] = bytes[1] = bytes[2] = low;
        bytes[3] = 0;
        return true;
    }
    return false;
}

}  // namespace

void native_first(Value& result, Value* args, int count) {
    result = first_of(arg_at(args, count, 0));
}
void native_second(Value& result, Value* args, int count) { nth_native(result, args, count, 2); }
void native_third(Value& result, Value* args, int count) { nth_native(result, args, count, 3); }
void native_fourth(Value& result, Value* args, int count) { nth_native(result, args, count, 4); }
void native_fifth(Value& result, Value* args, int count) { nth_native(result, args, count, 5); }
void native_sixth(Value& result, Value* args, int count) { nth_native(result, args, count, 6); }
void native_seventh(Value& result, Value* args, int count) { nth_native(result, args, count, 7); }
void native_eighth(Value& result, Value* args, int count) { nth_native(result, args, count, 8); }
void native_ninth(Value& result, Value* args, int count) { nth_native(result, args, count, 9); }
void native_tenth(Value& result, Value* args, int count) { nth_native(result, args, count, 10); }

// Only series and tuples have a last element here; images, objects and everything else give none.
void native_last(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    if (is_positioned_series(value.type)) {
        int64_t remaining = series_value_remaining(value);
        // The last element lies remaining - 1 places after the index; at or past the tail
        // remaining is 0 and the answer is none.
        result = remaining > 0 ? series_element(value, remaining - 1) : make_none();
    } else if (value.type == TypeCode::Tuple && value.tuple_count > 0) {
        result = make_integer(value.tuple[value.tuple_count - 1]);
    } else {
        result = make_none();
    }
}

void native_pick(Value& result, Value* args, int count) {
    result = pick_of(arg_at(args, count, 0), arg_at(args, count, 1));
}

void native_poke(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    const Value& index = arg_at(args, count, 1);
    // The data is held in its own local copy, which is stored and also returned as the result.
    Value data = arg_at(args, count, 2);
    int64_t n = pick_index(index);
    switch (value.type) {
        case TypeCode::Block:
        case TypeCode::Paren: {
            // n counts from the cell's clamped index, so the valid range is 1..remaining.
            if (n < 1 || n > series_value_remaining(value)) break;
            int64_t at = series_value_index(value) + n - 1;
            // block_index_replace runs while the old cell is still stored at `at`; the new cell is
            // written only after it.
            block_index_replace(value.series, at, data);
            value.series->cells()[at] = data;
            result = data;
            return;
        }
        case TypeCode::Image:
            // Images are indexed from the head against the full pixel count; data that cannot be a
            // pixel leaves the image unchanged and gives none.
            if (n < 1 || n > series_value_length(value) || !poke_pixel(value, n - 1, data)) break;
            result = data;
            return;
        case TypeCode::Binary:
        case TypeCode::Pair:
        case TypeCode::Tuple:
        case TypeCode::Time:
        // These types are not written; poke answers what pick would give for the same index.
        case TypeCode::Date: result = pick_of(value, index); return;
        default:
            if (!is_text_kind(value.type)) break;
            if (n < 1 || n > series_value_remaining(value)) break;
            int64_t at = series_value_index(value) + n - 1;
            // series_changed is called only when a byte is about to be written, before the write.
            if (data.type == TypeCode::Char || data.type == TypeCode::Integer)
                series_changed(value.series);
            if (data.type == TypeCode::Char) {
                value.series->bytes()[at] = data.character;
            } else if (data.type == TypeCode::Integer) {
                // An integer keeps only its low byte, so -1 stores 255.
                value.series->bytes()[at] = static_cast<uint8_t>(data.integer);
            } else {
                break;
            }
            result = data;
            return;
    }
    // Every rejected index, type or data falls through to none without changing anything.
    result = make_none();
}
