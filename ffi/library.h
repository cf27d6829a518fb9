// library!: a shared object loaded with dlopen, and its release by `free`.
//
// The record outlives `free`: routines made from the library keep pointing at it, and a
// freed record has no handle, so calling such a routine raises an error instead of jumping
// into unmapped code.
#pragma once

#include "core/value.h"

struct LibraryRecord {
    void* handle;      // dlopen's handle; null once freed
    const char* name;  // the name it was loaded by
};

// load/library: loads the named shared object (RTLD_NOW | RTLD_LOCAL); a name without "."
// that does not load is tried again with ".so" appended. Raises cannot-open with the name.
Value library_load(const Value& name);
// The record of a library! value.
inline LibraryRecord* library_of(const Value& value) {
    return static_cast<LibraryRecord*>(value.record);
}
// The entry `symbol` of an open library, or null.
void* library_find(const LibraryRecord* library, const char* symbol);

// free value: unloads a library! (once; freeing again does nothing); none.
void native_free(Value& result, Value* args, int count);
