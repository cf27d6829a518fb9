// The fuzz world's heap return: after a run that grew the collector's heap, the free part
// goes back to the system at once; data still reachable does not make every later run
// collect, and the periodic collection brings the threshold back once it is released.
#include <gtest/gtest.h>

#include "core/memory.h"
#include "tests/fuzz/heap_return.h"

namespace {

using fuzz_world::HEAP_RETURN_PERIOD;
using fuzz_world::HeapReturn;

constexpr size_t MEGABYTE = 1u << 20;
constexpr size_t MARGIN = 16 * MEGABYTE;
constexpr int BLOCKS = 48;

// Blocks a "run" holds, reached from this global so the collector sees them.
void** held_blocks = nullptr;

[[gnu::noinline]] void hold_blocks(int count) {
    held_blocks = static_cast<void**>(memory_alloc(sizeof(void*) * count));
    for (int i = 0; i < count; ++i) held_blocks[i] = memory_alloc_bytes(MEGABYTE);
}

// Empties the entries first, so that a stale copy of the array's address left on the
// stack keeps nothing but the array alive.
[[gnu::noinline]] void release_blocks(int count) {
    for (int i = 0; i < count; ++i) held_blocks[i] = nullptr;
    held_blocks = nullptr;
}

TEST(FuzzHeapReturn, HandsTheFreeHeapBackAfterALargeRun) {
    HeapReturn state;
    heap_return_start(state, MARGIN);
    hold_blocks(BLOCKS);
    release_blocks(BLOCKS);
    size_t grown = GC_get_heap_size();
    ASSERT_GT(grown, state.threshold);
    size_t unmapped = GC_get_unmapped_bytes();

    EXPECT_TRUE(heap_return_after_run(state));
    EXPECT_LE(GC_get_heap_size(), state.floor);
    EXPECT_GE(GC_get_unmapped_bytes() - unmapped, (grown - state.floor) / 2);
}

TEST(FuzzHeapReturn, ReachableDataRaisesTheThresholdUntilThePeriodicCollection) {
    HeapReturn state;
    heap_return_start(state, MARGIN);
    hold_blocks(BLOCKS);
    EXPECT_TRUE(heap_return_after_run(state));
    EXPECT_GE(GC_get_heap_size(), BLOCKS * MEGABYTE);  // nothing reachable was lost

    // The data stays: the runs that follow pay for no collection.
    size_t collections = GC_get_gc_no();
    EXPECT_FALSE(heap_return_after_run(state));
    EXPECT_EQ(GC_get_gc_no(), collections);

    // Released, it goes back at the next periodic collection, which lowers the threshold.
    release_blocks(BLOCKS);
    int collected_at = 0;
    for (int run = 1; run <= HEAP_RETURN_PERIOD && !collected_at; ++run)
        if (heap_return_after_run(state)) collected_at = run;
    EXPECT_EQ(collected_at, HEAP_RETURN_PERIOD - 1);
    EXPECT_LE(GC_get_heap_size(), state.floor);
    EXPECT_EQ(state.threshold, state.floor);
}

}  // namespace
