// The native table as data: its size and order, name lookup, the one duplicate row, and
// the error raised by rows whose family is not built yet.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "eval/callable.h"
#include "eval/error.h"
#include "natives/native_table.h"

namespace {

// Pins the table's size, its first and last rows and lookup by name: lookup is case sensitive, so
// "Print" is not found, and an unknown or empty name gives -1 rather than a row.
TEST(NativeTableTest, RowsAndLookup) {
    ASSERT_EQ(NATIVE_TABLE_SIZE, 330);
    EXPECT_STREQ(NATIVE_TABLE[0].name, "print");
    EXPECT_STREQ(NATIVE_TABLE[NATIVE_TABLE_SIZE - 1].name, "spec-of");
    struct Case {
        const char* name;
        int index;
    } cases[] = {
        {"print", 0},   {"random/seed", 23}, {"bitset?", 160}, {"value?", 169},
        {"do", 172},    {"spec-of", 329},    {"Print", -1},    {"nothing-here", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(native_index(c.name), c.index) << c.name;
}

// A name seen before is a repeat; the test demands exactly one, "bitset?" at index 284, carrying
// the same handler and spec text as the row native_index returns for that name, which is the
// earlier one.
TEST(NativeTableTest, OnlyBitsetHasTwoRowsWithOneHandlerAndSpec) {
    std::set<std::string> seen;
    int duplicates = 0;
    for (int i = 0; i < NATIVE_TABLE_SIZE; ++i) {
        if (seen.insert(NATIVE_TABLE[i].name).second) continue;
        ++duplicates;
        EXPECT_STREQ(NATIVE_TABLE[i].name, "bitset?");
        const NativeEntry& first = NATIVE_TABLE[native_index("bitset?")];
        EXPECT_EQ(NATIVE_TABLE[i].handler, first.handler);
        EXPECT_STREQ(NATIVE_TABLE[i].spec, first.spec);
        EXPECT_EQ(i, 284);
    }
    EXPECT_EQ(duplicates, 1);
}

// Raises the not-implemented error once with a running native and once with none: its first
// argument is the running native's name, or "?" when current_native is null. current_native is put
// back right after the throw, so later tests see the value it had before.
TEST(NativeTableTest, NotImplementedNamesTheRunningNative) {
    Callable record = {};
    record.name = intern_symbol("some-native");
    struct Case {
        Callable* running;
        const char* expected;
    } cases[] = {{&record, "some-native"}, {nullptr, "?"}};
    for (const Case& c : cases) {
        Callable* saved = current_native;
        current_native = c.running;
        ErrorHandlerScope handler;
        Value result = make_none();
        EXPECT_THROW(native_not_implemented(result, nullptr, 0), RaisedError);
        current_native = saved;
        EXPECT_STREQ(error_state.id, "native-not-implemented");
        EXPECT_STREQ(error_state.arg1, c.expected);
    }
}

}  // namespace
