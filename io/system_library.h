// Loading a system library when it is first needed (dlopen) and looking up its functions.
//
// Libraries that most scripts never use (the HTTP client, TLS, digests, the sound player)
// are loaded this way rather than linked: every linked library, and the libraries it pulls
// along, is paid for by the dynamic linker at each start-up.
#pragma once

#include <dlfcn.h>

// The library of that file name, loaded with all its symbols bound now and kept private to
// the caller; null when it cannot be loaded.
inline void* system_library_open(const char* file_name) {
    return dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
}

// Sets `function` to the library's function `name`; false when the library lacks it.
template <typename Function>
bool system_library_function(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}
