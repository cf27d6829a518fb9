// A deep snapshot of the fuzz world as built: every series, context, callable, error and
// image reachable from the root words, header and contents, put back after every run. A run
// can change the world in place, not only through the root words: `func [spec] second
// :context` binds the library function's own body to the new frame, so one input broke
// `context` for every later input and kept what its frames held for the rest of the
// session. The root context itself
// keeps its own handling (its values restored, words a run added set to none).
#pragma once

#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"

namespace fuzz_world {

// A record's header as built, and a copy of each block it owns (the whole collected object,
// so that elements past the length come back too).
struct SavedBlock {
    void* block;
    void* copy;
    size_t size;
};

// A record and its header as built, in collected memory so the saved pointers stay roots.
template <typename T>
using SavedHeaders = std::vector<std::pair<T*, T>, gc_allocator<std::pair<T*, T>>>;

struct WorldSnapshot {
    SavedHeaders<Series> series;
    SavedHeaders<Context> contexts;
    SavedHeaders<Callable> callables;
    SavedHeaders<ErrorRecord> errors;
    SavedHeaders<Image> images;
    std::vector<SavedBlock, gc_allocator<SavedBlock>> blocks;
    size_t saved_bytes = 0;
};

// Copies a collected block as it is now; blocks not from the collector (none are expected)
// are left out rather than guessed at.
inline void snapshot_save_block(WorldSnapshot& snapshot, void* block, bool scanned) {
    if (!block || GC_base(block) != block) return;
    size_t size = GC_size(block);
    void* copy = scanned ? memory_alloc(size) : memory_alloc_bytes(size);
    std::memcpy(copy, block, size);
    snapshot.blocks.push_back({block, copy, size});
    snapshot.saved_bytes += size;
}

// Walks everything reachable from the root words with a work list (no recursion, so deep
// structures cost no C stack); each record is saved once.
class WorldWalk {
public:
    explicit WorldWalk(WorldSnapshot& snapshot) : snapshot_(snapshot) {}

    void run() {
        for (int32_t i = 0; i < root_context->count; ++i) value(root_context->values[i]);
        while (!pending_.empty()) {
            Value cell = pending_.back();
            pending_.pop_back();
            expand(cell);
        }
    }

private:
    bool first_visit(const void* record) {
        if (!record || record == root_context) return false;
        return seen_.insert(record).second;
    }

    void value(const Value& cell) { pending_.push_back(cell); }

    void expand(const Value& cell) {
        if (is_word_kind(cell.type)) {
            context(cell.binding);
        } else if (is_series_kind(cell.type)) {
            series(cell.series);
        } else if (cell.type == TypeCode::Object) {
            context(cell.context);
        } else if (is_callable_kind(cell.type)) {
            callable(cell.callable);
        } else if (cell.type == TypeCode::Error) {
            if (!first_visit(cell.error)) return;
            snapshot_.errors.push_back({cell.error, *cell.error});
            if (cell.error->near) series(cell.error->near);
        } else if (cell.type == TypeCode::Image) {
            if (!first_visit(cell.image)) return;
            snapshot_.images.push_back({cell.image, *cell.image});
            snapshot_save_block(snapshot_, cell.image->pixels, false);
        }
    }

    void series(Series* record) {
        if (!first_visit(record)) return;
        snapshot_.series.push_back({record, *record});
        bool cells = record->kind == SeriesKind::Cells;
        snapshot_save_block(snapshot_, record->data, cells);
        if (cells)
            for (int32_t i = 0; i < record->length; ++i) value(record->cells()[i]);
    }

    void context(Context* record) {
        if (!first_visit(record)) return;
        snapshot_.contexts.push_back({record, *record});
        snapshot_save_block(snapshot_, record->names, true);
        snapshot_save_block(snapshot_, record->values, true);
        snapshot_save_block(snapshot_, record->index, false);
        snapshot_save_block(snapshot_, record->shadowed, false);
        for (int32_t i = 0; i < record->count; ++i) value(record->values[i]);
        context(record->parent);
    }

    void callable(Callable* record) {
        if (!first_visit(record)) return;
        snapshot_.callables.push_back({record, *record});
        value(record->spec);
        value(record->body);
        context(record->frame);
        context(record->definition_context);
    }

    WorldSnapshot& snapshot_;
    std::vector<Value, gc_allocator<Value>> pending_;
    // Addresses only compared, never followed: plain memory is enough here.
    std::unordered_set<const void*> seen_;
};

inline void world_snapshot_take(WorldSnapshot& snapshot) { WorldWalk(snapshot).run(); }

// Puts every saved header and block back as it was when the snapshot was taken.
inline void world_snapshot_restore(const WorldSnapshot& snapshot) {
    for (const auto& [record, saved] : snapshot.series) *record = saved;
    for (const auto& [record, saved] : snapshot.contexts) *record = saved;
    for (const auto& [record, saved] : snapshot.callables) *record = saved;
    for (const auto& [record, saved] : snapshot.errors) *record = saved;
    for (const auto& [record, saved] : snapshot.images) *record = saved;
    for (const SavedBlock& saved : snapshot.blocks)
        std::memcpy(saved.block, saved.copy, saved.size);
}

}  // namespace fuzz_world
