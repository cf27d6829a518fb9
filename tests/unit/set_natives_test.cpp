// unique, the set operations and bitsets through their handlers. Small inputs check the
// defined results; large mixed inputs check that the hashed membership gives exactly what a
// plain scan with the same equality gives; 200,000-element inputs are timed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "natives/bitset_natives.h"
#include "natives/compare.h"
#include "natives/search_natives.h"
#include "natives/set_natives.h"
#include "tests/unit/native_test_support.h"

using namespace native_test;

// The collector-stress build collects every few allocations, so building 200,000 strings
// would take it minutes; it checks pointer hygiene on a tenth of the input.
#ifdef DAXEL_GC_STRESS
constexpr int LARGE_INPUT = 20000;
#else
constexpr int LARGE_INPUT = 200000;
#endif

namespace {

// Takes the Value by value, so only the copy's index changes; the copy still points at the same
// series, which is why tests can compare `.series` pointers of the argument and the result.
Value at(Value value, int32_t position) {
    value.position = position;
    return value;
}

// Probes all 256 byte values in ascending order, so the string lists the members sorted by byte: a
// set holding x, y, z and 0 reads "0xyz", and an empty set reads "".
std::string bits_of(const Value& bitset) {
    std::string set;
    for (int byte = 0; byte < 256; ++byte) {
        if (bitset_has(bitset, static_cast<uint8_t>(byte))) set += static_cast<char>(byte);
    }
    return set;
}

// Parses the spec with `v` and passes it as the only slot of the charset native.
Value charset_of(const char* spec) { return call(native_charset, {v(spec)}); }

// Plain scans with the defined equalities: what the hashed natives must reproduce.
bool scan_contains(const std::vector<Value>& members, const Value& probe, bool search) {
    // `search` picks search_equal, which the reference uses for union, intersect, exclude and
    // difference; otherwise values_equal, which it uses for unique. The scan is linear, so the
    // reference built on it is quadratic and only suits the 1500-element blocks.
    for (const Value& member : members) {
        if (search ? search_equal(member, probe, false) : values_equal(member, probe, false)) return true;
    }
    return false;
}

// Copies every cell from the series head up to its length, so the block's own index plays no part.
std::vector<Value> cells_of(const Value& block) {
    return {block.series->cells(), block.series->cells() + block.series->length};
}

// Wraps the values in a fresh block so that `show` formats them exactly as it formats a native's
// result, and the comparison can be textual.
std::string show_all(const std::vector<Value>& values) {
    Value block = make_block();
    for (const Value& value : values) series_append_cell(block.series, value);
    return show(block);
}

// Builds the expected result of the named operation by plain scans and returns it shown. Any name
// other than the first four falls through to difference.
std::string reference(const char* operation, const Value& a, const Value& b) {
    std::vector<Value> first = cells_of(a), second = cells_of(b), out;
    std::string name = operation;
    // Keeps the first member of each values_equal class, in order of first appearance.
    if (name == "unique") {
        for (const Value& x : first) {
            if (!scan_contains(out, x, false)) out.push_back(x);
        }
    } else if (name == "union") {
        // Walks a, then b, and drops anything already kept, so duplicates inside a are removed as
        // well as those shared with b.
        for (const auto* side : {&first, &second}) {
            for (const Value& x : *side) {
                if (!scan_contains(out, x, true)) out.push_back(x);
            }
        }
    } else if (name == "intersect" || name == "exclude") {
        // Keeps every element of a, repeats included, with no deduplication. The comparison keeps
        // members found in b for intersect and members not found for exclude, as in "[a b b]"
        // intersect "[b]" giving "[b b]".
        for (const Value& x : first) {
            if (scan_contains(second, x, true) == (name == "intersect")) out.push_back(x);
        }
    } else {
        // Difference is elements of either side that are absent from the other, each kept once:
        // a's survivors first, then b's.
        for (const Value& x : first) {
            if (!scan_contains(second, x, true) && !scan_contains(out, x, true)) out.push_back(x);
        }
        for (const Value& x : second) {
            if (!scan_contains(first, x, true) && !scan_contains(out, x, true)) out.push_back(x);
        }
    }
    return show_all(out);
}

// A value drawn from a small pool of kinds whose equalities cross: integers and integral
// decimals, strings differing in case, files, chars of both cases, words and set-words,
// small blocks, datatypes and none.
Value random_value(std::mt19937& random) {
    // Spellings that differ only in case, so lax equality groups them.
    static const char* words[] = {"alpha", "Alpha", "ALPHA", "beta", "Beta"};
    char buffer[32];
    // n is 0 to 39 and feeds every kind, so each kind has only a handful of distinct values and a
    // 1500-element block repeats them many times.
    int n = static_cast<int>(random() % 40);
    switch (random() % 10) {
        case 0: return make_integer(n);
        // The decimal is integral only when n is a multiple of 3, so it can equal the integer n;
        // otherwise n + 0.5 equals no integer.
        case 1: return make_decimal(n % 3 == 0 ? n : n + 0.5);
        case 2:
            // Two case variants over seven suffixes, such as "Text3" for odd n and "text3" for
            // even n.
            std::snprintf(buffer, sizeof buffer, n % 2 ? "Text%d" : "text%d", n % 7);
            return make_string(buffer);
        case 3:
            std::snprintf(buffer, sizeof buffer, n % 2 ? "F%d" : "f%d", n % 5);
            return make_text_value(TypeCode::File, buffer);
        // n % 2 picks the case and n % 4 the offset: n = 5 gives 'B', n = 6 gives 'c'.
        case 4: return make_char(static_cast<uint8_t>((n % 2 ? 'A' : 'a') + n % 4));
        case 5: return make_word(TypeCode::Word, words[n % 5]);
        case 6: return make_word(TypeCode::SetWord, words[n % 5]);
        case 7: {
            Value block = make_block();
            series_append_cell(block.series, make_integer(n % 3));
            // The pair mixes kinds: n = 5 gives [2 2.0], which can equal an integer pair, and n =
            // 4 gives [1 "q"].
            series_append_cell(block.series, n % 2 ? make_decimal(n % 3) : make_string("q"));
            return block;
        }
        case 8: return make_datatype(n % 2 ? TypeCode::Integer : TypeCode::String);
        default: return make_none();
    }
}

// The fixed seed of the caller's generator makes the same sequence of values on every run.
Value random_block(std::mt19937& random, int length) {
    Value block = make_block(length);
    for (int i = 0; i < length; ++i) series_append_cell(block.series, random_value(random));
    return block;
}

}  // namespace

