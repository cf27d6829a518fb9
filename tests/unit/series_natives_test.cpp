// Series actions called through their handlers: positions, element access and edits over
// every series kind, positions left past the end by an edit through another cell, and
// edits seen through every cell that shares a series.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "core/calendar.h"
#include "core/context.h"
#include "natives/series_natives.h"
#include "tests/unit/native_test_support.h"

using namespace native_test;

namespace {

// Copies the cell and changes only the copy's position; the contents stay shared with every other
// cell on that series.
Value at(Value value, int32_t position) {
    value.position = position;
    return value;
}

// A 2x2 image has four pixels of four bytes each, filled with 0 through 15, so pixel n holds 4n to
// 4n+3; for example, pixel 1 shows as 4.5.6.7.
Value image_2x2() {
    Value image = make_image(2, 2);
    for (int i = 0; i < 16; ++i) image.image->pixels[i] = static_cast<uint8_t>(i);
    return image;
}

// One sample of each series kind, four elements long.
std::vector<std::pair<std::string, std::function<Value()>>> four_element_series() {
    return {
        {"string", [] { return v("\"abcd\""); }},
        {"file", [] { return v("%abcd"); }},
        {"binary", [] { return v("#{01020304}"); }},
        {"block", [] { return v("[a b c d]"); }},
        {"paren", [] { return v("(a b c d)"); }},
        {"image", [] { return image_2x2(); }},
    };
}

// An absent refinement or argument slot.
Value none_slot() { return make_none(); }
// A present refinement slot.
Value true_slot() { return make_logic(true); }

}  // namespace

// Every move is clamped to the range 0 to 4 of a four-element series. For example, back from 9
// first clamps to the tail at 4 and then steps to 3. skip by INT64_MAX or INT64_MIN saturates
// instead of overflowing, and skip 1.9 from 1 lands on 2, so the decimal counts as 1. at counts
// from the head whatever the start: at 2 from position 3 gives offset 1, and at 0 or a negative
// number gives the head.
TEST(SeriesPosition, MovesStayWithinTheSeriesForEveryKind) {
    struct Case {
        const char* what;
        NativeHandler handler;
        int32_t from;
        Value offset;  // second slot, or unset for one-slot natives
        int32_t expected;
    } cases[] = {
        {"head", native_head, 2, make_unset(), 0},
        {"tail", native_tail, 1, make_unset(), 4},
        {"next", native_next, 3, make_unset(), 4},
        {"next at tail", native_next, 4, make_unset(), 4},
        {"next past end", native_next, 9, make_unset(), 4},
        {"back at head", native_back, 0, make_unset(), 0},
        {"back", native_back, 2, make_unset(), 1},
        {"back past end", native_back, 9, make_unset(), 3},
        {"skip 1", native_skip, 2, make_integer(1), 3},
        {"skip -5", native_skip, 2, make_integer(-5), 0},
        {"skip 100", native_skip, 1, make_integer(100), 4},
        {"skip max", native_skip, 3, make_integer(INT64_MAX), 4},
        {"skip min", native_skip, 3, make_integer(INT64_MIN), 0},
        {"skip decimal", native_skip, 1, make_decimal(1.9), 2},
        {"at counts from head", native_at, 3, make_integer(2), 1},
        {"at 0", native_at, 2, make_integer(0), 0},
        {"at -3", native_at, 2, make_integer(-3), 0},
        {"at 99", native_at, 0, make_integer(99), 4},
        {"at min", native_at, 0, make_integer(INT64_MIN), 0},
    };
    for (auto& [kind, make] : four_element_series()) {
        for (const Case& c : cases) {
            Slots slots = {at(make(), c.from)};
            // An unset offset marks a native that takes a single slot, so no second slot is
            // passed.
            if (c.offset.type != TypeCode::Unset) slots.push_back(c.offset);
            Value moved = call(c.handler, slots);
            // A move keeps the kind of the cell; only its position changes.
            EXPECT_EQ(moved.type, make().type) << kind << ": " << c.what;
            EXPECT_EQ(moved.position, c.expected) << kind << ": " << c.what;
        }
    }
}

TEST(SeriesPosition, NonSeriesPassThroughUnchanged) {
    for (NativeHandler handler : {native_head, native_tail, native_next, native_back}) {
        EXPECT_EQ(show(call(handler, {v("5")})), "5");
        Value path = at(v("[a b]"), 1);
        // Relabelling a block cell as a path checks that the type code, not the storage, decides
        // what counts as a series.
        path.type = TypeCode::Path;  // paths are not series here
        Value same = call(handler, {path});
        EXPECT_EQ(same.type, TypeCode::Path);
        EXPECT_EQ(same.position, 1);
    }
    // Non-series values such as a pair or none are returned as they are by skip and at.
    EXPECT_EQ(show(call(native_skip, {v("1x2"), v("1")})), "1x2");
    EXPECT_EQ(show(call(native_at, {v("#none"), v("3")})), "#none");
    // An offset with no meaning leaves the series where it was.
    EXPECT_EQ(call(native_skip, {at(v("\"abc\""), 1), v("#true")}).position, 1);
}

