// A depth-first walk over the cells of a block and of the blocks nested in it.
//
// The walk keeps its own stack, so nesting a million levels deep needs no C stack, and it
// enters each series once: a block that contains itself, or one shared many times over,
// costs one visit. Binding and the search for a body's first binding use it.
#pragma once

#include <unordered_set>
#include <vector>

#include "core/series.h"
#include "core/value.h"

// The series one walk has entered. The first few are kept in a list; a walk that reaches
// more moves them into a hash set, so that each check stays cheap however many there are.
class WalkedSeries {
public:
    // False when the series was entered before.
    bool enter(const Series* series) {
        if (!many_.empty()) return many_.insert(series).second;
        for (const Series* seen : few_)
            if (seen == series) return false;
        if (few_.size() < FEW) {
            few_.push_back(series);
            return true;
        }
        many_.insert(few_.begin(), few_.end());
        return many_.insert(series).second;
    }

private:
    static constexpr size_t FEW = 32;
    std::vector<const Series*> few_;
    std::unordered_set<const Series*> many_;
};

// Calls `visit(cell)` on each cell of `root` and, depth-first, of every nested series whose
// cell `descend(type)` selects, each series once. `visit` returns true to end the walk early;
// the result says whether it did.
template <typename Descend, typename Visit>
bool walk_nested_cells(Series* root, Descend&& descend, Visit&& visit) {
    struct Level {
        Series* series;
        int32_t next;
    };
    WalkedSeries walked;
    walked.enter(root);
    std::vector<Level> levels{{root, 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.series->length) {
            levels.pop_back();
            continue;
        }
        Value& cell = level.series->cells()[level.next++];
        if (visit(cell)) return true;
        if (descend(cell.type) && walked.enter(cell.series)) levels.push_back({cell.series, 0});
    }
    return false;
}
