// The inflater's output bound and size hint, which no script can reach without a gigabyte
// of output: a stream is refused once it would pass the limit, and a lying length hint
// sizes no allocation beyond what the input could inflate to.
#include <gtest/gtest.h>

#include <vector>

#include "codecs/zlib_stream.h"

namespace {

std::vector<uint8_t> deflated_zeros(size_t count) {
    std::vector<uint8_t> zeros(count, 0);
    Series* out = series_new(SeriesKind::Raw, 1);
    EXPECT_TRUE(zlib_deflate(out, zeros.data(), zeros.size()));
    return std::vector<uint8_t>(out->bytes(), out->bytes() + out->length);
}

}  // namespace

TEST(ZlibInflate, StopsAtTheOutputLimit) {
    std::vector<uint8_t> stream = deflated_zeros(100000);
    EXPECT_EQ(zlib_inflate(stream.data(), stream.size(), 0, 99999), nullptr);
    Series* whole = zlib_inflate(stream.data(), stream.size(), 0, 100000 + 1);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->length, 100000);
    EXPECT_EQ(whole->bytes()[100000], 0);  // text series stay terminated
}

TEST(ZlibInflate, SizeHintIsTrustedOnlyAsFarAsTheInputAllows) {
    std::vector<uint8_t> stream = deflated_zeros(1000);
    // A hint of a gigabyte for a stream of a few bytes is a lie: the first allocation is
    // bounded by what those bytes can inflate to.
    Series* out = zlib_inflate(stream.data(), stream.size(), size_t{1} << 30, size_t{1} << 30);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->length, 1000);
    EXPECT_LE(static_cast<size_t>(out->capacity), stream.size() * 1032);
    // A true hint gives a series of exactly that size: no growth, no slack.
    Series* exact = zlib_inflate(stream.data(), stream.size(), 1000, size_t{1} << 30);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->capacity, 1000);
}

TEST(ZlibInflate, GrowsPastAShortHint) {
    std::vector<uint8_t> stream = deflated_zeros(300000);
    Series* out = zlib_inflate(stream.data(), stream.size(), 10, size_t{1} << 30);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->length, 300000);
}