TEST(SeriesPosition, Questions) {
    Context* fields = context_new();
    context_append(fields, "a", make_integer(1));
    context_append(fields, "b", make_integer(2));
    Callable record{};
    Value function = make_of_type(TypeCode::Function);
    function.callable = &record;
    struct Case {
        const char* what;
        NativeHandler handler;
        Value argument;
        const char* expected;
    } cases[] = {
        {"index? head", native_index_q, v("\"a\""), "1"},
        {"index? next", native_index_q, at(v("[a b c]"), 2), "3"},
        {"index? past end keeps the position", native_index_q, at(v("[a b c]"), 7), "8"},
        {"index? scalar", native_index_q, v("5"), "1"},
        {"length? next", native_length_q, at(v("\"abc\""), 1), "2"},
        {"length? past end", native_length_q, at(v("\"abc\""), 5), "0"},
        {"length? binary", native_length_q, at(v("#{010203}"), 1), "2"},
        {"length? paren", native_length_q, v("(a b)"), "2"},
        {"length? tuple", native_length_q, v("1.2.3"), "3"},
        {"length? scalar", native_length_q, v("5"), "1"},
        {"length? image ignores index", native_length_q, at(image_2x2(), 3), "4"},
        {"length? object", native_length_q, make_object(fields), "2"},
        {"length? function", native_length_q, function, "2"},
        {"empty? tail", native_empty_q, at(v("\"abc\""), 3), "#false"},
        {"empty? empty string", native_empty_q, v("\"\""), "#true"},
        {"empty? empty block", native_empty_q, v("[]"), "#true"},
        {"empty? none", native_empty_q, v("#none"), "#true"},
        {"empty? scalar", native_empty_q, v("0"), "#false"},
        {"empty? image", native_empty_q, at(image_2x2(), 4), "#false"},
        {"head? head", native_head_q, v("[a]"), "#true"},
        {"head? next", native_head_q, at(v("[a]"), 1), "#false"},
        {"head? scalar", native_head_q, v("5"), "#false"},
        {"tail? tail", native_tail_q, at(v("%ab"), 2), "#true"},
        {"tail? past end", native_tail_q, at(v("%ab"), 5), "#true"},
        {"tail? head", native_tail_q, v("%ab"), "#false"},
        {"tail? empty", native_tail_q, v("[]"), "#true"},
        {"tail? scalar", native_tail_q, v("5"), "#true"},
    };
    // index? is one-based and not clamped, so position 7 shows 8. length? counts from the position
    // and gives 0 past the end, except for an image, which counts all its pixels. In these cases
    // empty? is false for a string at its tail and for an image at its end, but true for none. A
    // scalar has index 1 and length 1, counts as a tail, and is not a head.
    for (const Case& c : cases) {
        EXPECT_EQ(show(call(c.handler, {c.argument})), c.expected) << c.what;
    }
}

TEST(SeriesPick, OrdinalsOverKindsAndScalars) {
    // days_from_civil(2001, 2, 3) gives the date whose first, second and third parts are read back
    // as 2001, 2 and 3.
    Value date = make_date(days_from_civil(2001, 2, 3));
    struct Case {
        const char* what;
        NativeHandler handler;
        Value argument;
        const char* expected;
    } cases[] = {
        {"first string", native_first, v("\"abc\""), "#\"a\""},
        {"first next string", native_first, at(v("\"abc\""), 1), "#\"b\""},
        {"first binary", native_first, v("#{FF02}"), "255"},
        {"first block", native_first, v("[a b]"), "a"},
        {"first paren", native_first, v("(x y)"), "x"},
        {"first file", native_first, v("%xy"), "#\"x\""},
        {"first tuple", native_first, v("1.2.3"), "1"},
        {"first pair", native_first, v("10x20"), "10"},
        {"first time", native_first, make_time(3723, 500000000), "1"},
        {"first date", native_first, date, "2001"},
        {"first image", native_first, at(image_2x2(), 1), "4.5.6.7"},
        {"first image at tail", native_first, at(image_2x2(), 4), "#none"},
        {"first scalar is itself", native_first, v("5"), "5"},
        {"second string", native_second, v("\"abc\""), "#\"b\""},
        {"second empty", native_second, v("\"\""), "#none"},
        {"second block", native_second, v("[a b]"), "b"},
        {"second paren gives none", native_second, v("(a b)"), "#none"},
        {"second binary", native_second, v("#{0102}"), "2"},
        {"second pair", native_second, v("10x20"), "20"},
        {"second time", native_second, make_time(3723, 500000000), "2"},
        {"third time", native_third, make_time(3723, 500000000), "3.5"},
        {"second date", native_second, date, "2"},
        {"third date", native_third, date, "3"},
        {"third tuple", native_third, v("1.2.3"), "3"},
        {"fourth tuple too short", native_fourth, v("1.2.3"), "#none"},
        {"fourth pair", native_fourth, v("1x2"), "#none"},
        {"second image", native_second, at(image_2x2(), 2), "12.13.14.15"},
        {"second image past end", native_second, at(image_2x2(), 3), "#none"},
        {"fifth", native_fifth, v("[1 2 3 4 5]"), "5"},
        {"sixth", native_sixth, v("\"abcdef\""), "#\"f\""},
        {"seventh", native_seventh, v("[1 2 3 4 5 6 7]"), "7"},
        {"eighth", native_eighth, v("[1 2 3 4 5 6 7 8]"), "8"},
        {"ninth", native_ninth, v("[1 2 3 4 5 6 7 8 9]"), "9"},
        {"tenth", native_tenth, v("[1 2 3 4 5 6 7 8 9 10]"), "10"},
        {"tenth too short", native_tenth, v("[1 2 3 4 5 6 7 8 9]"), "#none"},
        {"second scalar", native_second, v("5"), "#none"},
        {"last string", native_last, v("\"abc\""), "#\"c\""},
        {"last binary", native_last, v("#{0107}"), "7"},
        {"last block", native_last, at(v("[a b c]"), 1), "c"},
        {"last paren", native_last, v("(a b)"), "b"},
        {"last at tail", native_last, at(v("[a b]"), 2), "#none"},
        {"last past end", native_last, at(v("\"ab\""), 9), "#none"},
        {"last tuple", native_last, v("1.2.3"), "3"},
        {"last scalar", native_last, v("5"), "#none"},
    };
    // A time made from 3723 seconds and 500000000 nanoseconds splits into 1 hour, 2 minutes and
    // 3.5 seconds. Binary elements come back as integers and pair parts as numbers. A scalar is
    // its own first element, while its second and last are none. Image picks start from the cell's
    // position, so pixel 1 is first at position 1 and past the end at position 4.
    for (const Case& c : cases) {
        EXPECT_EQ(show(call(c.handler, {c.argument})), c.expected) << c.what;
    }
}

