// Allocation through the collector.
//
// Every record the interpreter makes comes from here. Records that hold cells or pointers
// are scanned by the collector (`memory_alloc`); pure bytes (text, binaries, pixels) are not
// (`memory_alloc_bytes`). Nothing is freed by hand: a record lives while a cell, a global
// or the stack still reaches it. The collector-stress build (DAXEL_GC_STRESS) collects
// every few allocations, so that a pointer held only where the collector cannot see it
// shows up in the tests as corruption rather than in a user's long-running script.
#pragma once

#include <cstddef>
#include <gc/gc.h>
#include <gc/gc_allocator.h>

// Starts the collector; called first thing in main and by the unit tests.
void memory_init();

// Zero-filled, scanned memory for records holding cells or pointers.
void* memory_alloc(size_t size);
// Unscanned memory for bytes; not zero-filled.
void* memory_alloc_bytes(size_t size);
// Resizes memory from either allocator, keeping its kind and contents.
void* memory_realloc(void* block, size_t size);

// Makes a zero-filled record of type T in scanned memory.
template <typename T>
T* memory_new() {
    return static_cast<T*>(memory_alloc(sizeof(T)));
}

// Reports that memory is exhausted and ends the process; the collector cannot recover.
[[noreturn]] void memory_exhausted(size_t requested);
