// Fuzz entry point: `debase` of arbitrary text in each base, as a string and as a binary.
// Bad digits must give none or an error, never a read or write outside the buffers.
#include <cstdint>
#include <string_view>

#include "load/scanner.h"
#include "fuzz_world.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_world::fuzz_world_build();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // An exact-size binary, so that AddressSanitizer sees any read past its end.
    Series* binary = series_new(SeriesKind::Raw, static_cast<int32_t>(size));
    series_append_bytes(binary, data, size);
    context_set(root_context, "fuzz-text", make_string(input));
    context_set(root_context, "fuzz-binary", make_series_value(TypeCode::Binary, binary));
    static const char* const calls[] = {
        "debase fuzz-text",          "debase/base fuzz-text 64", "debase/base fuzz-text 16",
        "debase/base fuzz-text 2",   "debase/base fuzz-binary 64", "debase/base fuzz-binary 16",
        "debase/base fuzz-binary 2", "debase/base fuzz-text 85",  "dehex fuzz-text"};
    for (const char* call : calls) fuzz_world::fuzz_world_run(load_text(call));
    return 0;
}
