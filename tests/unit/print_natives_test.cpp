// print, prin and probe: what reaches standard output, what they return, and that the
// reused output buffer never leaks text from one call into the next.
#include <gtest/gtest.h>

#include <string>

#include "core/context.h"
#include "core/series.h"
#include "eval/evaluator.h"
#include "load/mold.h"
#include "natives/print_natives.h"

namespace {

using Handler = void (*)(Value&, Value*, int);
using T = TypeCode;

// The text a handler wrote to standard output during one call, together with the result it left.
struct Printed {
    std::string out;
    Value result;
};

// Calls the handler with a single argument while standard output is captured. The result starts
// unset, so a handler that never writes its result shows up as unset rather than as a leftover
// value.
Printed run(Handler handler, Value argument) {
    Printed printed;
    printed.result = make_unset();
    testing::internal::CaptureStdout();
    handler(printed.result, &argument, 1);
    printed.out = testing::internal::GetCapturedStdout();
    return printed;
}

Value block_of(std::initializer_list<Value> cells) {
    Value block = make_block();
    for (const Value& cell : cells) series_append_cell(block.series, cell);
    return block;
}

// Each value is printed and then probed. print must return none. probe must return its argument
// exactly, so the two paths can be checked side by side on the same inputs.
TEST(Print, FormsTheValueWithALineFeed) {
    struct Case {
        Value value;
        const char* print;
        const char* probe;
    } cases[] = {
        {make_string("abc"), "abc\n", "\"abc\"\n"},
        {make_integer(-5), "-5\n", "-5\n"},
        {make_char('x'), "x\n", "#\"x\"\n"},
        {make_none(), "none\n", "none\n"},
        {block_of({make_integer(1), make_string("x")}), "1 x\n", "[1 \"x\"]\n"},
        {block_of({}), "\n", "[]\n"},
        {make_datatype(T::Integer), "integer\n", "integer!\n"},
    };
    for (const Case& c : cases) {
        Printed printed = run(native_print, c.value);
        EXPECT_EQ(printed.out, c.print);
        EXPECT_EQ(printed.result.type, T::None);
        Printed probed = run(native_probe, c.value);
        EXPECT_EQ(probed.out, c.probe);
        // Comparing the raw bytes of the whole Value means probe's result matches the argument in
        // type, series and position, not just in how it molds.
        EXPECT_EQ(std::memcmp(&probed.result, &c.value, sizeof(Value)), 0);
    }
}

TEST(Print, PrinWritesNoLineFeed) {
    // Both prin calls fall inside one capture, so a line feed after either of them would show
    // between or after "a" and "b".
    testing::internal::CaptureStdout();
    Value a = make_string("a");
    Value b = make_string("b");
    Value result = make_unset();
    native_prin(result, &a, 1);
    EXPECT_EQ(result.type, T::None);
    native_prin(result, &b, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ab");
}

TEST(Print, BlockIsReducedBeforeFormingButProbeIsNot) {
    // The word is given a value in the root context. print and prin evaluate the block, so they
    // show "seen", while probe molds the word as written.
    context_set(root_context, "print-test-word", make_string("seen"));
    Value block = block_of({make_word(T::Word, "print-test-word"), make_integer(1)});
    EXPECT_EQ(run(native_print, block).out, "seen 1\n");
    EXPECT_EQ(run(native_prin, block).out, "seen 1");
    EXPECT_EQ(run(native_probe, block).out, "[print-test-word 1]\n");
    // A paren is not a block: formed as it stands.
    block.type = T::Paren;
    EXPECT_EQ(run(native_print, block).out, "(print-test-word 1)\n");
}

TEST(Print, BlockIsFormedFromItsPosition) {
    Value block = block_of({make_integer(1), make_integer(2), make_integer(3)});
    // Position 1 skips the first cell. Both forming and molding start at 2, and the cell before
    // the position is left out.
    block.position = 1;
    EXPECT_EQ(run(native_print, block).out, "2 3\n");
    EXPECT_EQ(run(native_probe, block).out, "[2 3]\n");
}

TEST(Print, TextWithNulBytesIsWrittenWhole) {
    Value text = make_string("");
    // The string is built by appending bytes, so it holds "a", a NUL and "b". The expected output
    // is 4 bytes long, which shows the length is taken from the series and not from the first NUL.
    series_append_bytes(text.series, "a\0b", 3);
    EXPECT_EQ(run(native_print, text).out, std::string("a\0b\n", 4));
}

TEST(Print, LargeThenSmallOutputs) {
    // A 300000-byte output comes first. The short and empty outputs after it would show any of the
    // big text left in a reused buffer.
    std::string big(300000, 'q');
    EXPECT_EQ(run(native_print, make_string(big)).out, big + "\n");
    EXPECT_EQ(run(native_print, make_string("short")).out, "short\n");
    EXPECT_EQ(run(native_prin, make_string("")).out, "");
}

TEST(Print, LargeBlockFormsEveryElement) {
    Value block = make_block();
    std::string expected;
    // 50000 integers, with a space before each one except the first, give the expected form. The
    // same string in brackets is the expected mold.
    for (int i = 0; i < 50000; ++i) {
        series_append_cell(block.series, make_integer(i));
        if (i) expected += ' ';
        expected += std::to_string(i);
    }
    EXPECT_EQ(run(native_print, block).out, expected + "\n");
    EXPECT_EQ(run(native_probe, block).out, "[" + expected + "]\n");
}

TEST(Print, ProbeMayWriteItsResultIntoTheArgumentSlot) {
    Value slot = make_string("kept");
    testing::internal::CaptureStdout();
    // The result slot is the argument itself. The test expects the argument to be molded and
    // printed first, and the string to be the same one afterwards.
    native_probe(slot, &slot, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\"kept\"\n");
    ASSERT_EQ(slot.type, T::String);
    EXPECT_STREQ(slot.series->text(), "kept");
}

TEST(Print, BufferIsEmptyEachTimeItIsTaken) {
    Series* first = print_buffer_take();
    // Text is put into the first buffer and written out. The next take must then come back with
    // length 0 and a NUL at its start.
    series_append_bytes(first, "left over", 9);
    testing::internal::CaptureStdout();
    print_buffer_write(first);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "left over");
    Series* second = print_buffer_take();
    EXPECT_EQ(second->length, 0);
    EXPECT_EQ(second->text()[0], 0);
    // A buffer taken while another is out is a different one.
    Series* third = print_buffer_take();
    EXPECT_NE(second, third);
    testing::internal::CaptureStdout();
    print_buffer_write(third);
    print_buffer_write(second);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
