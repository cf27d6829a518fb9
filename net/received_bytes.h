// Bytes a network client receives, kept in collector memory so that a finished download
// becomes its string! or binary! without a copy.
//
// The buffer grows by half again as bytes arrive, or is made once at a size the server
// announced in advance; large buffers are advised for huge pages, since filling fresh
// memory a 4 KB page at a time costs more than receiving the bytes. It is allocated
// directly rather than through the series primitives, which end the process when memory
// runs out: a download too large for memory, or for a series, fails instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/value.h"

class ReceivedBytes {
public:
    ReceivedBytes() = default;
    // Hands back a buffer no value took over at once (nothing else points into it).
    ~ReceivedBytes();
    ReceivedBytes(const ReceivedBytes&) = delete;
    ReceivedBytes& operator=(const ReceivedBytes&) = delete;

    // Makes room for `total` bytes in all; false past the largest series or memory.
    bool reserve(size_t total);
    // Appends a copy of the bytes, growing as needed; false when the room cannot be had.
    bool append(const void* bytes, size_t count);
    // Room left past the length, and where it starts: bytes received there are kept by
    // `commit`.
    size_t room() const { return capacity_ - length_; }
    char* tail() { return reinterpret_cast<char*>(bytes_) + length_; }
    void commit(size_t count) { length_ += count; }
    // Drops the bytes and keeps the room.
    void clear() { length_ = 0; }

    size_t length() const { return length_; }
    std::string_view view() const {
        return {bytes_ ? reinterpret_cast<const char*>(bytes_) : "", length_};
    }
    // A new value of `kind` (string! or binary!) that owns the bytes; the buffer is empty
    // afterwards.
    Value take_value(TypeCode kind);

private:
    uint8_t* bytes_ = nullptr;  // capacity_ + 1 bytes: room for a text terminator
    size_t length_ = 0;
    size_t capacity_ = 0;
};
