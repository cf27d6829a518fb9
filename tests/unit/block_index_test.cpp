// The block index against the plain scan: random blocks of mixed values (text in both
// letter cases, words of every kind, integers and equal decimals, chars, values of other
// kinds), looked up with and without case, first and last, over random ranges, while the
// block is edited between lookups through the paths that keep the index (appends, cells
// replaced) and those that drop it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/series.h"
#include "core/symbol.h"
#include "natives/block_index.h"
#include "natives/search_natives.h"

namespace {

Value random_value(std::mt19937& random) {
    static const char* const spellings[] = {"ab", "AB", "Ab", "cd", "x", "X", "", "abc"};
    std::string text = spellings[random() % 8];
    switch (random() % 9) {
        case 0:
        case 1: return make_string(text);
        case 2: return make_word(TypeCode::Word, text.empty() ? "e" : text);
        case 3: return make_word(TypeCode::LitWord, text.empty() ? "e" : text);
        case 4: return make_integer(static_cast<int64_t>(random() % 6) - 2);
        case 5: return make_decimal(static_cast<double>(random() % 6) / 2 - 1);
        case 6: return make_char(static_cast<uint8_t>("aAbB"[random() % 4]));
        case 7: return make_pair(random() % 3, 1);
        default: return make_none();
    }
}

// What the scan finds: the first (or last) position in [from, to) whose cell is
// search-equal to the key, or -1.
int64_t scanned(const Series* series, const Value& key, bool case_sensitive, int64_t from,
                int64_t to, bool last) {
    int64_t found = -1;
    for (int64_t p = from; p < to; ++p) {
        if (!search_equal(series->cells()[p], key, case_sensitive)) continue;
        found = p;
        if (!last) break;
    }
    return found;
}

// Looks up until the block has an index, then checks `lookups` random lookups.
void expect_same_as_scan(Series* series, std::mt19937& random, int lookups) {
    int64_t found = 0;
    Value key = make_integer(0);
    while (!block_index_find(series, key, false, 0, series->length, false, found)) {
    }
    for (int i = 0; i < lookups; ++i) {
        key = random_value(random);
        if (!block_index_key_kind(key.type)) continue;
        bool case_sensitive = random() % 2, last = random() % 3 == 0;
        int64_t from = random() % (series->length + 1);
        int64_t to = from + random() % (series->length - from + 1);
        ASSERT_TRUE(block_index_find(series, key, case_sensitive, from, to, last, found));
        ASSERT_EQ(found, scanned(series, key, case_sensitive, from, to, last))
            << "lookup " << i << " case " << case_sensitive << " last " << last << " in ["
            << from << ", " << to << ")";
    }
}

}  // namespace

TEST(BlockIndex, SmallBlocksAndFirstLookupsScan) {
    Series* series = series_new(SeriesKind::Cells, 0);
    for (int i = 0; i < INDEX_MIN_LENGTH - 1; ++i) series_append_cell(series, make_integer(i));
    int64_t found = 0;
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(block_index_find(series, make_integer(3), false, 0, series->length, false, found));
    series_append_cell(series, make_integer(99));
    for (int i = 1; i < INDEX_AFTER_SEARCHES; ++i)
        EXPECT_FALSE(block_index_find(series, make_integer(3), false, 0, series->length, false, found));
    EXPECT_TRUE(block_index_find(series, make_integer(3), false, 0, series->length, false, found));
    EXPECT_EQ(found, 3);
    EXPECT_FALSE(block_index_key_kind(TypeCode::Block));
    EXPECT_FALSE(block_index_key_kind(TypeCode::Datatype));
}

TEST(BlockIndex, LookupsMatchTheScanOnRandomBlocksAcrossEdits) {
    std::mt19937 random(25);
    for (int round = 0; round < 40; ++round) {
        Series* series = series_new(SeriesKind::Cells, 0);
        int length = INDEX_MIN_LENGTH + static_cast<int>(random() % 300);
        for (int i = 0; i < length; ++i) series_append_cell(series, random_value(random));
        expect_same_as_scan(series, random, 200);
        // Kept: cells appended at the tail, cells overwritten in place.
        for (int i = 0; i < 20; ++i) series_append_cell(series, random_value(random));
        for (int i = 0; i < 30; ++i) {
            int64_t at = random() % series->length;
            Value cell = random_value(random);
            block_index_replace(series, at, cell);
            series->cells()[at] = cell;
        }
        ASSERT_NE(series->index, nullptr);
        expect_same_as_scan(series, random, 200);
        // Dropped: edits that move or remove cells.
        series_insert_cell(series, random() % series->length, random_value(random));
        EXPECT_EQ(series->index, nullptr);
        expect_same_as_scan(series, random, 50);
        series_remove(series, random() % series->length, 3);
        EXPECT_EQ(series->index, nullptr);
        expect_same_as_scan(series, random, 50);
    }
}

TEST(BlockIndex, TextChangedInPlaceIsFoundByItsNewContent) {
    Series* series = series_new(SeriesKind::Cells, 0);
    Value text = make_string("abc");
    for (int i = 0; i < 100; ++i) series_append_cell(series, make_integer(i));
    series_append_cell(series, text);
    int64_t found = 0;
    Value key = make_string("abcd");
    while (!block_index_find(series, key, false, 0, series->length, false, found)) {
    }
    EXPECT_EQ(found, -1);
    series_append_byte(text.series, 'D');  // the block itself does not change
    ASSERT_FALSE(block_index_find(series, key, false, 0, series->length, false, found));
    while (!block_index_find(series, key, false, 0, series->length, false, found)) {
    }
    EXPECT_EQ(found, 100);
    EXPECT_TRUE(block_index_find(series, key, true, 0, series->length, false, found));
    EXPECT_EQ(found, -1);
}
