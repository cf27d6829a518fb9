// Handing the collector's free heap back to the system between fuzz runs. The collector
// keeps the heap a run grew to: free blocks are unmapped only after several later
// collections, and the small runs that make up most of a fuzzing session seldom start one,
// so one large run's peak stayed resident for the rest of the session and each larger one
// raised it. After a run that leaves the heap past a threshold, full collections unmap
// every free block at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory.h"

namespace fuzz_world {

// After a collection the threshold becomes twice the heap left (never below the floor), so
// that data still reachable does not make every later run pay for a collection; every
// PERIOD runs a collection happens anyway, which brings the threshold back down.
struct HeapReturn {
    size_t floor = 0;
    size_t threshold = 0;
    int32_t runs_since = 0;
};

constexpr int32_t HEAP_RETURN_PERIOD = 1000;
// The collector unmaps only blocks that have stayed free through the collection after the
// one that freed them, so handing back what a run left takes three.
constexpr int HEAP_RETURN_COLLECTIONS = 3;

// Starts the policy with a floor of `margin` bytes above the heap as it is now.
inline void heap_return_start(HeapReturn& state, size_t margin) {
    state.floor = state.threshold = GC_get_heap_size() + margin;
    state.runs_since = 0;
}

// Called after every run; true when it collected and unmapped.
inline bool heap_return_after_run(HeapReturn& state) {
    bool grown = GC_get_heap_size() > state.threshold;
    if (!grown && ++state.runs_since < HEAP_RETURN_PERIOD) return false;
    for (int i = 0; i < HEAP_RETURN_COLLECTIONS; ++i) GC_gcollect_and_unmap();
    state.runs_since = 0;
    size_t kept = 2 * GC_get_heap_size();
    state.threshold = kept > state.floor ? kept : state.floor;
    return true;
}

}  // namespace fuzz_world
