// Fuzz entry point: the inflater behind `decompress` on arbitrary bytes, as they come and
// behind a valid zlib header (so that most inputs reach the deflate decoder), with the
// input's last four bytes as the size hint. It must answer a series or null, never read or
// write outside its buffers, and never pass its output limit.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/zlib_stream.h"
#include "core/memory.h"

namespace {

// Small enough that a run stays quick, large enough for inflation a thousandfold.
constexpr size_t OUTPUT_LIMIT = 16 << 20;

size_t hint_of(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8_t* tail = data + size - 4;
    return tail[0] | (tail[1] << 8) | (tail[2] << 16) | (size_t{tail[3]} << 24);
}

void inflate_checked(const uint8_t* data, size_t size) {
    Series* out = zlib_inflate(data, size, hint_of(data, size), OUTPUT_LIMIT);
    if (out && (static_cast<size_t>(out->length) > OUTPUT_LIMIT || out->length > out->capacity ||
                out->bytes()[out->length] != 0))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    memory_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    inflate_checked(data, size);
    std::vector<uint8_t> headed{0x78, 0x9C};
    headed.insert(headed.end(), data, data + size);
    inflate_checked(headed.data(), headed.size());
    return 0;
}
