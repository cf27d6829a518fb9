// Series actions: moving through series, reading and writing elements, and editing them.
//
// A series value is a shared Series plus the cell's own position, so every edit here is
// seen through every cell on the same series. The position a cell carries may lie past the
// end after another cell shortened the series; every handler clamps it into 0..length
// before use. Handlers accept both the short table layout and the boot layout of slots.
#pragma once

#include <cstdint>

#include "core/series.h"
#include "core/value.h"

// ---- Handlers -----------------------------------------------------------------------------

// Positions (series_position.cpp).
void native_head(Value& result, Value* args, int count);
void native_tail(Value& result, Value* args, int count);
void native_next(Value& result, Value* args, int count);
void native_back(Value& result, Value* args, int count);
void native_skip(Value& result, Value* args, int count);
void native_at(Value& result, Value* args, int count);
void native_index_q(Value& result, Value* args, int count);
void native_length_q(Value& result, Value* args, int count);
void native_empty_q(Value& result, Value* args, int count);
void native_head_q(Value& result, Value* args, int count);
void native_tail_q(Value& result, Value* args, int count);

// Element access (series_pick.cpp).
void native_first(Value& result, Value* args, int count);
void native_second(Value& result, Value* args, int count);
void native_third(Value& result, Value* args, int count);
void native_fourth(Value& result, Value* args, int count);
void native_fifth(Value& result, Value* args, int count);
void native_sixth(Value& result, Value* args, int count);
void native_seventh(Value& result, Value* args, int count);
void native_eighth(Value& result, Value* args, int count);
void native_ninth(Value& result, Value* args, int count);
void native_tenth(Value& result, Value* args, int count);
void native_last(Value& result, Value* args, int count);
void native_pick(Value& result, Value* args, int count);
void native_poke(Value& result, Value* args, int count);

// Editing (series_edit.cpp).
void native_insert(Value& result, Value* args, int count);
void native_append(Value& result, Value* args, int count);
void native_change(Value& result, Value* args, int count);
void native_remove(Value& result, Value* args, int count);
void native_clear(Value& result, Value* args, int count);
void native_copy(Value& result, Value* args, int count);
void native_reverse(Value& result, Value* args, int count);

// ---- Helpers shared by the series, search and set natives ---------------------------------

// The ten types the series natives treat as series: the text kinds, binary!, block!,
// paren! and image! (paths are not series here).
bool is_series_type(TypeCode type);
// Kinds whose cell holds a Series and a position, minus the paths.
inline bool is_positioned_series(TypeCode type) {
    return is_text_kind(type) || type == TypeCode::Binary || type == TypeCode::Block ||
           type == TypeCode::Paren;
}

// Element count of a series value from its head (pixels for an image!).
int64_t series_value_length(const Value& value);
// The value's position clamped into 0..length.
int64_t series_value_index(const Value& value);
// Elements from the clamped position to the end.
inline int64_t series_value_remaining(const Value& value) {
    return series_value_length(value) - series_value_index(value);
}
// The same cell moved to `index`, clamped into 0..length.
Value series_value_at(const Value& value, int64_t index);

// Count a /part range gives for `target`: an integer! is a count (negative is 0); a series
// on the target's series gives the distance from the target's index (at least 0); another
// series gives its remaining length. Any other range gives `fallback`.
int64_t part_range_count(const Value& target, const Value& range, int64_t fallback);

// Appends the formed text of `value` (what print shows) to the text or raw series `out`.
void series_append_formed(Series* out, const Value& value);

// A run of bytes to insert: straight from a series or a char! cell, or built into a
// scratch series. Valid while the value it was taken from is.
struct ByteRun {
    const uint8_t* bytes;
    int64_t length;
    Series* owner;  // the series the bytes live in (keeps them reachable), or null
};
// The bytes a value gives a binary! target: a binary!'s or text's bytes from its index
// (issue! excepted), a char!'s byte, else the bytes of the formed text.
ByteRun value_bytes(const Value& value);
// The formed text of a value, and for a block! the formed texts of its elements from its
// index with nothing between.
ByteRun value_formed_run(const Value& value);
