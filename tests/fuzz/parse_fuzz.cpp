// Fuzz entry point: `parse` over arbitrary input with arbitrary rules. The bytes before the
// first NUL are the input (as a string, then as a binary); the rest is loaded as the rule
// block, and also parsed against itself as a block input.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "load/scanner.h"
#include "fuzz_world.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_world::fuzz_world_build();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(data, 0, size);
    size_t input_size = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    size_t rules_start = nul ? input_size + 1 : size;
    std::vector<char> rules_text(bytes + rules_start, bytes + size);
    rules_text.push_back(0);

    Context* saved = current_context;
    Value rules;
    try {
        ErrorHandlerScope scope;
        rules = load_text(rules_text.data());
    } catch (const RaisedError&) {
        current_context = saved;
        return 0;
    }
    current_context = saved;
    std::string_view input(bytes, input_size);
    Series* binary = series_new(SeriesKind::Raw, static_cast<int32_t>(input_size) + 1);
    series_append_bytes(binary, input.data(), input.size());
    // Each parse on its own, so that an error in one does not hide the others. The words
    // are set again before each: they are not world words, so every run ends with them none.
    static const char* const calls[] = {
        "parse fuzz-text fuzz-rules", "parse/all fuzz-text fuzz-rules",
        "parse/case fuzz-text fuzz-rules", "parse fuzz-binary fuzz-rules",
        "parse copy fuzz-rules fuzz-rules"};
    Value text = make_string(input);
    Value binary_value = make_series_value(TypeCode::Binary, binary);
    for (const char* call : calls) {
        context_set(root_context, "fuzz-text", text);
        context_set(root_context, "fuzz-binary", binary_value);
        context_set(root_context, "fuzz-rules", rules);
        fuzz_world::fuzz_world_run(load_text(call));
    }
    return 0;
}
