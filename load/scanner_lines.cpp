// The tables of source lines beside loaded blocks.
//
// A table names its block by a pointer hidden from the collector and registered as a
// disappearing link, so the table never keeps its block alive and reads as empty once the
// block is gone (its address may then be reused by a block without lines). The index from
// hidden address to tables drops such dead tables whenever it has doubled since the last
// sweep.
#include "load/scanner_lines.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "core/memory.h"

namespace {

struct LineTable {
    GC_hidden_pointer block;  // zero once the collector has reclaimed the block
    const char* source;
    size_t count;
    LineRun runs[1];          // `count` runs, by rising index
};

using TableIndex =
    std::unordered_multimap<GC_hidden_pointer, LineTable*, std::hash<GC_hidden_pointer>,
                            std::equal_to<GC_hidden_pointer>,
                            gc_allocator<std::pair<const GC_hidden_pointer, LineTable*>>>;

// Reached from a global, so the collector keeps the index's nodes and tables.
TableIndex* tables = nullptr;
size_t size_after_sweep = 0;

void sweep_dead_tables() {
    for (auto it = tables->begin(); it != tables->end();)
        it = it->second->block == 0 ? tables->erase(it) : std::next(it);
    size_after_sweep = tables->size();
}

const LineTable* table_of(const Series* block) {
    if (!tables) return nullptr;
    GC_hidden_pointer key = GC_HIDE_POINTER(block);
    auto [from, to] = tables->equal_range(key);
    for (auto it = from; it != to; ++it)
        if (it->second->block == key) return it->second;
    return nullptr;
}

}  // namespace

void source_lines_attach(const Series* block, const char* source, const LineRun* runs,
                         size_t count) {
    if (count == 0) return;
    if (!tables) tables = new (memory_alloc(sizeof(TableIndex))) TableIndex();
    size_t bytes = sizeof(LineTable) + (count - 1) * sizeof(LineRun);
    auto table = static_cast<LineTable*>(memory_alloc(bytes));
    table->block = GC_HIDE_POINTER(block);
    table->source = source;
    table->count = count;
    std::memcpy(table->runs, runs, count * sizeof(LineRun));
    GC_general_register_disappearing_link(reinterpret_cast<void**>(&table->block),
                                          const_cast<Series*>(block));
    if (tables->size() >= 2 * size_after_sweep + 64) sweep_dead_tables();
    tables->emplace(table->block, table);
}

bool source_line_of(const Series* block, int64_t index, SourceLine& out) {
    const LineTable* table = block ? table_of(block) : nullptr;
    if (!table) return false;
    // The last run starting at or before the index.
    const LineRun* end = table->runs + table->count;
    const LineRun* after = std::upper_bound(
        table->runs, end, index, [](int64_t i, const LineRun& run) { return i < run.index; });
    const LineRun& run = after == table->runs ? table->runs[0] : after[-1];
    out = SourceLine{table->source, run.line};
    return true;
}
