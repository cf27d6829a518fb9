// dlopen, dlsym and dlclose behind library! values.
#include "ffi/library.h"

#include <dlfcn.h>

#include <string>

#include "core/memory.h"
#include "core/series.h"
#include "eval/error.h"
#include "natives/args.h"
#include "natives/convert_internal.h"

Value library_load(const Value& name) {
    // A text name is taken from its index; any other value is taken by its formed text, so the
    // word `libm` opens "libm".
    std::string text(is_text_kind(name.type) ? convert_text_at(name) : convert_formed_text(name));
    void* handle = dlopen(text.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The retry happens only for a name with no dot: "libm" is tried again as "libm.so", while
    // "libm.so.6" is not retried.
    if (!handle && text.find('.') == std::string::npos)
        handle = dlopen((text + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // The name is copied into a string series before the error is raised, because `text` ends with
    // this call and both the error message and the record hold this pointer.
    const char* kept_name = make_string(text).series->text();
    if (!handle) raise_error("cannot-open", kept_name);
    auto* library = memory_new<LibraryRecord>();
    library->handle = handle;
    library->name = kept_name;
    return make_cell(TypeCode::Library, 0, reinterpret_cast<uint64_t>(library));
}

void* library_find(const LibraryRecord* library, const char* symbol) {
    // A freed library has no handle, so no entry is found in it.
    if (!library->handle) return nullptr;
    return dlsym(library->handle, symbol);
}

void native_free(Value& result, Value* args, int count) {
    result = make_none();
    const Value& value = arg_at(args, count, 0);
    if (value.type != TypeCode::Library || !value.record) return;
    LibraryRecord* library = library_of(value);
    if (!library->handle) return;
    dlclose(library->handle);
    // Clearing the handle makes a second free return early, and it makes routine_call raise for
    // routines made from this library.
    library->handle = nullptr;
}
