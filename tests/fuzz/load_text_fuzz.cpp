// Fuzz entry point: arbitrary bytes through the scanner, then each loaded value molded.
// The scanner must accept every byte sequence without reading past the NUL that ends it,
// and mold must write every value the scanner can make.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "load/mold.h"
#include "load/scanner.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    memory_init();
    root_context = context_new();
    current_context = root_context;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that AddressSanitizer sees any read beyond the terminator.
    std::vector<char> text(size + 1);
    std::memcpy(text.data(), data, size);
    text[size] = 0;
    Value block = load_text(text.data());
    mold_to_string(block, MoldMode::Mold);
    mold_to_string(block, MoldMode::Form);
    return 0;
}
