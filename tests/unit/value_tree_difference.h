// Comparing two value trees cell by cell, for tests that check one way of building values
// against another: the first difference, with the path of indexes to it, or "".
#pragma once

#include <cstring>
#include <string>

#include "core/series.h"
#include "core/value.h"
#include "load/scanner_lines.h"

struct TreeChecks {
    bool distinct_series = false;  // no series may be shared by the two trees
    bool line_tables = false;      // both or neither of each pair of series have line tables
};

inline std::string value_tree_difference(const Value& a, const Value& b, const std::string& where,
                                         TreeChecks checks = {}) {
    auto differ = [&](const std::string& what) { return where + ": " + what; };
    if (a.type != b.type) return differ("types differ");
    StorageKind kind = storage_kind(a.type);
    if (kind == StorageKind::Word) {
        // The same interned spelling, and the same cell otherwise.
        if (a.word.symbol != b.word.symbol) return differ("spellings differ");
        if (std::memcmp(&a, &b, sizeof a) != 0) return differ("word cells differ");
        return "";
    }
    if (!is_series_kind(a.type)) {
        if (std::memcmp(&a, &b, sizeof a) != 0) return differ("cells differ");
        return "";
    }
    if (a.position != b.position || a.flags != b.flags || a.tuple_count != b.tuple_count)
        return differ("headers differ");
    const Series* x = a.series;
    const Series* y = b.series;
    if (checks.distinct_series && x == y) return differ("one series shared by both");
    if (x->kind != y->kind || x->length != y->length || x->loaded != y->loaded ||
        x->refs != y->refs || x->keyed != y->keyed || x->index != y->index)
        return differ("series records differ");
    if (checks.line_tables) {
        SourceLine line;
        if (source_line_of(x, 0, line) != source_line_of(y, 0, line))
            return differ("one has line tables");
    }
    if (x->kind != SeriesKind::Cells) {
        size_t bytes = static_cast<size_t>(x->length) + (x->kind == SeriesKind::Text ? 1 : 0);
        if (std::memcmp(x->data, y->data, bytes) != 0) return differ("bytes differ");
        return "";
    }
    for (int32_t i = 0; i < x->length; ++i) {
        std::string inner = value_tree_difference(x->cells()[i], y->cells()[i],
                                                  where + "/" + std::to_string(i + 1), checks);
        if (!inner.empty()) return inner;
    }
    return "";
}
