// Series growth, the text terminator invariant and the clamping rules of the edits.
#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "core/series.h"

namespace {

std::string text_of(const Series* s) { return std::string(s->text(), s->length); }

Series* text_series(const char* text) {
    Series* s = series_new(SeriesKind::Text, 0);
    series_append_bytes(s, text, std::strlen(text));
    return s;
}

Series* integer_block(int count) {
    Series* s = series_new(SeriesKind::Cells, 0);
    for (int i = 0; i < count; ++i) series_append_cell(s, make_integer(i));
    return s;
}

}  // namespace

TEST(Series, NewTextSeriesIsEmptyAndTerminated) {
    Series* s = series_new(SeriesKind::Text, 0);
    EXPECT_EQ(s->capacity, 1);
    EXPECT_EQ(s->length, 0);
    EXPECT_EQ(s->bytes()[0], 0);
    EXPECT_EQ(s->refs, 1);
}

TEST(Series, AppendingBytesDoublesCapacityAndKeepsTerminator) {
    Series* s = series_new(SeriesKind::Text, 3);
    for (int i = 0; i < 1000; ++i) {
        series_append_byte(s, static_cast<uint8_t>('a' + i % 26));
        ASSERT_EQ(s->bytes()[s->length], 0) << "after " << i + 1 << " bytes";
    }
    EXPECT_EQ(s->length, 1000);
    EXPECT_EQ(s->capacity, 3 * 512);  // 3 doubled until it holds 1000
    EXPECT_EQ(s->bytes()[999], 'a' + 999 % 26);
}

TEST(Series, ReserveGrowsByDoublingAtLeastOnce) {
    Series* s = series_new(SeriesKind::Raw, 4);
    series_reserve(s, 4);
    EXPECT_EQ(s->capacity, 4);  // already enough
    series_reserve(s, 5);
    EXPECT_EQ(s->capacity, 8);
    series_reserve(s, 33);
    EXPECT_EQ(s->capacity, 64);
}

