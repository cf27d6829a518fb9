// Series storage: allocation, doubling growth and the primitive edits every series native
// is built from. Edits move the tail with one block move; cells are plain bytes.
#include "core/series.h"

#include <algorithm>
#include <cstring>

#include <gc/gc_inline.h>

#include "core/memory.h"
#include "eval/error.h"

namespace {

// Free lists of the collector's small scanned blocks, by size in granules, refilled a
// batch at a time from the collector. Making a series (every mold, form, join and copy makes
// one) then costs a few instructions instead of a call into the collector's shared library.
// The lists hang from this global, so the collector marks the blocks waiting on them as in
// use; series are made on the interpreter's thread only.
void* series_free_lists[GC_TINY_FREELISTS];

// The collector adds a byte to each request when pointers may point anywhere into a block
// (so that one just past the end still finds it); requests from these lists do too.
constexpr size_t COLLECTOR_EXTRA_BYTES = 1;

// A zero-filled scanned block for a short byte series: its header and inline bytes.
void* allocate_header(size_t bytes) {
#ifdef DAXEL_GC_STRESS
    // Collections as often as the stress build makes them elsewhere, with blocks waiting on
    // the free lists.
    static unsigned allocations = 0;
    if (++allocations % 64 == 0) GC_gcollect();
#endif
    size_t granules = (bytes + COLLECTOR_EXTRA_BYTES + GC_GRANULE_BYTES - 1) / GC_GRANULE_BYTES;
    void* block;
    GC_FAST_MALLOC_GRANS(block, granules, series_free_lists, 0, GC_I_NORMAL,
                         GC_malloc_kind(bytes, GC_I_NORMAL), *static_cast<void**>(block) = nullptr);
    if (!block) memory_exhausted(bytes);
    return block;
}

size_t storage_bytes(SeriesKind kind, int64_t capacity) {
    size_t size = static_cast<size_t>(capacity) * series_element_size(kind);
    return kind == SeriesKind::Text ? size + 1 : size;
}

void* allocate_storage(SeriesKind kind, int64_t capacity) {
    size_t size = storage_bytes(kind, capacity);
    // Cells hold pointers the collector must see; bytes never do.
    return kind == SeriesKind::Cells ? memory_alloc(size) : memory_alloc_bytes(size);
}

int64_t clamp_index(const Series* series, int64_t index) {
    return std::clamp<int64_t>(index, 0, series->length);
}

// Opens a gap of `count` elements at `index` (already clamped) and grows the length.
void open_gap(Series* series, int64_t index, size_t count) {
    // Cells added at the tail keep a block's index (it takes them in at its next lookup).
    if (index < series->length || series->kind != SeriesKind::Cells) series_changed(series);
    series_reserve(series, series->length + static_cast<int64_t>(count));
    size_t element = series_element_size(series->kind);
    uint8_t* base = series->bytes();
    if (index < series->length)
        std::memmove(base + (index + count) * element, base + index * element,
                     (series->length - index) * element);
    series->length += static_cast<int32_t>(count);
    series_terminate(series);
}

}  // namespace

uint32_t keyed_text_epoch = 0;

Series* series_new(SeriesKind kind, int32_t capacity) {
    if (capacity < 1) capacity = 1;
    size_t bytes = storage_bytes(kind, capacity);
    Series* series;
    if (kind != SeriesKind::Cells && bytes <= SERIES_INLINE_BYTES) {
        // Header and bytes in one scanned block: the collector looks through the few text
        // bytes as well, which costs less than a second allocation.
        series = static_cast<Series*>(allocate_header(sizeof(Series) + bytes));
        series->data = series + 1;
    } else {
        // Blocks, and text too long to be inline, take their header from the collector
        // itself: with these headers from the free lists too, a program making and dropping
        // large blocks grew the collector's heap further in about a quarter of its runs
        // (bench/memory's drop-blocks.dx: 16.8 MB peak resident against 12.7 MB).
        series = memory_new<Series>();
        series->data = allocate_storage(kind, capacity);
    }
    series->refs = 1;
    series->kind = kind;
    series->length = 0;
    series->capacity = capacity;
    if (kind == SeriesKind::Text) series->bytes()[0] = 0;
    return series;
}

