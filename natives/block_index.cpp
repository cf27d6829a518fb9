// The block index: per bucket, the highest position whose cell hashes there; per position,
// the next lower position in its bucket. Chains run from high positions to low, so a
// lookup from a position stops at the first chain entry below it. Only cells of the key
// classes the block has been searched for are chained (text, words, numbers, chars: a
// search value of one class equals no cell of another), so that the counts beside the
// words of a table of word counts, overwritten all the time, are no chains' concern. Hashes are
// value_hash under search equality (text folded, integral decimals as integers), so every
// cell a lookup may match shares its chain; each candidate is then compared for real.
#include "natives/block_index.h"

#include <cstring>

#include "core/memory.h"
#include "natives/search_natives.h"
#include "natives/set_natives.h"

struct BlockIndex {
    int32_t indexed;      // cells [0, indexed) are chained
    uint32_t classes;     // the key classes chained, bits of key_class
    int32_t capacity;     // positions `previous` has room for
    uint32_t text_epoch;  // keyed_text_epoch when the text cells were hashed
    int shift;            // 64 - log2 of the bucket count
    int32_t* heads;       // bucket -> its highest position + 1, or 0
    int32_t* previous;    // position -> the next lower position + 1 in its chain, or 0
};

namespace {

// The class of a key kind as one bit, 0 for the kinds that are never chained.
uint32_t key_class(TypeCode type) {
    switch (type) {
        case TypeCode::String: return 1;
        case TypeCode::Integer:
        case TypeCode::Decimal: return 2;
        case TypeCode::Char: return 4;
        default: return type >= TypeCode::Word && type <= TypeCode::Refinement ? 8 : 0;
    }
}

bool is_chained(const BlockIndex* index, TypeCode type) {
    return (key_class(type) & index->classes) != 0;
}

int32_t bucket_of(const BlockIndex* index, const Value& cell) {
    // value_hash keeps pointers' and small integers' low bits; the multiply spreads them.
    uint64_t hash = value_hash(cell, Membership::Search) * 0x9e3779b97f4a7c15ull;
    return static_cast<int32_t>(hash >> index->shift);
}

void chain(Series* series, BlockIndex* index, int32_t position) {
    const Value& cell = series->cells()[position];
    index->previous[position] = 0;
    if (!is_chained(index, cell.type)) return;
    if (cell.type == TypeCode::String) cell.series->keyed = true;
    int32_t& head = index->heads[bucket_of(index, cell)];
    index->previous[position] = head;
    head = position + 1;
}

// Removes `position` from the chain of the cell now there.
void unchain(Series* series, BlockIndex* index, int32_t position) {
    const Value& cell = series->cells()[position];
    if (!is_chained(index, cell.type)) return;
    int32_t* link = &index->heads[bucket_of(index, cell)];
    while (*link != 0 && *link != position + 1) link = &index->previous[*link - 1];
    if (*link != 0) *link = index->previous[position];
}

// Puts `position` (already unchained) into the chain of its cell, keeping the order.
void chain_in_order(Series* series, BlockIndex* index, int32_t position) {
    const Value& cell = series->cells()[position];
    index->previous[position] = 0;
    if (!is_chained(index, cell.type)) return;
    if (cell.type == TypeCode::String) cell.series->keyed = true;
    int32_t* link = &index->heads[bucket_of(index, cell)];
    while (*link != 0 && *link - 1 > position) link = &index->previous[*link - 1];
    index->previous[position] = *link;
    *link = position + 1;
}

BlockIndex* build_index(Series* series, uint32_t classes) {
    auto* index = memory_new<BlockIndex>();
    index->classes = classes;
    int32_t capacity = series->capacity > series->length ? series->capacity : series->length;
    int bits = 4;
    while ((int32_t{1} << bits) < capacity / 2) ++bits;
    index->shift = 64 - bits;
    index->capacity = capacity;
    index->text_epoch = keyed_text_epoch;
    size_t buckets = size_t{1} << bits;
    index->heads = static_cast<int32_t*>(memory_alloc_bytes(buckets * sizeof(int32_t)));
    std::memset(index->heads, 0, buckets * sizeof(int32_t));
    index->previous = static_cast<int32_t*>(memory_alloc_bytes(
        static_cast<size_t>(capacity) * sizeof(int32_t)));
    for (int32_t position = 0; position < series->length; ++position)
        chain(series, index, position);
    index->indexed = series->length;
    return index;
}

// The block's index brought up to date and chaining `key_type`'s class, or null while
// the block should have none.
BlockIndex* current_index(Series* series, TypeCode key_type) {
    BlockIndex* index = series->index;
    if (index && index->text_epoch != keyed_text_epoch) {
        // A keyed text changed: hash again only if the block keeps being searched.
        series->index = index = nullptr;
        series->searches = 0;
    }
    if (!index) {
        if (series->length < INDEX_MIN_LENGTH) return nullptr;
        if (series->searches < INDEX_AFTER_SEARCHES - 1) {
            ++series->searches;
            return nullptr;
        }
        return series->index = build_index(series, key_class(key_type));
    }
    uint32_t classes = index->classes | key_class(key_type);
    if (series->length > index->capacity || classes != index->classes)
        return series->index = build_index(series, classes);
    while (index->indexed < series->length) chain(series, index, index->indexed++);
    // Chaining a text cell may have keyed its series just now, which changes no epoch.
    return index;
}

}  // namespace

bool block_index_key_kind(TypeCode type) { return key_class(type) != 0; }

bool block_index_find(Series* series, const Value& key, bool case_sensitive, int64_t from,
                      int64_t to, bool last, int64_t& found) {
    BlockIndex* index = current_index(series, key.type);
    if (!index) return false;
    found = -1;
    const Value* cells = series->cells();
    for (int32_t link = index->heads[bucket_of(index, key)]; link != 0;
         link = index->previous[link - 1]) {
        int64_t position = link - 1;
        if (position < from) break;
        if (position >= to || !search_equal(cells[position], key, case_sensitive)) continue;
        found = position;
        if (last) break;
    }
    return true;
}

void block_index_replace(Series* series, int64_t position, const Value& cell) {
    BlockIndex* index = series->index;
    if (!index || position >= index->indexed) return;
    unchain(series, index, static_cast<int32_t>(position));
    Value* target = series->cells() + position;
    Value old = *target;
    *target = cell;
    chain_in_order(series, index, static_cast<int32_t>(position));
    *target = old;
}