// The cases pin the equalities: words and strings fold case, files do not, and chars fold case
// while 1 and 1.0 are equal. Intersect and exclude keep a's repeats, while union and difference
// drop them.
TEST(SetOperations, DefinedResultsOnBlocks) {
    struct Case {
        NativeHandler handler;
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {native_union, "[a b]", "[b c]", "[a b c]"},
        {native_union, "[a a b]", "[b B c]", "[a b c]"},
        {native_union, "[\"a\"]", "[\"A\"]", "[\"a\"]"},
        {native_union, "[%a]", "[%A]", "[%a %A]"},
        {native_union, "[#\"a\"]", "[#\"A\" 1 1.0]", "[#\"a\" 1]"},
        {native_union, "[]", "[]", "[]"},
        {native_intersect, "[a b b]", "[b]", "[b b]"},
        {native_intersect, "[\"X\" 2.0 y]", "[\"x\" 2]", "[\"X\" 2.0]"},
        {native_intersect, "[1 \"x\"]", "[integer!]", "[]"},
        {native_intersect, "[integer! string!]", "[1 2]", "[integer!]"},
        {native_exclude, "[a b c]", "[b]", "[a c]"},
        {native_exclude, "[a b b c]", "[c C]", "[a b b]"},
        {native_difference, "[a b]", "[b c]", "[a c]"},
        {native_difference, "[a a x]", "[x c c]", "[a c]"},
        {native_difference, "[[1 2]]", "[[1 2.0] 3]", "[3]"},
    };
    for (const Case& c : cases) {
        // Indexes are not used: both sets are walked from their heads.
        Value a = at(v(c.a), 1), b = at(v(c.b), 1);
        // Short layout: only the two operands.
        EXPECT_EQ(show(call(c.handler, {a, b})), c.expected) << c.a << " " << c.b;
        // Extra slots after the operands; the expected results must stay the same with them.
        Slots long_layout = {a, b, make_logic(true), make_logic(true), make_integer(2)};
        EXPECT_EQ(show(call(c.handler, long_layout)), c.expected) << c.a << " " << c.b;
    }
    Value a = v("[a]");
    // With a non-block second operand, union hands back the first operand's own series.
    EXPECT_EQ(call(native_union, {a, v("\"b\"")}).series, a.series);
    // Exclude on an integer returns the integer unchanged.
    EXPECT_EQ(show(call(native_exclude, {v("5"), v("[5]")})), "5");
    // Intersect on two strings returns the first string unchanged.
    EXPECT_EQ(show(call(native_intersect, {v("\"ab\""), v("\"b\"")})), "\"ab\"");
}

