// find, select and replace through their handlers: sequence and substring searches, the
// refinements in both slot layouts, wildcards, backward searches, and positions left past
// the end of a series.
#include <gtest/gtest.h>

#include "natives/bitset_natives.h"
#include "natives/search_natives.h"
#include "tests/unit/native_test_support.h"

using namespace native_test;

namespace {

// Copies the cell and sets only the copy's position, so the caller's cell keeps its own index;
// positions at or past the tail are allowed, which lets the cases start a search beyond the end of
// a series.
Value at(Value value, int32_t position) {
    value.position = position;
    return value;
}

// Refinements of find, by name, in the long slot layout.
struct Find {
    // A /part argument given as source text for v to parse; null leaves both /part slots none.
    const char* part = nullptr;
    bool only = false, case_sensitive = false, any = false;
    // Source text for the /with argument, which names the wildcard characters; null leaves both
    // /with slots none.
    const char* with = nullptr;
    bool match = false, tail = false, last = false, reverse = false;
};

// A refinement that is present is passed as logic true and one that is absent as none; a non-null
// string pointer counts as present.
Value flag(bool set) { return set ? make_logic(true) : make_none(); }

// Builds the fifteen slots in this order: series, value, /part flag and argument, /only, /case,
// /any, /with flag and argument, two slots left none in every case here, then /match, /tail, /last
// and /reverse.
Slots find_slots(const Value& series, const Value& value, const Find& f) {
    return {series,           value,
            flag(f.part),     f.part ? v(f.part) : make_none(),
            flag(f.only),     flag(f.case_sensitive),
            flag(f.any),      flag(f.with),
            f.with ? v(f.with) : make_none(),
            make_none(),      make_none(),
            flag(f.match),    flag(f.tail),
            flag(f.last),     flag(f.reverse)};
}

// Runs the charset native on a parsed block and returns the bitset it builds, so the find cases
// use the same kind of value a script would pass.
Value charset_of(const char* text) { return call(native_charset, {v(text)}); }

}  // namespace

TEST(Find, TextSearches) {
    struct Case {
        const char* series;
        int32_t position;
        const char* value;
        Find refinements;
        const char* expected;
    } cases[] = {
        {"\"abcd\"", 0, "\"bc\"", {}, "\"bcd\""},
        {"\"abcd\"", 0, "\"bc\"", {.tail = true}, "\"d\""},
        {"\"abcd\"", 0, "\"BC\"", {}, "\"bcd\""},
        {"\"abcd\"", 0, "\"BC\"", {.case_sensitive = true}, "#none"},
        {"\"abcd\"", 0, "#\"C\"", {}, "\"cd\""},
        {"\"abcd\"", 0, "#\"C\"", {.case_sensitive = true}, "#none"},
        {"\"abcd\"", 2, "\"b\"", {}, "#none"},
        {"\"abcd\"", 9, "\"b\"", {}, "#none"},
        {"\"\"", 0, "\"a\"", {}, "#none"},
        {"\"abc\"", 0, "\"ab\"", {.match = true}, "\"c\""},
        {"\"xabc\"", 0, "\"ab\"", {.match = true}, "#none"},
        {"\"a-b-c\"", 0, "\"-\"", {.last = true}, "\"-c\""},
        {"\"a-b-c\"", 0, "\"-\"", {.tail = true, .last = true}, "\"c\""},
        {"\"abcdef\"", 0, "\"e\"", {.part = "3"}, "#none"},
        {"\"abcdef\"", 0, "\"c\"", {.part = "3"}, "\"cdef\""},
        {"\"abcdef\"", 0, "\"cd\"", {.part = "3"}, "#none"},
        {"\"abc\"", 0, "5", {}, "#none"},
        {"\"a5\"", 0, "%5", {}, "#none"},
        {"%dir/file", 0, "\"/F\"", {}, "%/file"},
        {"\"abcdef\"", 0, "\"b*e\"", {.any = true}, "\"bcdef\""},
        {"\"abcdef\"", 0, "\"b?d\"", {.any = true, .tail = true}, "\"ef\""},
        {"\"abcdef\"", 0, "\"B*E\"", {.any = true, .tail = true}, "\"f\""},
        {"\"abcdef\"", 0, "\"B*E\"", {.case_sensitive = true, .any = true}, "#none"},
        {"\"abcdef\"", 0, "\"b+e\"", {.any = true, .with = "\"+\""}, "\"bcdef\""},
        {"\"abcdef\"", 0, "\"b?d\"", {.any = true, .with = "\"+\""}, "\"bcdef\""},
        {"\"abcdef\"", 0, "\"b.d\"", {.any = true, .with = "\"+.\""}, "\"bcdef\""},
        {"\"abcdef\"", 0, "\"b*e\"", {.any = true, .with = "\"+.\""}, "#none"},
        {"\"abcdef\"", 0, "\"*\"", {.any = true, .tail = true}, "\"abcdef\""},
        {"\"abcdef\"", 0, "\"c*\"", {.any = true, .tail = true}, "\"def\""},
        {"\"abcdef\"", 0, "\"c*z\"", {.any = true}, "#none"},
        {"\"abcdef\"", 0, "\"*d?\"", {.any = true, .tail = true}, "\"f\""},
        {"\"abcdef\"", 0, "\"b*e\"", {.part = "4", .any = true}, "#none"},
        {"\"ab-ab\"", 5, "\"ab\"", {.reverse = true}, "\"ab\""},
        {"\"ab-ab\"", 4, "\"ab\"", {.reverse = true}, "\"ab-ab\""},
        {"\"ab-ab\"", 5, "\"AB\"", {.tail = true, .reverse = true}, "\"\""},
        {"\"ab-ab\"", 5, "#\"-\"", {.reverse = true}, "\"-ab\""},
        {"\"ab-ab\"", 5, "#{2D}", {.reverse = true}, "\"-ab\""},
        {"\"ab-ab\"", 1, "\"ab\"", {.reverse = true}, "#none"},
        {"\"ab-ab\"", 0, "#\"a\"", {.reverse = true}, "#none"},
    };
    // In the cases, matching ignores case unless /case is set; /tail lands past the match, and
    // /match needs the match at the start position. /part "3" on "abcdef" allows "c", which ends
    // at 3, but not "cd", which would end at 4. With /with "+." the first character acts as the
    // run wildcard and the second as the single one, so "b*e" no longer matches; with only "+"
    // given, "?" still matches one character. A /reverse match has to end at or before the start:
    // from 4, the "ab" at 3 ends at 5, so the one at 0 is found.
    for (const Case& c : cases) {
        // Every case goes through the long layout, even when it sets no refinement.
        Value found = call(native_find, find_slots(at(v(c.series), c.position), v(c.value), c.refinements));
        EXPECT_EQ(show(found), c.expected) << "find " << c.series << " at " << c.position << " "
                                           << c.value;
    }
}