TEST(SeriesPick, FirstRaisesPastEndOnlyAtTheTailOfASeries) {
    // At the tail of a string, block, binary, paren or file, first raises past-end instead of
    // giving none, even when the position lies well past the end.
    EXPECT_EQ(raised_id(native_first, {v("\"\"")}), "past-end");
    EXPECT_EQ(raised_id(native_first, {at(v("[a b]"), 2)}), "past-end");
    EXPECT_EQ(raised_id(native_first, {at(v("#{01}"), 1)}), "past-end");
    EXPECT_EQ(raised_id(native_first, {at(v("(a)"), 1)}), "past-end");
    EXPECT_EQ(raised_id(native_first, {at(v("%a"), 5)}), "past-end");
    // An image at its tail is held to a different expected id from the series kinds above, and so
    // is second on an empty string.
    EXPECT_EQ(raised_id(native_first, {at(image_2x2(), 4)}), "");
    EXPECT_EQ(raised_id(native_second, {v("\"\"")}), "");
    Value empty_tuple = make_of_type(TypeCode::Tuple);
    // A tuple with no components gives none from first.
    EXPECT_EQ(show(call(native_first, {empty_tuple})), "#none");
}

TEST(SeriesPick, ObjectsAndFunctionsAnswerTheirParts) {
    Context* context = context_new();
    Value object = make_object(context);
    context_append(context, "self", object);
    context_append(context, "a", make_integer(1));
    context_append(context, "b", v("\"x\""));
    // For an object, first gives its words, second a block of its values and third a block of
    // set-words with their values.
    EXPECT_EQ(show(call(native_first, {object})), "[self a b]");
    Value values = call(native_second, {object});
    ASSERT_EQ(values.series->length, 3);
    // The self field holds the object itself, so the first value cell shares the same context.
    EXPECT_EQ(values.series->cells()[0].context, context);
    EXPECT_EQ(show(at(values, 1)), "[1 \"x\"]");
    EXPECT_EQ(show(call(native_third, {object})), "[a: 1 b: \"x\"]");
    // pick by word ignores case, and an integer index gives none.
    EXPECT_EQ(show(call(native_pick, {object, v("B")})), "\"x\"");
    EXPECT_EQ(show(call(native_pick, {object, v("c")})), "#none");
    EXPECT_EQ(show(call(native_pick, {object, v("1")})), "#none");

    Callable record{};
    record.spec = v("[x]");
    record.body = v("[x + 1]");
    Value function = make_of_type(TypeCode::Function);
    function.callable = &record;
    // For a function, first and third both give the spec and second gives the body.
    EXPECT_EQ(show(call(native_first, {function})), "[x]");
    EXPECT_EQ(show(call(native_second, {function})), "[x + 1]");
    EXPECT_EQ(show(call(native_third, {function})), "[x]");
    Value native = function;
    native.type = TypeCode::Native;
    // A native answers first with itself but still gives the body for second.
    EXPECT_EQ(call(native_first, {native}).type, TypeCode::Native);
    EXPECT_EQ(show(call(native_second, {native})), "[x + 1]");
}