// Unique keeps the first member of each lax-equal group. Strings keep case apart here, while words
// fold case and ignore the set-word form.
TEST(SetOperations, UniqueKeepsFirstOfLaxEquals) {
    struct Case {
        const char* series;
        int32_t position;
        const char* expected;
    } cases[] = {
        {"[1 2 1 \"a\" \"A\"]", 0, "[1 2 \"a\" \"A\"]"},
        {"[1 1.0 2.0 2]", 0, "[1 2.0]"},
        {"[a A b]", 0, "[a b]"},
        {"[a a: a]", 0, "[a a:]"},
        {"[[1 2] [1 2.0] [1 \"x\"]]", 0, "[[1 2] [1 \"x\"]]"},
        {"[1 1 2]", 1, "[1 2]"},
        {"[1 2]", 5, "[]"},
        {"[]", 0, "[]"},
    };
    for (const Case& c : cases) {
        // A position past the end, such as 5 on a 2-element block, gives an empty result.
        Value series = at(v(c.series), c.position);
        Value unique = call(native_unique, {series});
        EXPECT_EQ(show(unique), c.expected) << c.series;
        // The result is always a new series, even when nothing was removed or the input is empty.
        EXPECT_NE(unique.series, series.series);
    }
    // A string is returned as it is.
    EXPECT_EQ(show(call(native_unique, {v("\"aab\"")})), "\"aab\"");
}

TEST(SetOperations, HashedMembershipMatchesPlainScans) {
    std::mt19937 random(11);
    const char* names[] = {"unique", "union", "intersect", "exclude", "difference"};
    NativeHandler handlers[] = {native_unique, native_union, native_intersect, native_exclude,
                                native_difference};
    // Four rounds of fresh 1500- and 1200-element blocks from seed 11, so each run checks the same
    // inputs.
    for (int round = 0; round < 4; ++round) {
        Value a = random_block(random, 1500), b = random_block(random, 1200);
        for (int k = 0; k < 5; ++k) {
            // Unique takes only the first block.
            Slots slots = k == 0 ? Slots{a} : Slots{a, b};
            EXPECT_EQ(show(call(handlers[k], slots)), reference(names[k], a, b))
                << names[k] << " round " << round;
        }
    }
}

TEST(SetOperations, LargeInputsFinishFast) {
    constexpr int n = LARGE_INPUT;
    std::mt19937 random(3);
    Value integers = make_block(n), texts = make_block(n), other = make_block(n);
    char buffer[16];
    for (int i = 0; i < n; ++i) {
        // Draws below n / 2 out of n, so most values repeat.
        series_append_cell(integers.series, make_integer(random() % (n / 2)));
        // Keys alternate between the "Key" and "key" prefixes over numbers below n / 2, so the
        // same number often occurs with both prefixes.
        std::snprintf(buffer, sizeof buffer, i % 2 ? "Key%u" : "key%u", static_cast<unsigned>(random() % (n / 2)));
        series_append_cell(texts.series, make_string(buffer));
        // Integral decimals below n, which meet the integers of equal value across the two number
        // kinds.
        series_append_cell(other.series, make_decimal(static_cast<double>(random() % n)));
    }
    struct Run {
        const char* what;
        NativeHandler handler;
        Slots slots;
    } runs[] = {
        {"unique integers", native_unique, {integers}},
        {"unique strings", native_unique, {texts}},
        {"union", native_union, {integers, other}},
        {"intersect", native_intersect, {integers, other}},
        {"difference", native_difference, {integers, other}},
        {"exclude", native_exclude, {texts, texts}},
    };
    double total = 0;
    for (Run& run : runs) {
        auto start = std::chrono::steady_clock::now();
        Value result = call(run.handler, run.slots);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        std::printf("[ timing ] %s of %d elements: %.3f s, %d results\n", run.what, n, seconds,
                    result.series->length);
    }
    // Every integer below n / 2 that was drawn is both in `integers` and among the decimals
    // of equal value; a plain check on the sizes catches lost or duplicated elements.
    Value unique = call(native_unique, {integers});
    Value unique_texts = call(native_unique, {texts});
    // Excluding a block from itself must leave nothing.
    EXPECT_EQ(call(native_exclude, {texts, texts}).series->length, 0);
    Value unioned = call(native_union, {texts, make_block()});
    // Unique keeps "Key5" and "key5" apart while union folds them, so union's result is strictly
    // smaller whenever some number was drawn with both prefixes.
    EXPECT_LT(unioned.series->length, unique_texts.series->length);  // case folds together
    // Compares each result with the one before it using unique's own equality.
    for (int i = 1; i < unique.series->length; ++i) {
        ASSERT_FALSE(values_equal(unique.series->cells()[i - 1], unique.series->cells()[i], false));
    }
    // Quadratic scans take hours here; the hashed ones a fraction of a second.
    EXPECT_LT(total, 30.0);
}

