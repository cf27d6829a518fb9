// Fuzz entry point: arbitrary bytes loaded as a script and evaluated in the started world,
// with the file, process and environment natives inert, a loop limit and a stack budget.
// Evaluation may raise any error but must never crash.
#include <cstdint>
#include <cstring>
#include <vector>

#include "load/scanner.h"
#include "fuzz_world.h"
#include "memory_log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_world::fuzz_world_build();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(size + 1);
    std::memcpy(text.data(), data, size);
    text[size] = 0;
    Context* saved = current_context;
    try {
        ErrorHandlerScope scope;
        Value block = load_text(text.data());
        current_context = saved;
        fuzz_world::fuzz_world_run(block);
    } catch (const RaisedError&) {
        current_context = saved;  // the text did not load
    }
    fuzz_world::memory_log_run(size);
    return 0;
}