TEST(SeriesPick, PickByIndexAndLogic) {
    struct Case {
        const char* series;
        int32_t position;
        const char* index;
        const char* expected;
    } cases[] = {
        {"\"abc\"", 0, "0", "#none"},
        {"\"abc\"", 0, "-1", "#none"},
        {"\"abc\"", 0, "#true", "#\"a\""},
        {"\"abc\"", 0, "#false", "#\"b\""},
        {"\"abc\"", 1, "2", "#\"c\""},
        {"\"abc\"", 1, "3", "#none"},
        {"\"abc\"", 9, "1", "#none"},
        {"\"abc\"", 0, "9223372036854775807", "#none"},
        {"%abc", 0, "3", "#\"c\""},
        {"#{0A0B}", 0, "2", "11"},
        {"[a b c]", 1, "1", "b"},
        {"(a b c)", 0, "3", "c"},
        {"[a b c]", 0, "2.7", "b"},
        {"[a b c]", 0, "1x1", "#none"},
        {"1.2.3", 0, "3", "3"},
        {"1.2.3", 0, "4", "#none"},
        {"10x20", 0, "#false", "20"},
        {"10x20", 0, "3", "#none"},
        {"5", 0, "1", "#none"},
    };
    // pick counts from the position and is one-based: 0 and negative indexes give none. Logic true
    // picks the first element and false the second. A decimal index is cut down, so 2.7 picks the
    // 2nd element, while a pair index, INT64_MAX or a position past the end gives none.
    for (const Case& c : cases) {
        Value result = call(native_pick, {at(v(c.series), c.position), v(c.index)});
        EXPECT_EQ(show(result), c.expected) << "pick " << c.series << " at " << c.position
                                            << " by " << c.index;
    }
    Value image = at(image_2x2(), 3);  // image picks count from the head
    EXPECT_EQ(show(call(native_pick, {image, v("2")})), "4.5.6.7");
    EXPECT_EQ(show(call(native_pick, {image, v("5")})), "#none");
    // The second part of a time is its minutes: 3723 seconds gives 2.
    EXPECT_EQ(show(call(native_pick, {make_time(3723, 0), v("2")})), "2");
}

TEST(SeriesPick, PokeWritesThroughTheSharedSeries) {
    Value s = v("\"abc\"");
    Value alias = at(s, 1);
    // poke writes through the shared series, so the head cell sees the edit, and it returns the
    // value it stored.
    EXPECT_EQ(show(call(native_poke, {alias, v("1"), v("#\"X\"")})), "#\"X\"");
    EXPECT_EQ(show(s), "\"aXc\"");
    // An integer is stored as the character with that code.
    EXPECT_EQ(show(call(native_poke, {s, v("3"), v("65")})), "65");
    EXPECT_EQ(show(s), "\"aXA\"");
    // An index out of range, or a string where a character is needed, gives none and leaves the
    // text as it was.
    EXPECT_EQ(show(call(native_poke, {s, v("4"), v("#\"Z\"")})), "#none");
    EXPECT_EQ(show(call(native_poke, {s, v("1"), v("\"Z\"")})), "#none");
    EXPECT_EQ(show(s), "\"aXA\"");

    Value b = v("[a b]");
    EXPECT_EQ(show(call(native_poke, {b, v("3"), v("'c")})), "#none");
    EXPECT_EQ(show(call(native_poke, {b, v("0"), v("'c")})), "#none");
    // Logic false means the second element, as with pick, and a block goes in as a single element.
    EXPECT_EQ(show(call(native_poke, {b, v("#false"), v("[x]")})), "[x]");
    EXPECT_EQ(show(b), "[a [x]]");
    Value p = v("(a b)");
    call(native_poke, {p, v("1"), v("9")});
    EXPECT_EQ(show(p), "(9 b)");

    // Binary and scalars change nothing and answer like pick.
    Value binary = v("#{0102}");
    EXPECT_EQ(show(call(native_poke, {binary, v("2"), v("9")})), "2");
    EXPECT_EQ(show(binary), "#{0102}");
    EXPECT_EQ(show(call(native_poke, {v("1x2"), v("1"), v("9")})), "1");

    Value image = image_2x2();
    // A three-part tuple is stored with a fourth byte of 0.
    EXPECT_EQ(show(call(native_poke, {image, v("2"), v("1.2.3")})), "1.2.3");
    EXPECT_EQ(show(call(native_pick, {image, v("2")})), "1.2.3.0");
    call(native_poke, {image, v("3"), v("1.2.3.4")});
    EXPECT_EQ(show(call(native_pick, {image, v("3")})), "1.2.3.4");
    // An integer is stored in the three colour bytes after wrapping to a byte: 258 gives 2, and
    // the fourth byte becomes 0.
    call(native_poke, {image, v("4"), v("258")});
    EXPECT_EQ(show(call(native_pick, {image, v("4")})), "2.2.2.0");
    // A string value, or an index past the four pixels, gives none.
    EXPECT_EQ(show(call(native_poke, {image, v("1"), v("\"x\"")})), "#none");
    EXPECT_EQ(show(call(native_poke, {image, v("5"), v("1.2.3")})), "#none");
}

