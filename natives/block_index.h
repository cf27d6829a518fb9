// Hash index of a block's cells, so that find and select on a big block searched again and
// again look at the few cells that can match instead of scanning them all.
//
// A block gets an index at its INDEX_AFTER_SEARCHES-th keyed lookup once it holds
// INDEX_MIN_LENGTH cells. The index is kept exact: the series primitives drop it on any
// edit but an append at the tail (series_changed), cells appended since are added at the
// next lookup, and a cell overwritten in place goes through block_index_replace. Text cells
// can change without their block changing, so the text series they point to are marked
// keyed, and an index hashed before a keyed text changed is dropped at its next lookup.
#pragma once

#include <cstdint>

#include "core/series.h"

constexpr int32_t INDEX_MIN_LENGTH = 64;
constexpr uint8_t INDEX_AFTER_SEARCHES = 4;

// Whether a search for `key` can be answered by an index: text, words, integers, decimals
// and chars (the kinds whose search equality only ever matches cells hashed alike).
bool block_index_key_kind(TypeCode type);

// Looks `key` up in the cells of `series` at positions [from, to) by search equality
// (letter case counts when `case_sensitive`): the first matching position, or with `last`
// the last one; -1 when none matches. Returns false, finding nothing, when the block has no
// index and gets none yet: the caller scans.
bool block_index_find(Series* series, const Value& key, bool case_sensitive, int64_t from,
                      int64_t to, bool last, int64_t& found);

// Called just before cell `position` of `series` is overwritten by `cell`: moves the
// position to the chain of its new value.
void block_index_replace(Series* series, int64_t position, const Value& cell);
