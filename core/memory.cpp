// Allocation through the collector, with the stress switch that makes it collect often.
#include "core/memory.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gc/gc_mark.h>

// The C library's record of where the main thread's stack began at process start.
extern "C" void* __libc_stack_end;

namespace {

#ifdef DAXEL_GC_STRESS
// Collect this often: often enough to catch a hidden pointer in any test, seldom enough
// that the whole suite still finishes.
constexpr unsigned STRESS_INTERVAL = 64;
unsigned allocations_since_collect = 0;

void maybe_collect() {
    if (++allocations_since_collect >= STRESS_INTERVAL) {
        allocations_since_collect = 0;
        GC_gcollect();
    }
}
#else
inline void maybe_collect() {}
#endif

// Tells the collector where the main thread's stack begins, which it would otherwise find
// by reading the process's memory map (a tenth of a millisecond at every start). Only
// when called on the main thread, whose stack the current frame must then lie just below.
void set_main_stack_base() {
    char probe;
    const char* frame = &probe;
    const char* stack_end = static_cast<const char*>(__libc_stack_end);
    constexpr std::ptrdiff_t MAIN_STACK_REACH = std::ptrdiff_t{1} << 26;
    if (!stack_end || frame >= stack_end || stack_end - frame > MAIN_STACK_REACH) return;
    GC_stack_base base{};
    base.mem_base = __libc_stack_end;
    GC_set_stackbottom(nullptr, &base);
}

}  // namespace

// Heap reserved at start-up: more than start-up allocates, so that it runs no collection.
constexpr size_t STARTUP_HEAP_BYTES = 4 << 20;

void memory_init() {
    set_main_stack_base();
    GC_INIT();
    // Room for what start-up builds (the boot library and its contexts), taken at once: the
    // collector would otherwise run several collections while the heap grows to it.
    GC_expand_hp(STARTUP_HEAP_BYTES);
    // The collector's warnings (a very large block allocated again and again, as building
    // a 100 MB string does) are advice to its own developers, not messages for a script's
    // user: they would appear on standard error among the script's output.
    GC_set_warn_proc(GC_ignore_warn_proc);
}

void* memory_alloc(size_t size) {
    maybe_collect();
    void* block = GC_MALLOC(size);
    if (!block) memory_exhausted(size);
    return block;  // GC_MALLOC clears the memory
}

void* memory_alloc_bytes(size_t size) {
    maybe_collect();
    void* block = GC_MALLOC_ATOMIC(size);
    if (!block) memory_exhausted(size);
    return block;
}

// Growing makes a new block of the same kind and copies; the old block is left to the
// collector rather than freed explicitly (the collector's own realloc frees it at once,
// and under collector stress that corrupted live records).
void* memory_realloc(void* block, size_t size) {
    if (!block) return memory_alloc(size);
    maybe_collect();
    size_t old_size = 0;
    int kind = GC_get_kind_and_size(block, &old_size);
    void* moved = GC_generic_or_special_malloc(size, kind);
    if (!moved) memory_exhausted(size);
    std::memcpy(moved, block, old_size < size ? old_size : size);
    return moved;
}

void memory_exhausted(size_t requested) {
    std::fprintf(stderr, "** Fatal: out of memory (%zu bytes requested)\n", requested);
    std::exit(1);
}