TEST(Find, BitsetsAndBinaries) {
    Value digits = charset_of("[\"0123456789\"]");
    // A two-slot call takes the short layout, with no refinement slots at all.
    EXPECT_EQ(show(call(native_find, {v("\"ab12\""), digits})), "\"12\"");
    EXPECT_EQ(show(call(native_find, find_slots(v("\"ab12\""), digits, {.last = true}))), "\"2\"");
    EXPECT_EQ(show(call(native_find, find_slots(v("\"ab\""), digits, {}))), "#none");
    // A bitset also searches a binary series forwards and lands on the first byte it contains.
    EXPECT_EQ(show(call(native_find, {v("#{0A3139}"), digits})), "#{3139}");
    // A binary series is searched forwards only for a bitset.
    EXPECT_EQ(show(call(native_find, {v("#{0A3139}"), v("#{31}")})), "#none");
    EXPECT_EQ(show(call(native_find, {v("#{0A3139}"), v("\"1\"")})), "#none");
    // With /reverse from position 3, a one-byte binary value and an integer value both find the
    // byte just before that position, landing at index 1.
    EXPECT_EQ(show(call(native_find, find_slots(at(v("#{0A3139}"), 3), v("#{31}"), {.reverse = true}))),
              "#{3139}");
    EXPECT_EQ(show(call(native_find, find_slots(at(v("#{0A3139}"), 3), v("49"), {.reverse = true}))),
              "#{3139}");
}