TEST(SeriesEdit, InsertOverKinds) {
    struct Case {
        const char* target;
        int32_t position;
        const char* value;
        bool only;
        int64_t dup;  // 0: no /dup
        const char* whole;
        const char* result;
    } cases[] = {
        {"[a b]", 0, "[x y]", false, 0, "[x y a b]", "[a b]"},
        {"[a b]", 0, "[x y]", true, 0, "[[x y] a b]", "[a b]"},
        {"[a b]", 1, "(p)", false, 0, "[a (p) b]", "[b]"},
        {"[a b]", 9, "c", false, 0, "[a b c]", "[]"},
        {"[a b]", 0, "[x]", false, 3, "[x x x a b]", "[a b]"},
        {"[a b]", 0, "[x]", false, -2, "[a b]", "[a b]"},
        {"(a)", 0, "[x y]", false, 0, "(x y a)", "(a)"},
        {"\"ab\"", 0, "\"-\"", false, 3, "\"---ab\"", "\"ab\""},
        {"\"ab\"", 1, "#\"x\"", false, 0, "\"axb\"", "\"b\""},
        {"\"ab\"", 0, "[\"c\" #\"d\" %e]", false, 0, "\"cdeab\"", "\"ab\""},
        {"\"ab\"", 5, "\"z\"", false, 0, "\"abz\"", "\"\""},
        {"%ab", 0, "\"x\"", false, 2, "%xxab", "%ab"},
        {"#{0102}", 1, "\"AB\"", false, 0, "#{01414202}", "#{414202}"},
        {"#{01}", 0, "#{FF}", false, 2, "#{FFFF01}", "#{FFFF01}"},
        {"#{01}", 0, "#\"A\"", false, 0, "#{4101}", "#{4101}"},
    };
    // Each result lands just after the inserted content, so inserting [x y] at the head of [a b]
    // returns a cell that still shows [a b]. For binary targets, the expected result instead keeps
    // the insert position. A position past the end clamps to the tail. /dup 3 repeats the value
    // three times, while /dup -2 inserts nothing.
    for (const Case& c : cases) {
        Value target = at(v(c.target), c.position);
        // Seven slots of the long layout: series, value, /part flag and argument, /only, /dup
        // flag, then the count.
        Slots slots = {target, v(c.value), none_slot(), none_slot(),
                       c.only ? true_slot() : none_slot(), c.dup ? true_slot() : none_slot(),
                       make_integer(c.dup)};
        Value result = call(native_insert, slots);
        EXPECT_EQ(show_head(target), c.whole) << "insert into " << c.target;
        EXPECT_EQ(show(result), c.result) << "insert into " << c.target;
    }
    // The short layout (two slots) inserts once.
    Value text = v("\"ab\"");
    // In the short layout the value is inserted once, and the returned position lies after it. A
    // block's elements go into a string one after another, and decimals and tags go in as their
    // text forms.
    EXPECT_EQ(show(call(native_insert, {text, v("[1 2]")})), "\"ab\"");
    EXPECT_EQ(show(text), "\"12ab\"");
    call(native_insert, {text, v("2.5")});
    EXPECT_EQ(show(text), "\"2.512ab\"");
    call(native_insert, {text, make_text_value(TypeCode::Tag, "t")});
    EXPECT_EQ(show(text), "\"<t>2.512ab\"");
    Value bytes = v("#{0102}");
    // Unlike the string case, the expected binary result is shown from the head.
    EXPECT_EQ(show(call(native_insert, {bytes, v("65")})), "#{36350102}");
    call(native_insert, {bytes, make_text_value(TypeCode::Issue, "x")});
    EXPECT_EQ(show(bytes), "#{7836350102}");
    Value target = v("[a]");
    EXPECT_EQ(show(call(native_insert, {target, v("[b c]")})), "[a]");
    EXPECT_EQ(show(target), "[b c a]");
    // Other targets are returned unchanged.
    EXPECT_EQ(show(call(native_insert, {v("5"), v("1")})), "5");
}

TEST(SeriesEdit, InsertAndChangeFromTheSameSeries) {
    Value s = v("\"abcd\"");
    Value tail_half = at(s, 2);
    // The inserted text is taken from the same series it grows into, and the expected "cdabcd"
    // shows it was read before the insert moved anything.
    call(native_insert, {s, tail_half});
    EXPECT_EQ(show(s), "\"cdabcd\"");
    Value b = v("[1 2 3]");
    // Inserting a block into itself at its tail with /dup 2 gives three copies of the original
    // three elements.
    call(native_insert, {at(b, 3), b, none_slot(), none_slot(), none_slot(), true_slot(), v("2")});
    EXPECT_EQ(show(b), "[1 2 3 1 2 3 1 2 3]");
    Value c = v("[1 2 3 4]");
    call(native_change, {c, at(c, 2)});
    EXPECT_EQ(show(c), "[3 4 2 3 4]");
    Value t = v("\"abcd\"");
    // /part 2 removes "ab", and the three characters "bcd" of the source, read before the edit, go
    // in their place.
    call(native_change, {t, at(t, 1), true_slot(), v("2")});
    EXPECT_EQ(show(t), "\"bcdcd\"");
}