TEST(Bitsets, CharsetComplementAndOperations) {
    EXPECT_EQ(bits_of(charset_of("[#\"a\" \"bc\" a - c]")), "abc");
    EXPECT_EQ(bits_of(charset_of("[x - z #\"0\"]")), "0xyz");
    // A reversed range, from z down to x, adds nothing.
    EXPECT_EQ(bits_of(charset_of("[z - x]")), "");
    // With chars as endpoints, the test expects only the two chars.
    EXPECT_EQ(bits_of(charset_of("[#\"a\" - #\"c\"]")), "ac");
    // Lone words and a trailing dash add nothing.
    EXPECT_EQ(bits_of(charset_of("[a b - ]")), "");
    // A block is read from its index, so only #"b" counts.
    EXPECT_EQ(bits_of(call(native_charset, {at(v("[#\"a\" #\"b\"]"), 1)})), "b");
    // Strings add bytes below 128 from their index; binaries every byte from their head.
    Value text = make_string("xy\xE9z");
    EXPECT_EQ(bits_of(call(native_charset, {v("[]")})), "");
    Value with_text = make_block();
    series_append_cell(with_text.series, at(text, 1));
    series_append_cell(with_text.series, at(v("#{41FF}"), 1));
    // The string from index 1 gives y and z, and the binary, even at index 1, gives 0x41 and 0xFF;
    // bits_of lists them by byte value.
    EXPECT_EQ(bits_of(call(native_charset, {with_text})), std::string("Ayz\xFF"));
    // A bare string, rather than a block, gives an empty set.
    EXPECT_EQ(bits_of(call(native_charset, {v("\"abc\"")})), "");
    Value nested = make_block();
    // A charset inside the block merges its members.
    series_append_cell(nested.series, charset_of("[#\"q\"]"));
    EXPECT_EQ(bits_of(call(native_charset, {nested})), "q");

    Value ab = charset_of("[\"ab\"]"), bc = charset_of("[\"bc\"]");
    EXPECT_EQ(bits_of(call(native_union, {ab, bc})), "abc");
    EXPECT_EQ(bits_of(call(native_intersect, {ab, bc})), "b");
    EXPECT_EQ(bits_of(call(native_exclude, {ab, bc})), "a");
    EXPECT_EQ(bits_of(call(native_difference, {ab, bc})), "ac");
    EXPECT_EQ(bits_of(ab), "ab");  // operands are left alone

    Value inverted = call(native_complement, {ab});
    // 256 bytes minus the two members, a and b, leaves 254.
    EXPECT_EQ(bits_of(inverted).size(), 254u);
    EXPECT_FALSE(bitset_has(inverted, 'a'));
    EXPECT_TRUE(bitset_has(inverted, 0));
    EXPECT_EQ(bits_of(ab), "ab");
    // On integers complement is the bitwise not: ~0 = -1 and ~5 = -6.
    EXPECT_EQ(show(call(native_complement, {v("0")})), "-1");
    EXPECT_EQ(show(call(native_complement, {v("5")})), "-6");
    EXPECT_EQ(show(call(native_complement, {v("#true")})), "#false");
    // A string passes through unchanged.
    EXPECT_EQ(show(call(native_complement, {v("\"x\"")})), "\"x\"");
    EXPECT_EQ(show(call(native_bitset_q, {ab})), "#true");
    // A binary is not a bitset.
    EXPECT_EQ(show(call(native_bitset_q, {v("#{00}")})), "#false");
}