void series_reserve(Series* series, int64_t needed) {
    if (series->capacity >= needed) return;
    if (needed > SERIES_MAX_LENGTH) raise_error("series-too-large", nullptr, nullptr);
    int64_t capacity = series->capacity;
    do {
        capacity *= 2;
    } while (capacity < needed);
    capacity = std::min<int64_t>(capacity, SERIES_MAX_LENGTH);
    size_t bytes = storage_bytes(series->kind, capacity);
    if (series->storage_inline()) {
        // Inline bytes cannot be resized in place (they share the header's block): they
        // move to storage of their own.
        void* moved = allocate_storage(series->kind, capacity);
        std::memcpy(moved, series->data, storage_bytes(series->kind, series->capacity));
        series->data = moved;
    } else {
        series->data = memory_realloc(series->data, bytes);
    }
    series->capacity = static_cast<int32_t>(capacity);
}

void series_append_cell(Series* series, const Value& cell) {
    series_reserve(series, series->length + 1);
    series->cells()[series->length++] = cell;
}

uint8_t* series_open_bytes(Series* series, size_t count) {
    series_reserve(series, series->length + static_cast<int64_t>(count));
    return series->bytes() + series->length;
}

void series_commit_bytes(Series* series, size_t count) {
    series_changed(series);
    series->length += static_cast<int32_t>(count);
    series_terminate(series);
}

void series_append_cells(Series* series, const Value* cells, size_t count) {
    if (count == 0) return;
    series_reserve(series, series->length + static_cast<int64_t>(count));
    std::memcpy(static_cast<void*>(series->cells() + series->length), cells,
                count * sizeof(Value));
    series->length += static_cast<int32_t>(count);
}

void series_insert_cell(Series* series, int64_t index, const Value& cell) {
    series_insert_cells(series, index, &cell, 1);
}

void series_insert_byte(Series* series, int64_t index, uint8_t byte) {
    series_insert_bytes(series, index, &byte, 1);
}

void series_insert_cells(Series* series, int64_t index, const Value* cells, size_t count) {
    if (count == 0) return;
    index = clamp_index(series, index);
    // The source may lie inside this series; keep a copy across the reallocation.
    Value* source = const_cast<Value*>(cells);
    if (cells >= series->cells() && cells < series->cells() + series->capacity) {
        source = static_cast<Value*>(memory_alloc(count * sizeof(Value)));
        std::memcpy(static_cast<void*>(source), cells, count * sizeof(Value));
    }
    open_gap(series, index, count);
    std::memcpy(static_cast<void*>(series->cells() + index), source, count * sizeof(Value));
}

void series_insert_bytes(Series* series, int64_t index, const void* bytes, size_t count) {
    if (count == 0) return;
    index = clamp_index(series, index);
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    uint8_t* copy = nullptr;
    if (source >= series->bytes() && source < series->bytes() + series->capacity + 1) {
        copy = static_cast<uint8_t*>(memory_alloc_bytes(count));
        std::memcpy(copy, source, count);
        source = copy;
    }
    open_gap(series, index, count);
    std::memcpy(series->bytes() + index, source, count);
}

int64_t series_remove(Series* series, int64_t index, int64_t count) {
    if (index < 0) index = 0;
    if (index > series->length) return index;
    count = std::min<int64_t>(count, series->length - index);
    if (count <= 0) return index;
    series_changed(series);
    size_t element = series_element_size(series->kind);
    uint8_t* base = series->bytes();
    std::memmove(base + index * element, base + (index + count) * element,
                 (series->length - index - count) * element);
    series->length -= static_cast<int32_t>(count);
    series_terminate(series);
    return series->length;
}

void series_set_length(Series* series, int64_t length) {
    if (length < 0) length = 0;
    series_changed(series);
    series_reserve(series, length);
    series->length = static_cast<int32_t>(length);
    series_terminate(series);
}

Series* series_copy_range(const Series* source, int64_t from, int64_t count) {
    from = std::clamp<int64_t>(from, 0, source->length);
    count = std::clamp<int64_t>(count, 0, source->length - from);
    Series* copy = series_new(source->kind, static_cast<int32_t>(count));
    size_t element = series_element_size(source->kind);
    std::memcpy(copy->bytes(), source->bytes() + from * element, count * element);
    copy->length = static_cast<int32_t>(count);
    series_terminate(copy);
    return copy;
}

void series_retain(Series* series) {
    if (series) ++series->refs;
}

void series_release(Series* series) {
    // The collector reclaims the storage once no cell reaches it; freeing here would leave
    // any other cell that shares the series pointing at freed memory.
    if (series) --series->refs;
}
