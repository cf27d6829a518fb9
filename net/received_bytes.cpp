// ReceivedBytes: collector memory grown by half again, huge pages under large buffers.
#include "net/received_bytes.h"

#include <gc/gc.h>
#include <sys/mman.h>

#include <cstring>

#include "core/series.h"

namespace {

// Largest byte count a series can hold, its terminator included.
constexpr size_t MAX_RECEIVED = SERIES_MAX_LENGTH - 1;
constexpr size_t FIRST_CAPACITY = 64 * 1024;

// Asks for huge pages under the whole 2 MB pages of a buffer of 8 MB or more.
void advise_huge_pages(void* start, size_t size) {
    constexpr uintptr_t HUGE_PAGE = 2 * 1024 * 1024;
    if (size < 4 * HUGE_PAGE) return;
    uintptr_t first = (reinterpret_cast<uintptr_t>(start) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    uintptr_t last = (reinterpret_cast<uintptr_t>(start) + size) & ~(HUGE_PAGE - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

ReceivedBytes::~ReceivedBytes() {
    if (bytes_) GC_FREE(bytes_);
}

bool ReceivedBytes::reserve(size_t total) {
    if (total > MAX_RECEIVED) return false;
    if (total <= capacity_) return true;
    auto* moved = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(total + 1));
    if (!moved) return false;
    advise_huge_pages(moved, total + 1);
    if (length_ > 0) std::memcpy(moved, bytes_, length_);
    if (bytes_) GC_FREE(bytes_);
    bytes_ = moved;
    capacity_ = total;
    return true;
}

bool ReceivedBytes::append(const void* bytes, size_t count) {
    if (count > room()) {
        if (count > MAX_RECEIVED - length_) return false;
        size_t grown = capacity_ < FIRST_CAPACITY ? FIRST_CAPACITY : capacity_ + capacity_ / 2;
        if (grown < length_ + count) grown = length_ + count;
        if (grown > MAX_RECEIVED) grown = MAX_RECEIVED;
        if (!reserve(grown)) return false;
    }
    std::memcpy(tail(), bytes, count);
    length_ += count;
    return true;
}

Value ReceivedBytes::take_value(TypeCode kind) {
    SeriesKind series_kind = kind == TypeCode::Binary ? SeriesKind::Raw : SeriesKind::Text;
    Series* series = series_new(series_kind, 1);
    // A server may announce far more than it sends: the value keeps only what arrived, so a
    // short transfer does not hold on to the room made for the announced size.
    if (bytes_ && capacity_ - length_ > length_ / 2 + FIRST_CAPACITY) {
        auto* fitted = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(length_ + 1));
        if (fitted) {
            std::memcpy(fitted, bytes_, length_);
            GC_FREE(bytes_);
            bytes_ = fitted;
            capacity_ = length_;
        }
    }
    if (bytes_) {
        bytes_[length_] = 0;
        series->data = bytes_;
        series->capacity = static_cast<int32_t>(capacity_);
        series->length = static_cast<int32_t>(length_);
    }
    bytes_ = nullptr;
    length_ = capacity_ = 0;
    return make_series_value(kind, series);
}
