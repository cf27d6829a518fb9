// The cell constructors and the datatype table.
#include <gtest/gtest.h>

#include "core/series.h"
#include "core/symbol.h"

// Among these values only none, unset and logic false are falsey. Integer 0 is truthy.
TEST(Value, ZeroedCellIsNone) {
    Value v = make_none();
    EXPECT_EQ(v.type, TypeCode::None);
    EXPECT_FALSE(is_truthy(v));
    EXPECT_FALSE(is_truthy(make_unset()));
    EXPECT_FALSE(is_truthy(make_logic(false)));
    EXPECT_TRUE(is_truthy(make_logic(true)));
    EXPECT_TRUE(is_truthy(make_integer(0)));
}

// Copying a cell copies its scalar fields, so changing one copy leaves the other as it was.
TEST(Value, CopiesOfScalarsAreIndependent) {
    Value a = make_integer(5);
    Value b = a;
    b.integer = 6;
    EXPECT_EQ(a.integer, 5);
    EXPECT_EQ(b.integer, 6);
}

// A fourth component of 255 is still stored in tuple[3], but the count stays 3. Any other fourth
// value makes the count 4.
TEST(Value, TupleFourthComponent) {
    Value colour = make_tuple(1, 2, 3, 255);
    EXPECT_EQ(colour.tuple_count, 3);
    EXPECT_EQ(colour.tuple[3], 255);
    Value four = make_tuple(1, 2, 3, 4);
    EXPECT_EQ(four.tuple_count, 4);
    EXPECT_EQ(four.tuple[3], 4);
}

// Both pair coordinates keep values beyond 32 bits, such as 2^40 and -2^50.
TEST(Value, PairKeeps64Bits) {
    Value p = make_pair(int64_t{1} << 40, -(int64_t{1} << 50));
    EXPECT_EQ(p.pair.x, int64_t{1} << 40);
    EXPECT_EQ(p.pair.y, -(int64_t{1} << 50));
}

// A zero width is raised to 1, and the height is kept as given.
TEST(Value, ImageSizeAtLeastOne) {
    Value image = make_image(0, 5);
    EXPECT_EQ(image.image->width, 1);
    EXPECT_EQ(image.image->height, 5);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(image.image->pixels[i], 0);
}

// A date made without a time has DATE_HAS_TIME clear and zero time fields. make_date_time sets the
// flag and keeps a negative zone such as -480.
TEST(Value, DateWithoutTimeHasZeroTimeFields) {
    Value d = make_date(0);
    EXPECT_EQ(d.day, 0);
    EXPECT_FALSE(d.flags & DATE_HAS_TIME);
    EXPECT_EQ(d.time.seconds, 0);
    EXPECT_EQ(d.time.zone, 0);
    Value t = make_date_time(10, 3600, 5, -480);
    EXPECT_TRUE(t.flags & DATE_HAS_TIME);
    EXPECT_EQ(t.time.zone, -480);
}

// Names end in "!". A name lookup ignores case, so "Set-Path!" finds 35. A name that is not in the
// table, such as series!, gives -1.
TEST(Value, DatatypeTable) {
    EXPECT_STREQ(datatype_name(TypeCode::None), "none!");
    EXPECT_STREQ(datatype_name(TypeCode::Refinement), "refinement!");
    EXPECT_STREQ(datatype_name(TypeCode::Money), "money!");
    EXPECT_STREQ(datatype_name(TypeCode::Struct), "struct!");
    EXPECT_STREQ(datatype_name(TypeCode::Port), "port!");
    EXPECT_EQ(static_cast<int>(TypeCode::Struct), 40);
    EXPECT_EQ(datatype_code_from_name("Set-Path!"), 35);
    EXPECT_EQ(datatype_code_from_name("port!"), 41);
    EXPECT_EQ(datatype_code_from_name("series!"), -1);
}

// Path types belong to the block kind. binary! is a series kind, but bitset! and image! are not. A
// refinement is a word kind that is not bindable.
TEST(Value, KindGroups) {
    for (TypeCode t : {TypeCode::String, TypeCode::File, TypeCode::Url, TypeCode::Email,
                       TypeCode::Issue, TypeCode::Tag})
        EXPECT_TRUE(is_text_kind(t)) << datatype_name(t);
    for (TypeCode t : {TypeCode::Block, TypeCode::Paren, TypeCode::Path, TypeCode::SetPath,
                       TypeCode::GetPath, TypeCode::LitPath})
        EXPECT_TRUE(is_block_kind(t)) << datatype_name(t);
    EXPECT_TRUE(is_series_kind(TypeCode::Binary));
    EXPECT_FALSE(is_series_kind(TypeCode::Bitset));
    EXPECT_FALSE(is_series_kind(TypeCode::Image));
    EXPECT_TRUE(is_bindable_word_kind(TypeCode::LitWord));
    EXPECT_FALSE(is_bindable_word_kind(TypeCode::Refinement));
    EXPECT_TRUE(is_word_kind(TypeCode::Refinement));
}

// Both constructors copy their input, so a later change to the source array does not show. A new
// block starts with room for 8 cells.
TEST(Value, StringAndBinaryCopyTheirInput) {
    char text[] = "abc";
    Value s = make_string(text);
    text[0] = 'z';
    EXPECT_STREQ(s.series->text(), "abc");
    uint8_t bytes[] = {0, 1, 2};
    Value b = make_binary(bytes, 3);
    EXPECT_EQ(b.series->length, 3);
    EXPECT_EQ(b.series->bytes()[2], 2);
    EXPECT_EQ(make_block().series->capacity, 8);
}

// Interning keeps case, so "Print" and "print" are distinct symbols. The mixed-case symbol's
// folded field points at the lowercase one, and same_word compares through it.
TEST(Symbol, InterningIsCaseSensitiveWithSharedFold) {
    Symbol* lower = intern_symbol("print");
    Symbol* mixed = intern_symbol("Print");
    EXPECT_EQ(lower, intern_symbol("print"));
    EXPECT_NE(lower, mixed);
    EXPECT_STREQ(mixed->text, "Print");
    EXPECT_EQ(mixed->folded, lower);
    EXPECT_TRUE(same_word(lower, mixed));
    // Bytes above 127 are compared exactly, never folded.
    EXPECT_FALSE(same_word(intern_symbol("\xC4x"), intern_symbol("\xE4x")));
}

// After 5000 symbols are interned, interning each spelling again returns the same pointer.
TEST(Symbol, ManySymbolsStayDistinct) {
    std::vector<Symbol*> symbols;
    for (int i = 0; i < 5000; ++i) symbols.push_back(intern_symbol("sym-" + std::to_string(i)));
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(symbols[i], intern_symbol("sym-" + std::to_string(i)));
}
