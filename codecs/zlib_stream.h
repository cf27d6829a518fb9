// zlib streams: deflate and a bounded inflate with our own header and trailer checks.
//
// `compress` and the PNG writer both deflate through here: `compress` gives the bytes zlib
// gives at level 6 (header 78 9C), the PNG writer a quicker level of its own. Inflating
// runs zlib's raw inflater between checks of our own: the first byte must be 0x78, a
// preset dictionary is refused, the Adler-32 is verified when it is there, and the output
// never grows past a caller's limit (a small stream can inflate a thousandfold).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/series.h"

// Appends the zlib stream (header, deflate data, Adler-32) of `length` bytes compressed at
// level 6 to the byte series `out`. False when zlib fails; `out` then keeps its length.
bool zlib_deflate(Series* out, const uint8_t* data, size_t length);

// Most bytes the zlib stream of `length` input bytes can take.
size_t zlib_deflate_bound(size_t length);

// A zlib stream being written a piece at a time (the PNG writer feeds it row by row) into
// a buffer sized for the whole input up front.
class ZlibWriter {
public:
    // Ready to take `total` input bytes to deflate at `level` (1 to 9); `ok()` is false
    // when zlib or memory failed.
    ZlibWriter(size_t total, int level);
    ~ZlibWriter();
    ZlibWriter(const ZlibWriter&) = delete;
    ZlibWriter& operator=(const ZlibWriter&) = delete;

    bool ok() const { return ok_; }
    // Compresses the next `length` input bytes; `last` ends the stream.
    void write(const uint8_t* data, size_t length, bool last);
    // The stream written so far; complete once `write` was called with `last`.
    const uint8_t* data() const { return buffer_; }
    size_t size() const { return size_; }

private:
    struct State;
    State* state_;
    uint8_t* buffer_ = nullptr;
    size_t capacity_ = 0;
    size_t size_ = 0;
    bool ok_ = false;
};

// Inflates the zlib stream at `data` into a new text series, stopping after the final
// block. Null when the first byte is not 0x78, the stream asks for a preset dictionary, a
// code is invalid, the input ends early, the four bytes after the final block are there
// and differ from the Adler-32 of the output, or the output would pass `limit` bytes.
// `size_hint` (0: none) is the expected output size: it sizes the first allocation only,
// trusted no further than the most the input could inflate to.
Series* zlib_inflate(const uint8_t* data, size_t length, size_t size_hint, size_t limit);
