// sort, maximum-of and minimum-of through their handlers: element order rules, records
// with /skip, stability, /part, and 200,000 elements sorted in well under a second.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "natives/compare.h"
#include "natives/sort.h"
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

Value at(Value value, int32_t position) {
    value.position = position;
    return value;
}

// Holds the refinement settings for sort_slots; cases build it with designated initializers, so
// unset fields stay off.
struct Sort {
    bool case_sensitive = false;
    int64_t skip = 0;              // 0: no /skip
    const char* compare = nullptr; // comparator literal, or null
    // Literal for /part's length, or null when /part is off.
    const char* part = nullptr;
    bool all = false, reverse = false;
};

// A refinement that is on reads logic true; one that is off reads none.
Value flag(bool set) { return set ? make_logic(true) : make_none(); }

// Slots of /compare and its comparator in sort's long layout.
constexpr int SORT_COMPARE_FLAG = 4, SORT_COMPARATOR_SLOT = 5;

// Lays out ten slots, each refinement flag followed by its argument where it has one: the series,
// then case, skip flag and size, compare flag and comparator, part flag and length, all, and
// reverse. For example, {.skip = 2} gives true in slot 2 and the integer 2 in slot 3, with none
// elsewhere.
Slots sort_slots(const Value& series, const Sort& s) {
    return {series,
            flag(s.case_sensitive),
            flag(s.skip != 0),
            make_integer(s.skip),
            flag(s.compare),
            s.compare ? v(s.compare) : make_none(),
            flag(s.part),
            s.part ? v(s.part) : make_none(),
            flag(s.all),
            flag(s.reverse)};
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The cases show that the default ignores case but keeps input order for equal keys. /case puts
// capitals first, binaries sort before strings, and /all orders by type first. /skip leaves a
// short trailing record in place, and /compare with /skip picks the field to sort on, while field
// 0 or a field past the record leaves the block untouched.
TEST(Sort, OrderRules) {
    struct Case {
        const char* series;
        int32_t position;
        Sort refinements;
        const char* whole;
    } cases[] = {
        {"[3 1 2]", 0, {}, "[1 2 3]"},
        {"[3 1 2]", 0, {.reverse = true}, "[3 2 1]"},
        {"[2 1.5 1]", 0, {}, "[1 1.5 2]"},
        {"[\"b\" \"A\" \"c\"]", 0, {}, "[\"A\" \"b\" \"c\"]"},
        {"[\"b\" \"a\" \"B\"]", 0, {}, "[\"a\" \"b\" \"B\"]"},
        {"[\"b\" \"a\" \"B\"]", 0, {.case_sensitive = true}, "[\"B\" \"a\" \"b\"]"},
        {"[\"ab\" \"a\" \"abc\"]", 0, {}, "[\"a\" \"ab\" \"abc\"]"},
        {"[%b %A %a]", 0, {}, "[%A %a %b]"},
        {"[#{02} \"A\" #{01}]", 0, {}, "[#{01} #{02} \"A\"]"},
        {"[b 1 \"a\"]", 0, {.all = true}, "[1 \"a\" b]"},
        {"[b 1 \"a\"]", 0, {.all = true, .reverse = true}, "[b \"a\" 1]"},
        {"[c A b]", 0, {}, "[A b c]"},
        {"[#\"b\" #\"A\"]", 0, {}, "[#\"A\" #\"b\"]"},
        {"[2x1 1x5 1x2]", 0, {}, "[1x2 1x5 2x1]"},
        {"[3 2 1]", 1, {}, "[3 1 2]"},
        {"[3 2 1]", 7, {}, "[3 2 1]"},
        {"[3 2 1]", 0, {.part = "2"}, "[2 3 1]"},
        {"[3 2 1]", 0, {.part = "9"}, "[1 2 3]"},
        {"[3 2 1]", 0, {.part = "-1"}, "[1 2 3]"},
        {"[]", 0, {}, "[]"},
        {"(2 1)", 0, {}, "(1 2)"},
        {"[2 b 1 a]", 0, {.skip = 2}, "[1 a 2 b]"},
        {"[3 a 1 b 9]", 0, {.skip = 2}, "[1 b 3 a 9]"},
        {"[2 1]", 0, {.skip = 3}, "[2 1]"},
        {"[1 z 2 y 3 x]", 0, {.skip = 2, .compare = "2"}, "[3 x 2 y 1 z]"},
        {"[1 z 2 y 3 x]", 0, {.skip = 2, .compare = "0"}, "[1 z 2 y 3 x]"},
        {"[1 z 2 y 3 x]", 0, {.skip = 2, .compare = "5", .reverse = true}, "[1 z 2 y 3 x]"},
    };
    for (const Case& c : cases) {
        Value target = at(v(c.series), c.position);
        Value result = call(native_sort, sort_slots(target, c.refinements));
        // Sorting is in place, so the whole series is shown from its head, including any part
        // before the index.
        EXPECT_EQ(show_head(target), c.whole) << "sort " << c.series;
        EXPECT_EQ(result.series, target.series);
        // The result keeps the argument's index, clamped to the length: position 7 on three
        // elements gives 3.
        EXPECT_EQ(result.position, std::min<int32_t>(c.position, target.series->length));
    }
    // The short layout has only the series slot.
    Value block = v("[b a]");
    call(native_sort, {block});
    EXPECT_EQ(show(block), "[a b]");
    // Strings are returned unsorted.
    EXPECT_EQ(show(call(native_sort, {v("\"cba\"")})), "\"cba\"");
    EXPECT_EQ(show(call(native_sort, {v("5")})), "5");
}

TEST(Sort, IsStableForEqualKeysAndWholeRecords) {
    Value records = v("[1 a 0 b 1 c 0 d 1 e 0 f]");
    // Records of two cells are sorted by their first cell only.
    call(native_sort, sort_slots(records, {.skip = 2}));
    EXPECT_EQ(show(records), "[0 b 0 d 0 f 1 a 1 c 1 e]");
    call(native_sort, sort_slots(records, {.skip = 2, .reverse = true}));
    // Under /reverse, records with equal keys still keep their input order; it is not reversed.
    EXPECT_EQ(show(records), "[1 a 1 c 1 e 0 b 0 d 0 f]");
    // Integers and decimals of one value, and text differing only in case, keep their order.
    Value numbers = v("[2 1.0 1 2.0]");
    call(native_sort, {numbers});
    // 1.0 came before 1 in the input, so it stays first.
    EXPECT_EQ(show(numbers), "[1.0 1 2 2.0]");
    Value texts = v("[\"x\" \"b\" \"X\" \"B\"]");
    call(native_sort, {texts});
    EXPECT_EQ(show(texts), "[\"b\" \"B\" \"x\" \"X\"]");
    // With /all, types order first: integers before decimals.
    call(native_sort, sort_slots(numbers, {.all = true}));
    EXPECT_EQ(show(numbers), "[1 2 1.0 2.0]");
}

TEST(Sort, LargeBlocksSortFastAndCorrectly) {
    constexpr int n = LARGE_INPUT;
    std::mt19937 random(7);
    Value integers = make_block(n);
    Value texts = make_block(n);
    char buffer[16];
    for (int i = 0; i < n; ++i) {
        // Values below 50000 across 200,000 draws, so keys repeat heavily and stability paths are
        // exercised.
        series_append_cell(integers.series, make_integer(random() % 50000));
        // Zero-padded, so the strings' order matches the numbers' order.
        std::snprintf(buffer, sizeof buffer, "k%06u", static_cast<unsigned>(random() % 100000));
        series_append_cell(texts.series, make_string(buffer));
    }
    auto start = std::chrono::steady_clock::now();
    call(native_sort, {integers});
    double integer_seconds = seconds_since(start);
    start = std::chrono::steady_clock::now();
    call(native_sort, sort_slots(texts, {.reverse = true}));
    double text_seconds = seconds_since(start);
    std::printf("[ timing ] sort of %d integers: %.3f s; of %d strings, reversed: %.3f s\n", n,
                integer_seconds, n, text_seconds);
    for (int i = 1; i < n; ++i) {
        // Every adjacent pair must be ascending for the integers and descending for the reversed
        // strings; ASSERT stops at the first pair that is out of order.
        ASSERT_LE(compare_values(integers.series->cells()[i - 1], integers.series->cells()[i]), 0);
        ASSERT_GE(compare_values(texts.series->cells()[i - 1], texts.series->cells()[i]), 0);
    }
    // An exchange sort takes hours here; the merge sort takes well under a second.
    EXPECT_LT(integer_seconds + text_seconds, 30.0);
}

// The result is the extreme value and its 1-based position from the series head, whatever the
// series index is: [3 9 9 1] gives the first 9, at position 2. An empty series gives [] and a
// non-series value gives none.
TEST(ExtremeOf, ChoosesTheEarliestExtremeFromTheHead) {
    struct Case {
        NativeHandler handler;
        Value series;
        const char* expected;
    } cases[] = {
        {native_maximum_of, v("[3 9 9 1]"), "[9 2]"},
        {native_minimum_of, v("[3 1 9 1]"), "[1 2]"},
        {native_minimum_of, v("[]"), "[]"},
        {native_maximum_of, at(v("[5 1 3]"), 2), "[5 1]"},
        {native_maximum_of, v("[1 2.5 2]"), "[2.5 2]"},
        {native_maximum_of, v("\"abca\""), "[#\"c\" 3]"},
        {native_minimum_of, v("#{0502}"), "[2 2]"},
        {native_maximum_of, v("(1 3)"), "[3 2]"},
        {native_maximum_of, v("5"), "#none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show(call(c.handler, {c.series})), c.expected) << show(c.series);
    }
}

namespace {

// Comparators as natives whose handlers the call runs: `a > b`, a sign as a decimal, an
// answer with no meaning, and one that raises.
void greater_than(Value& result, Value* args, int) {
    // Answers true when a is greater than b, which sort reads as a going after b.
    result = make_logic(compare_values(args[0], args[1]) > 0);
}
void difference_sign(Value& result, Value* args, int) {
    // Divides b - a by 3 to make a fractional decimal: a = 1, b = 4 gives 1.0 and a = 2, b = 3
    // gives about 0.333. Both are positive, so the larger number is put first and the test expects
    // [4 3 2 1]. The function reads `.integer` directly, so it suits integer blocks only.
    result = make_decimal(static_cast<double>(args[1].integer - args[0].integer) / 3);
}
void no_answer(Value& result, Value*, int) { result = make_none(); }
void raising(Value&, Value*, int) { raise_error("invalid-arg", "comparator"); }

// Builds a native callable taking two arguments, whose call runs `handler`.
Value comparator(NativeHandler handler) {
    auto* record = memory_new<Callable>();
    record->is_native = true;
    record->native_index = 0;
    record->handler = handler;
    record->arg_count = 2;
    record->slot_count = 2;
    Value value = make_of_type(TypeCode::Native);
    value.callable = record;
    return value;
}

// sort_slots only takes a comparator literal, so /compare is turned on afterwards by writing the
// flag and the function value into slots 4 and 5.
Slots with_comparator(const Value& series, const Value& function, bool reverse = false) {
    Slots slots = sort_slots(series, {.reverse = reverse});
    slots[SORT_COMPARE_FLAG] = make_logic(true);
    slots[SORT_COMPARATOR_SLOT] = function;
    return slots;
}

}  // namespace

TEST(Sort, ComparatorFunctions) {
    Value block = v("[1 3 2]");
    call(native_sort, with_comparator(block, comparator(greater_than)));
    EXPECT_EQ(show(block), "[1 2 3]");  // a true answer means a sorts after b
    call(native_sort, with_comparator(block, comparator(greater_than), true));
    EXPECT_EQ(show(block), "[3 2 1]");
    Value numbers = v("[1 4 2 3]");
    call(native_sort, with_comparator(numbers, comparator(difference_sign)));
    EXPECT_EQ(show(numbers), "[4 3 2 1]");
    Value untouched = v("[b a c]");
    call(native_sort, with_comparator(untouched, comparator(no_answer)));
    // An answer of none leaves the order as it was.
    EXPECT_EQ(show(untouched), "[b a c]");
    Value kept = v("[3 1 2]");
    // raised_id gives the id of the error the sort raised.
    EXPECT_EQ(raised_id(native_sort, with_comparator(kept, comparator(raising))), "invalid-arg");
    EXPECT_EQ(show(kept), "[3 1 2]");  // an error in the comparator leaves the series alone
}