TEST(SeriesEdit, AppendAddsAtTheTailAndKeepsTheIndex) {
    Value s = at(v("\"ab\""), 1);
    // The returned cell keeps the caller's position of 1, and the text is added after the tail.
    Value result = call(native_append, {s, v("\"cd\"")});
    EXPECT_EQ(result.position, 1);
    EXPECT_EQ(show_head(s), "\"abcd\"");
    Value numbers = v("\"a\"");
    call(native_append, {numbers, v("[1 2]")});
    EXPECT_EQ(show(numbers), "\"a12\"");
    call(native_append, {numbers, v("#\"c\"")});
    call(native_append, {numbers, v("7")});
    // Block elements, characters and integers are added as text.
    EXPECT_EQ(show(numbers), "\"a12c7\"");
    Value self = v("\"xy\"");
    // Appending a series to itself doubles its content once and does not keep repeating.
    call(native_append, {self, self});
    EXPECT_EQ(show(self), "\"xyxy\"");
    Value block = v("[a]");
    // A block value is appended from its own position, so the x before position 1 is left out.
    call(native_append, {block, at(v("[x b c]"), 1)});
    EXPECT_EQ(show(block), "[a b c]");
    call(native_append, {block, v("'d")});
    EXPECT_EQ(show(block), "[a b c 'd]");
    // A paren value is appended as one element rather than spread out.
    call(native_append, {block, v("(e)")});
    EXPECT_EQ(show(block), "[a b c 'd (e)]");
    call(native_append, {block, block});
    EXPECT_EQ(show(block), "[a b c 'd (e) a b c 'd (e)]");
    Value binary = v("#{00}");
    call(native_append, {binary, v("#\"A\"")});
    call(native_append, {binary, v("#{FF01}")});
    EXPECT_EQ(show(binary), "#{0041FF01}");
    Value paren = v("(a)");
    call(native_append, {paren, v("b")});
    EXPECT_EQ(show(paren), "(a b)");
    EXPECT_EQ(show(call(native_append, {v("5"), v("1")})), "5");
}

// Slots of the declared layout: series, value, /only, /dup, count.
TEST(SeriesEdit, AppendOnlyAndDupFollowInsert) {
    Value block = at(v("[a]"), 1);
    Value result = call(native_append, {block, v("[b c]"), true_slot()});
    EXPECT_EQ(result.position, 1);
    EXPECT_EQ(show_head(block), "[a [b c]]");
    // Under /dup the count in slot four sets the repeats: 2 appends x y twice, and 0 appends
    // nothing.
    call(native_append, {block, v("[x y]"), v("#none"), true_slot(), v("2")});
    EXPECT_EQ(show_head(block), "[a [b c] x y x y]");
    Value text = v("\"-\"");
    call(native_append, {text, v("\"ab\""), v("#none"), true_slot(), v("3")});
    EXPECT_EQ(show(text), "\"-ababab\"");
    call(native_append, {text, v("\"z\""), v("#none"), true_slot(), v("0")});
    EXPECT_EQ(show(text), "\"-ababab\"");
}

TEST(SeriesEdit, ChangeReplacesAndLandsAfterTheReplacement) {
    struct Case {
        const char* target;
        int32_t position;
        const char* value;
        const char* part;  // null: no /part
        bool only;
        int64_t dup;
        const char* whole;
        const char* result;
    } cases[] = {
        {"\"abc\"", 0, "\"XY\"", nullptr, false, 0, "\"XYbc\"", "\"bc\""},
        {"\"abcd\"", 0, "\"X\"", "3", false, 0, "\"Xd\"", "\"d\""},
        {"\"abcd\"", 1, "[]", "2", false, 0, "\"ad\"", "\"d\""},
        {"\"abcd\"", 1, "[#\"x\" \"yz\"]", nullptr, false, 0, "\"axyzcd\"", "\"cd\""},
        {"\"abcd\"", 0, "\"X\"", "-4", false, 0, "\"Xabcd\"", "\"abcd\""},
        {"\"ab\"", 2, "\"X\"", nullptr, false, 0, "\"abX\"", "\"\""},
        {"\"ab\"", 0, "\"X\"", "99", false, 3, "\"X\"", "\"\""},
        {"[a b c]", 0, "[x y]", nullptr, false, 0, "[x y b c]", "[b c]"},
        {"[a b c]", 0, "[x y]", nullptr, true, 0, "[[x y] b c]", "[b c]"},
        {"[a b c d]", 0, "'x", nullptr, false, 2, "['x 'x c d]", "[c d]"},
        {"[a b c d]", 0, "[x]", "2", false, 3, "[x x x]", "[]"},
        {"[a b c d]", 1, "z", nullptr, false, -1, "[a b c d]", "[b c d]"},
        {"[a b]", 2, "z", nullptr, false, 0, "[a b z]", "[]"},
        {"(a b)", 0, "z", nullptr, false, 0, "(z b)", "(b)"},
    };
    // The result lands just after the replacement. With no /part, as many elements are replaced as
    // are inserted: "XY" overwrites "ab". /part 3 replaces three characters with one. A negative
    // /part, or a /dup of -1, changes nothing and inserts before the position. At the tail, change
    // acts as an append. Under /dup 2, 'x replaces two elements.
    for (const Case& c : cases) {
        Value target = at(v(c.target), c.position);
        Slots slots = {target, v(c.value), c.part ? true_slot() : none_slot(),
                       c.part ? v(c.part) : none_slot(), c.only ? true_slot() : none_slot(),
                       c.dup ? true_slot() : none_slot(), make_integer(c.dup)};
        Value result = call(native_change, slots);
        EXPECT_EQ(show_head(target), c.whole) << "change " << c.target << " to " << c.value;
        EXPECT_EQ(show(result), c.result) << "change " << c.target << " to " << c.value;
    }
    Value binary = v("#{0102}");
    // A binary target is left as it is, and so is the returned cell.
    EXPECT_EQ(show(call(native_change, {binary, v("#{FF}")})), "#{0102}");
    EXPECT_EQ(show(binary), "#{0102}");
}