TEST(Series, GrowthKeepsCells) {
    Series* s = integer_block(100);
    ASSERT_EQ(s->length, 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(series_cell_at(s, i)->integer, i);
}

TEST(Series, InsertClampsIndex) {
    struct Case {
        int64_t index;
        const char* expected;
    } cases[] = {{-3, "Xabc"}, {0, "Xabc"}, {1, "aXbc"}, {3, "abcX"}, {99, "abcX"}};
    for (const Case& c : cases) {
        Series* s = text_series("abc");
        series_insert_byte(s, c.index, 'X');
        EXPECT_EQ(text_of(s), c.expected) << "index " << c.index;
        EXPECT_EQ(s->bytes()[s->length], 0);
    }
}

TEST(Series, InsertCellMovesTailUp) {
    Series* s = integer_block(5);
    series_insert_cell(s, 2, make_integer(99));
    int64_t expected[] = {0, 1, 99, 2, 3, 4};
    ASSERT_EQ(s->length, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(series_cell_at(s, i)->integer, expected[i]);
}

TEST(Series, InsertFromItselfSurvivesReallocation) {
    Series* s = text_series("abcd");
    series_insert_bytes(s, 2, s->bytes(), 4);  // source moves when the series grows
    EXPECT_EQ(text_of(s), "ababcdcd");
    Series* b = integer_block(3);
    series_insert_cells(b, 0, b->cells(), 3);
    ASSERT_EQ(b->length, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(series_cell_at(b, i)->integer, i % 3);
}

TEST(Series, RemoveRules) {
    struct Case {
        int64_t index, count;
        const char* expected;
        int64_t returned;
    } cases[] = {
        {2, 10, "ab", 2},     // count cut to what is left
        {-1, 2, "cde", 3},    // negative index counts as 0
        {7, 1, "abcde", 7},   // past the end: nothing changes, the index comes back
        {5, 1, "abcde", 5},   // at the end: nothing to remove
        {1, 0, "abcde", 1},   // zero count
        {1, -2, "abcde", 1},  // negative count
        {1, 3, "ae", 2},
    };
    for (const Case& c : cases) {
        Series* s = text_series("abcde");
        EXPECT_EQ(series_remove(s, c.index, c.count), c.returned) << c.index << "," << c.count;
        EXPECT_EQ(text_of(s), c.expected) << c.index << "," << c.count;
        EXPECT_EQ(s->bytes()[s->length], 0);
    }
}

TEST(Series, RemoveCellsKeepsOrder) {
    Series* s = integer_block(5);
    EXPECT_EQ(series_remove(s, 2, 10), 2);
    ASSERT_EQ(s->length, 2);
    EXPECT_EQ(series_cell_at(s, 1)->integer, 1);
}

TEST(Series, SharedSeriesEditIsSeenThroughBothCells) {
    Value a = make_string("abc");
    Value b = a;
    b.position = 1;
    series_append_byte(a.series, 'd');
    EXPECT_EQ(text_of(b.series), "abcd");
    EXPECT_EQ(a.position, 0);
}

TEST(Series, CopyRangeIsIndependent) {
    Series* s = text_series("hello world");
    Series* copy = series_copy_range(s, 6, 100);
    EXPECT_EQ(text_of(copy), "world");
    series_remove(s, 0, 11);
    EXPECT_EQ(text_of(copy), "world");
}

TEST(Series, ShortByteSeriesMoveOutOfTheirHeaderWhenTheyGrow) {
    // Short text and raw series start with their bytes in the header's block; growing
    // must carry every byte (and the text terminator) to storage of their own, and the
    // series must grow normally from there.
    struct Case {
        SeriesKind kind;
        int32_t capacity;
        bool starts_inline;
    } cases[] = {
        {SeriesKind::Text, 0, true},
        {SeriesKind::Text, SERIES_SMALL_TEXT_CAPACITY, true},
        {SeriesKind::Text, SERIES_INLINE_BYTES - 1, true},
        {SeriesKind::Text, SERIES_INLINE_BYTES, false},
        {SeriesKind::Raw, SERIES_INLINE_BYTES, true},
        {SeriesKind::Raw, SERIES_INLINE_BYTES + 1, false},
        {SeriesKind::Cells, 1, false},
    };
    for (const Case& c : cases) {
        Series* s = series_new(c.kind, c.capacity);
        EXPECT_EQ(s->storage_inline(), c.starts_inline) << c.capacity;
        if (c.kind == SeriesKind::Cells) continue;
        std::string expected;
        for (int i = 0; i < 300; ++i) {
            auto byte = static_cast<uint8_t>('!' + i % 90);
            series_append_byte(s, byte);
            expected.push_back(static_cast<char>(byte));
            ASSERT_EQ(std::string(s->text(), s->length), expected) << c.capacity << " at " << i;
            if (c.kind == SeriesKind::Text) {
                ASSERT_EQ(s->bytes()[s->length], 0);
            }
        }
        EXPECT_FALSE(s->storage_inline());
        EXPECT_GE(s->capacity, 300);
    }
}

TEST(Series, InlineBytesSurviveCollections) {
    // Many short strings made and kept while collections run: each must still hold its
    // own text afterwards (the bytes share a scanned block with the header).
    constexpr int COUNT = 20000;
    Value kept = make_block(COUNT);
    for (int i = 0; i < COUNT; ++i) {
        std::string text = "s" + std::to_string(i);
        series_append_cell(kept.series, make_string(text));
        if (i % 5000 == 0) GC_gcollect();
    }
    GC_gcollect();
    for (int i = 0; i < COUNT; ++i) {
        const Series* s = kept.series->cells()[i].series;
        ASSERT_EQ(std::string(s->text(), s->length), "s" + std::to_string(i));
    }
}

TEST(Series, NewSeriesStartCleanAfterCollections) {
    // Series made after others were dropped and collected reuse their blocks: every field
    // the series code does not set itself must still start cleared.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5000; ++i) {
            Series* s = series_new(i % 2 ? SeriesKind::Text : SeriesKind::Cells, i % 40);
            s->loaded = true;
            s->keyed = true;
            s->searches = 7;
            s->index = reinterpret_cast<BlockIndex*>(s);
        }
        GC_gcollect();
        for (int i = 0; i < 5000; ++i) {
            Series* s = series_new(i % 2 ? SeriesKind::Raw : SeriesKind::Cells, i % 40);
            ASSERT_FALSE(s->loaded);
            ASSERT_FALSE(s->keyed);
            ASSERT_EQ(s->searches, 0);
            ASSERT_EQ(s->index, nullptr);
            ASSERT_EQ(s->refs, 1);
            ASSERT_EQ(s->length, 0);
        }
    }
}
