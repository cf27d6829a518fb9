// A per-run memory log for the evaluating fuzz targets, to tell heap growth from live data
// kept between runs. With DX_FUZZ_MEMLOG naming a file, every run ends with a full
// collection and one line there: the collector's heap, free, unmapped and still reachable
// bytes, root words, symbols, the C heap's bytes in use and held (the sanitizer's allocator,
// with its quarantine, when there is one) and the resident set. DX_FUZZ_MEMLOG_OBSERVE
// forces no collection (reachable left at zero), to show the heap as fuzzing leaves it.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <gc/gc_mark.h>

#include "core/context.h"
#include "core/memory.h"
#include "core/symbol.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define FUZZ_WORLD_ASAN 1
#endif
#endif

namespace fuzz_world {

struct ReachableTally {
    size_t bytes = 0;
    size_t objects = 0;
    size_t largest = 0;
};

inline void tally_reachable(void*, size_t bytes, void* data) {
    ReachableTally* tally = static_cast<ReachableTally*>(data);
    tally->bytes += bytes;
    tally->objects += 1;
    if (bytes > tally->largest) tally->largest = bytes;
}

inline void* tally_under_lock(void* data) {
    GC_enumerate_reachable_objects_inner(tally_reachable, data);
    return nullptr;
}

// The C heap: bytes handed out and not freed, and bytes the allocator holds (with the
// sanitizer, that includes its quarantine of freed blocks).
inline void malloc_figures(size_t& in_use, size_t& held) {
#ifdef FUZZ_WORLD_ASAN
    in_use = __sanitizer_get_current_allocated_bytes();
    held = __sanitizer_get_heap_size();
#else
    struct mallinfo2 info = mallinfo2();
    in_use = info.uordblks + info.hblkhd;
    held = info.arena + info.hblkhd;
#endif
}

// Resident set now, in bytes, read from /proc/self/statm.
inline size_t resident_bytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long pages = 0, resident = 0;
    int read = std::fscanf(statm, "%lu %lu", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? resident * 4096 : 0;
}

inline std::FILE* memory_log_file() {
    static std::FILE* file = [] {
        const char* path = std::getenv("DX_FUZZ_MEMLOG");
        std::FILE* opened = path && *path ? std::fopen(path, "w") : nullptr;
        if (opened)
            std::fprintf(opened,
                         "run input_bytes gc_no heap free unmapped reachable objects largest "
                         "root_words symbols malloc_used malloc_held rss peak_rss\n");
        return opened;
    }();
    return file;
}

// One line for the run just ended, after a full collection; nothing when the log is off.
inline void memory_log_run(size_t input_bytes) {
    std::FILE* log = memory_log_file();
    if (!log) return;
    static size_t run = 0;
    static const bool observe = std::getenv("DX_FUZZ_MEMLOG_OBSERVE") != nullptr;
    ReachableTally tally;
    if (!observe) {
        GC_gcollect();
        GC_call_with_alloc_lock(tally_under_lock, &tally);
    }
    size_t malloc_used = 0, malloc_held = 0;
    malloc_figures(malloc_used, malloc_held);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(log, "%zu %zu %lu %zu %zu %zu %zu %zu %zu %d %zu %zu %zu %zu %ld\n", run++,
                 input_bytes, static_cast<unsigned long>(GC_get_gc_no()), GC_get_heap_size(),
                 GC_get_free_bytes(), GC_get_unmapped_bytes(), tally.bytes, tally.objects,
                 tally.largest, root_context->count, symbol_count(), malloc_used, malloc_held,
                 resident_bytes(),
                 usage.ru_maxrss * 1024);
    std::fflush(log);
}

}  // namespace fuzz_world