TEST(SeriesEdit, RemoveAndClear) {
    struct Case {
        const char* target;
        int32_t position;
        const char* part;  // null: no /part
        const char* whole;
    } cases[] = {
        {"\"abc\"", 0, nullptr, "\"bc\""},
        {"\"abcdef\"", 0, "10", "\"\""},
        {"\"abcdef\"", 1, "-2", "\"abcdef\""},
        {"\"abc\"", 3, nullptr, "\"abc\""},
        {"\"abc\"", 8, nullptr, "\"abc\""},
        {"%abc", 1, "1", "%ac"},
        {"#{010203}", 1, "2", "#{01}"},
        {"[a b c]", 1, nullptr, "[a c]"},
        {"(a b c)", 0, nullptr, "(a b c)"},
    };
    // Without /part one element is removed. A /part past the end clamps, and a negative one
    // removes nothing. At or past the tail nothing changes, and a paren target is left as it is.
    for (const Case& c : cases) {
        Value target = at(v(c.target), c.position);
        Slots slots = {target};
        if (c.part) slots.insert(slots.end(), {true_slot(), v(c.part)});
        call(native_remove, slots);
        EXPECT_EQ(show_head(target), c.whole) << "remove " << c.target << " at " << c.position;
    }
    Value s = v("[a b c d e]");
    // A /part given as a position in the same series removes from index 1 up to index 3, so b and
    // c go.
    call(native_remove, {at(s, 1), true_slot(), at(s, 3)});
    EXPECT_EQ(show(s), "[a d e]");
    // A range on another series counts its remaining length.
    call(native_remove, {s, true_slot(), at(v("[x y z]"), 1)});
    EXPECT_EQ(show(s), "[e]");

    Value text = v("\"abcdef\"");
    Value far = at(text, 5);
    // clear keeps the caller's position of 2 and cuts the series to length 2.
    Value cleared = call(native_clear, {at(text, 2)});
    EXPECT_EQ(cleared.position, 2);
    EXPECT_EQ(show(text), "\"ab\"");
    // The byte at the new length is 0, just after the last character left.
    EXPECT_EQ(text.series->bytes()[2], 0);
    // The other cell's position now lies past the end; every native clamps it.
    EXPECT_EQ(raised_id(native_first, {far}), "past-end");
    // next from the stale position 5 clamps to the tail at 2, and back goes one before it.
    EXPECT_EQ(call(native_next, {far}).position, 2);
    EXPECT_EQ(call(native_back, {far}).position, 1);
    EXPECT_EQ(show(call(native_length_q, {far})), "0");
    // Inserting at a stale position clamps to the tail, and the returned position lies after the
    // new character.
    EXPECT_EQ(call(native_insert, {far, v("\"Z\"")}).position, 3);
    EXPECT_EQ(show(text), "\"abZ\"");
    // Clearing from beyond the end leaves the series unchanged.
    call(native_clear, {at(text, 10)});
    EXPECT_EQ(show(text), "\"abZ\"");
    Value block = v("[a b c]");
    call(native_clear, {block});
    EXPECT_EQ(show(block), "[]");
    // clear leaves a paren as it is.
    EXPECT_EQ(show(call(native_clear, {v("(a b)")})), "(a b)");
}

