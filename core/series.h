// Series: the growable buffer behind every block-like and string-like value.
//
// Three kinds of element storage: cells (blocks, parens, paths), text bytes (string!, file!,
// url!, email!, issue!, tag!) which always keep a NUL just past `length`, and raw bytes
// (binary!, bitset!). Values point at a series and carry their own position, so several
// values may share one series. Capacity doubles on growth, so appends are amortised O(1);
// removal never shrinks the storage. Any primitive that may grow can move `data`: callers
// re-read it afterwards. Natives may fill elements within `capacity` and set `length`
// themselves; on a text series they then call series_terminate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/value.h"

enum class SeriesKind : uint8_t { Raw = 3, Text = 5, Cells = 10 };

struct BlockIndex;  // natives/block_index.h

struct Series {
    int32_t refs;  // 1 when made; raised only when a conversion aliases the series
    SeriesKind kind;
    bool loaded;  // set on the top-level block that loading source text builds
    bool keyed;        // text a block index has hashed: its edits bump keyed_text_epoch
    uint8_t searches;  // keyed lookups in this block since its index was last dropped
    int32_t length;
    int32_t capacity;
    void* data;
    BlockIndex* index;  // a cell series' lookup index, or null (see natives/block_index.h)

    Value* cells() const { return static_cast<Value*>(data); }
    uint8_t* bytes() const { return static_cast<uint8_t*>(data); }
    char* text() const { return static_cast<char*>(data); }
    // True while the elements live in the header's own block (see SERIES_INLINE_BYTES).
    bool storage_inline() const { return data == static_cast<const void*>(this + 1); }
};

// Largest element count a series can hold; growing past it raises an error.
constexpr int32_t SERIES_MAX_LENGTH = 0x3FFFFFFF;

// A text or raw series made with room for at most this many bytes (the text terminator
// included) keeps them in the same collector block as its header, right after it: one
// allocation for a short string instead of two. Growing past that room moves the bytes to
// storage of their own, and the inline room is left unused.
constexpr int32_t SERIES_INLINE_BYTES = 96;

// A text capacity whose series, header and inline bytes together, fills one 64-byte block of
// the collector (which adds a byte to every request so that pointers just past the end still
// find the block): what mold and form start a new string with.
constexpr int32_t SERIES_SMALL_TEXT_CAPACITY = 30;

// A new empty series; a capacity below 1 is taken as 1. Text series start terminated.
Series* series_new(SeriesKind kind, int32_t capacity);

// Makes `capacity` at least `needed` by doubling; existing elements keep their indexes.
void series_reserve(Series* series, int64_t needed);

void series_append_cell(Series* series, const Value& cell);
void series_append_cells(Series* series, const Value* cells, size_t count);
// series_append_byte and series_append_bytes are inline below: text is built from many small
// appends (mold, append, join), and most of them fit in the capacity already there.

// Inserts at `index`, clamped into 0..length; later elements move up.
void series_insert_cell(Series* series, int64_t index, const Value& cell);
void series_insert_byte(Series* series, int64_t index, uint8_t byte);
void series_insert_cells(Series* series, int64_t index, const Value* cells, size_t count);
void series_insert_bytes(Series* series, int64_t index, const void* bytes, size_t count);

// Removes up to `count` elements from `index` (a negative index counts as 0). Returns the
// new length, or the clamped index when nothing was removed.
int64_t series_remove(Series* series, int64_t index, int64_t count);

// Sets the length (within capacity, growing if needed) and re-terminates text.
void series_set_length(Series* series, int64_t length);

// Reserves room for `count` more bytes and returns where they go; after writing some of
// them, series_commit_bytes records how many. Lets encoders write straight into a series.
uint8_t* series_open_bytes(Series* series, size_t count);
void series_commit_bytes(Series* series, size_t count);

// Bumped whenever a keyed text changes; an index hashed under an older count is stale.
extern uint32_t keyed_text_epoch;

// Every edit of a series other than appending cells at the tail calls this: the series
// primitives below, and natives that write cells or bytes in place. It drops a block's
// lookup index (appended cells are added to the index at its next lookup) and reports a
// change to keyed text.
inline void series_changed(Series* series) {
    if (series->index) {
        series->index = nullptr;
        series->searches = 0;
    }
    if (series->keyed) ++keyed_text_epoch;
}

// Re-writes a text series' terminator at `length`.
inline void series_terminate(Series* series) {
    if (series->kind == SeriesKind::Text) series->bytes()[series->length] = 0;
}

inline void series_append_byte(Series* series, uint8_t byte) {
    if (series->keyed) ++keyed_text_epoch;
    if (series->length >= series->capacity) series_reserve(series, int64_t{series->length} + 1);
    series->bytes()[series->length++] = byte;
    series_terminate(series);
}

inline void series_append_bytes(Series* series, const void* bytes, size_t count) {
    if (count == 0) return;
    if (series->keyed) ++keyed_text_epoch;
    int64_t needed = series->length + static_cast<int64_t>(count);
    if (needed > series->capacity) series_reserve(series, needed);
    uint8_t* to = series->bytes() + series->length;
    if (count <= 8) {
        // A few bytes (a word, a digit run) cost less copied in place than by a call.
        const auto* from = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < count; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, bytes, count);
    }
    series->length += static_cast<int32_t>(count);
    series_terminate(series);
}

// Counts `count` more bytes into the length and answers where they go, at the old tail: the
// caller writes exactly that many. For writers that know their size before writing (the
// digits of a number), so nothing is formed in a scratch buffer first.
inline uint8_t* series_append_space(Series* series, size_t count) {
    if (series->keyed) ++keyed_text_epoch;
    int64_t needed = series->length + static_cast<int64_t>(count);
    if (needed > series->capacity) series_reserve(series, needed);
    uint8_t* to = series->bytes() + series->length;
    series->length += static_cast<int32_t>(count);
    series_terminate(series);
    return to;
}

// Address of cell i; no bounds check.
inline Value* series_cell_at(Series* series, int64_t index) {
    return series->cells() + index;
}

// Size in bytes of one element of a series of this kind.
inline size_t series_element_size(SeriesKind kind) {
    return kind == SeriesKind::Cells ? sizeof(Value) : 1;
}

// The bytes of a byte-series value from its position (clamped into the series) to the tail.
struct ByteRange {
    const uint8_t* data;
    int32_t length;
};

inline ByteRange value_bytes_from_position(const Value& value) {
    const Series* series = value.series;
    int32_t start = value.position < 0 ? 0 : value.position;
    if (start > series->length) start = series->length;
    return {series->bytes() + start, series->length - start};
}

// A new series of the same kind holding elements [from, from + count) of `source`.
Series* series_copy_range(const Series* source, int64_t from, int64_t count);

// Reference counting is kept for aliasing conversions; memory itself is the collector's.
void series_retain(Series* series);
void series_release(Series* series);