TEST(Find, BlockSearches) {
    struct Case {
        const char* series;
        int32_t position;
        const char* value;
        Find refinements;
        const char* expected;
    } cases[] = {
        {"[a b c]", 0, "[b c]", {}, "[b c]"},
        {"[a b c]", 0, "[b c]", {.tail = true}, "[]"},
        {"[a b c]", 0, "[b c]", {.only = true}, "[b c]"},
        {"[a [b c]]", 0, "[b c]", {}, "#none"},
        {"[a [b c]]", 0, "[[b c]]", {}, "[[b c]]"},
        {"[1 \"x\" 2]", 0, "string!", {}, "[\"x\" 2]"},
        {"[1 \"x\" 2]", 0, "[string! integer!]", {}, "[\"x\" 2]"},
        {"[integer! 1]", 0, "integer!", {}, "[1]"},
        {"[\"A\" \"b\"]", 0, "\"a\"", {}, "[\"A\" \"b\"]"},
        {"[\"A\" \"b\"]", 0, "\"a\"", {.case_sensitive = true}, "#none"},
        {"[%A \"b\"]", 0, "%a", {}, "#none"},
        {"[#\"A\" #\"b\"]", 0, "#\"a\"", {}, "[#\"A\" #\"b\"]"},
        {"[x 1.0 2]", 0, "1", {}, "[1.0 2]"},
        {"[Foo bar]", 0, "foo", {}, "[Foo bar]"},
        {"[Foo bar]", 0, "foo:", {}, "#none"},
        {"[a b a b]", 0, "a", {.last = true}, "[a b]"},
        {"[a b a b]", 0, "[a b]", {.last = true, .reverse = false}, "[a b]"},
        {"[a b a b]", 3, "a", {.reverse = true}, "[a b]"},
        {"[a b a b]", 2, "[a b]", {.reverse = true}, "[a b a b]"},
        {"[a b a b]", 4, "[a b]", {.tail = true, .reverse = true}, "[]"},
        {"[a b c]", 0, "c", {.part = "2"}, "#none"},
        {"[a b c]", 1, "a", {.match = true}, "#none"},
        {"[a b c]", 1, "b", {.match = true}, "[c]"},
        {"[a b c]", 7, "a", {}, "#none"},
        {"[]", 0, "a", {}, "#none"},
        {"(a b)", 0, "b", {}, "(b)"},
    };
    for (const Case& c : cases) {
        // Without /only, a block value matches as a run of elements, so [b c] is not found inside
        // [a [b c]] until it is wrapped in another block. A datatype matches any element of that
        // type, and a block of datatypes matches a run by type. Strings, characters and words
        // compare without case, 1 matches 1.0, and neither a file against a string nor a set-word
        // against a word is a match.
        Value found = call(native_find, find_slots(at(v(c.series), c.position), v(c.value), c.refinements));
        EXPECT_EQ(show(found), c.expected) << "find " << c.series << " at " << c.position << " "
                                           << c.value;
    }
    // /part can also end at a position in the same series: position 3 takes in the c at index 2,
    // while position 2 leaves it out.
    Value block = v("[a b c d]");
    EXPECT_EQ(show(call(native_find, find_slots(block, v("d"), {.part = "3"}))), "#none");
    Slots part_by_position = find_slots(block, v("c"), {});
    part_by_position[2] = make_logic(true);
    part_by_position[3] = at(block, 3);
    EXPECT_EQ(show(call(native_find, part_by_position)), "[c d]");
    part_by_position[3] = at(block, 2);
    EXPECT_EQ(show(call(native_find, part_by_position)), "#none");
    // A scalar target gives none instead of a result position.
    EXPECT_EQ(show(call(native_find, {v("5"), v("5")})), "#none");
}

TEST(Select, ValueAfterTheMatch) {
    struct Case {
        const char* series;
        const char* value;
        const char* expected;
    } cases[] = {
        {"[a 1 b 2]", "b", "2"},
        {"[a 1 b]", "b", "#none"},
        {"[a 1 b 2]", "[1 b]", "2"},
        {"[\"K\" v]", "\"k\"", "v"},
        {"(a 1)", "a", "1"},
        {"\"abc\"", "\"b\"", "#\"c\""},
        {"\"abc\"", "\"c\"", "#none"},
        {"%abc", "\"b\"", "#none"},
        {"#{0102}", "#{01}", "#none"},
        {"5", "5", "#none"},
    };
    // select gives the element just after the match, or none when the match is the last element;
    // on a string it gives a character. File, binary and scalar targets give none here.
    for (const Case& c : cases) {
        EXPECT_EQ(show(call(native_select, {v(c.series), v(c.value)})), c.expected)
            << "select " << c.series << " " << c.value;
    }
    // The long layout: /case is slot 5; slots past select's eleven are not read.
    Slots slots = find_slots(v("[\"K\" v \"k\" w]"), v("\"k\""), {.case_sensitive = true, .last = true});
    // Cutting to eleven slots drops the /match, /tail, /last and /reverse slots, so "w" comes from
    // /case alone, which skips the "K".
    slots.resize(11);
    EXPECT_EQ(show(call(native_select, slots)), "w");

    Context* context = context_new();
    context_append(context, "name", v("\"x\""));
    // On an object, a word finds its field without regard to case, while a string key gives none.
    EXPECT_EQ(show(call(native_select, {make_object(context), v("NAME")})), "\"x\"");
    EXPECT_EQ(show(call(native_select, {make_object(context), v("other")})), "#none");
    EXPECT_EQ(show(call(native_select, {make_object(context), v("\"name\"")})), "#none");
}

TEST(Replace, ElementForElementIntoANewBlock) {
    Value block = v("[a b A 1 1.0]");
    // The expected result has both the head "a" and the "A" replaced, and the source block is left
    // as it was, so replace builds its result in a new block.
    Value replaced = call(native_replace, {at(block, 1), v("a"), v("x")});
    EXPECT_EQ(show(replaced), "[x b x 1 1.0]");
    EXPECT_EQ(show(block), "[a b A 1 1.0]");
    // A decimal 1.0 counts as a match for 1, and a block replacement goes in as one element for
    // each match.
    EXPECT_EQ(show(call(native_replace, {block, v("1"), v("[n]")})), "[a b A [n] [n]]");
    Value text = v("\"aXa\"");
    Value same = call(native_replace, {text, v("\"a\""), v("\"b\"")});
    // For a string target, replace returns the same series and leaves its text unchanged.
    EXPECT_EQ(same.series, text.series);
    EXPECT_EQ(show(text), "\"aXa\"");
}