TEST(SeriesEdit, CopyMakesNewSeriesOfTheSameKind) {
    Value s = v("\"abcdef\"");
    // copy starts at the cell's position and builds a new series.
    Value copy = call(native_copy, {at(s, 1)});
    EXPECT_EQ(show(copy), "\"bcdef\"");
    EXPECT_NE(copy.series, s.series);
    // /part takes a count, or a position in the same series. A negative count, or a position
    // before the start, gives an empty copy.
    EXPECT_EQ(show(call(native_copy, {s, true_slot(), v("2")})), "\"ab\"");
    EXPECT_EQ(show(call(native_copy, {s, true_slot(), v("-1")})), "\"\"");
    EXPECT_EQ(show(call(native_copy, {s, true_slot(), at(s, 3)})), "\"abc\"");
    EXPECT_EQ(show(call(native_copy, {at(s, 4), true_slot(), at(s, 1)})), "\"\"");
    EXPECT_EQ(show(call(native_copy, {v("%a/b")})), "%a/b");
    EXPECT_EQ(show(call(native_copy, {at(v("#{010203}"), 1)})), "#{0203}");
    // Copying from a position past the end gives an empty string.
    EXPECT_EQ(show(call(native_copy, {at(v("\"ab\""), 7)})), "\"\"");
    Value paren = call(native_copy, {v("(a b)")});
    EXPECT_EQ(paren.type, TypeCode::Paren);

    Value nested = v("[[a [b]] \"s\"]");
    Value shallow = call(native_copy, {nested});
    // A plain copy shares every nested series with the source.
    EXPECT_EQ(shallow.series->cells()[0].series, nested.series->cells()[0].series);
    // The fourth slot is the deep flag; the expected results show that only series directly inside
    // the block are copied.
    Value deep = call(native_copy, {nested, none_slot(), none_slot(), true_slot()});
    EXPECT_EQ(show(deep), "[[a [b]] \"s\"]");
    const Value& middle = nested.series->cells()[0];
    const Value& middle_copy = deep.series->cells()[0];
    EXPECT_NE(middle_copy.series, middle.series);
    EXPECT_NE(deep.series->cells()[1].series, nested.series->cells()[1].series);
    // One level only: the innermost block stays shared.
    EXPECT_EQ(middle_copy.series->cells()[1].series, middle.series->cells()[1].series);

    Context* context = context_new();
    context_append(context, "a", make_integer(1));
    Value object_copy = call(native_copy, {make_object(context)});
    ASSERT_EQ(object_copy.type, TypeCode::Object);
    // An object copy gets a new context, so setting a field on it leaves the original at 1.
    EXPECT_NE(object_copy.context, context);
    EXPECT_EQ(context_find(object_copy.context, "a")->integer, 1);
    context_set(object_copy.context, "a", make_integer(2));
    EXPECT_EQ(context_find(context, "a")->integer, 1);

    Value bitset = make_of_type(TypeCode::Bitset);
    bitset.series = series_new(SeriesKind::Raw, 32);
    // A bitset is returned with its series still shared, and a scalar comes back unchanged.
    EXPECT_EQ(call(native_copy, {bitset}).series, bitset.series);
    EXPECT_EQ(show(call(native_copy, {v("5")})), "5");
}

TEST(SeriesEdit, ReverseInPlace) {
    struct Case {
        const char* target;
        int32_t position;
        const char* part;
        const char* whole;
    } cases[] = {
        {"\"abc\"", 0, nullptr, "\"cba\""},
        {"\"abcd\"", 0, "2", "\"bacd\""},
        {"\"abcd\"", 1, "99", "\"adcb\""},
        {"\"abcd\"", 1, "-1", "\"abcd\""},
        {"\"\"", 0, nullptr, "\"\""},
        {"\"ab\"", 5, nullptr, "\"ab\""},
        {"#{010203}", 0, nullptr, "#{030201}"},
        {"[a b c d]", 1, nullptr, "[a d c b]"},
        {"(a b)", 0, nullptr, "(a b)"},
    };
    // /part 2 reverses only the first two elements, 99 clamps to the tail, and -1 changes nothing.
    // Past the end or on a paren, nothing moves.
    for (const Case& c : cases) {
        Value target = at(v(c.target), c.position);
        Slots slots = {target};
        if (c.part) slots.insert(slots.end(), {true_slot(), v(c.part)});
        call(native_reverse, slots);
        EXPECT_EQ(show_head(target), c.whole) << "reverse " << c.target;
    }
    Value s = v("\"abcdef\"");
    // Reversing from index 1 up to position 4 turns "bcd" into "dcb".
    call(native_reverse, {at(s, 1), true_slot(), at(s, 4)});
    EXPECT_EQ(show(s), "\"adcbef\"");
    call(native_reverse, {s, true_slot(), at(v("\"xyzzy\""), 3)});
    EXPECT_EQ(show(s), "\"cdabef\"");
    // A pair's two parts are swapped, while a tuple is left as it is.
    EXPECT_EQ(show(call(native_reverse, {v("1x2")})), "2x1");
    EXPECT_EQ(show(call(native_reverse, {v("1.2.3")})), "1.2.3");
}

TEST(SeriesEdit, EveryCellOnASeriesSeesTheEdit) {
    Value block = v("[a b c]");
    Value second = at(block, 1);
    Value third = at(block, 2);
    // Inserting at index 1 shifts the contents, but third still holds position 2, so it now shows
    // [b c].
    call(native_insert, {second, v("x")});
    EXPECT_EQ(show(block), "[a x b c]");
    EXPECT_EQ(show(third), "[b c]");  // positions are the cell's own; contents are shared
    // Removing the head shifts everything left, so second, still at 1, shows [b c].
    call(native_remove, {block});
    EXPECT_EQ(show(second), "[b c]");
    call(native_change, {third, v("z")});
    EXPECT_EQ(show(block), "[x b z]");
    call(native_reverse, {second});
    EXPECT_EQ(show(block), "[x z b]");
    Value text = v("\"hello\"");
    Value alias = at(text, 4);
    call(native_append, {text, v("[1 2]")});
    EXPECT_EQ(show(alias), "\"o12\"");
    // After the clear, alias at position 4 lies past the end, so its length is 0 and it counts as
    // a tail.
    call(native_clear, {at(text, 1)});
    EXPECT_EQ(show(call(native_length_q, {alias})), "0");
    EXPECT_EQ(show(call(native_tail_q, {alias})), "#true");
}
