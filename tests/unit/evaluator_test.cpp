// Evaluation order, words, set-words, the infix look-ahead, blocks and reduce.
#include "eval_test_support.h"

#include "eval/error.h"

namespace {

using EvaluatorTest = EvalTest;

struct Case {
    const char* source;
    const char* expected;
};

TEST_F(EvaluatorTest, ExpressionTable) {
    const Case cases[] = {
        {"1 + 2 * 3", "9"},                       // strictly left to right
        {"+ 1 2", "3"},                           // an operator word at the start is prefix
        {"negate 1 + 2", "-3"},                   // the argument expression completes first
        {"x: 5 x", "5"},
        {"x: y: 7 x + y", "14"},
        {"'a", "a"},                              // lit-word gives a word
        {"'a/b", "'a/b"},                         // lit-path is itself
        {"[a b]", "[a b]"},
        {"(1 + 1)", "2"},
        {"", "unset"},
        {"do [1 2]", "2"},
        {"reduce [1 + 1 3]", "[2 3]"},
        {"x: 1 :x", "1"},
        {"/ref", "/ref"},
        {"slots 1", "[1 unset unset none none none none none]"},  // block ends: unset
    };
    for (const Case& c : cases) EXPECT_EQ(eval_text(c.source), c.expected) << c.source;
}

TEST_F(EvaluatorTest, DoStartsAtHeadReduceHonoursPosition) {
    Value block = read_test_source("print 1 print 2");
    define("b", block);
    block.position = 2;
    define("tail-part", block);
    run("do tail-part");
    EXPECT_EQ(printed_output, "1\n2\n");
    printed_output.clear();
    EXPECT_EQ(show(reduce_block(block)), "[unset]");  // only `print 2`, from the position
    EXPECT_EQ(printed_output, "2\n");
}

TEST_F(EvaluatorTest, SetWordAtEndStoresUnset) {
    run("x: 1 x:");
    EXPECT_EQ(context_find(root_context, "x")->type, TypeCode::Unset);
}

TEST_F(EvaluatorTest, SetWordStorageRules) {
    // An unbound set-word inside a context chain writes to the first context that has it.
    Context* child = context_new_child(root_context);
    context_append(child, "a", make_integer(0));
    current_context = child;
    run("a: 5 b: 6");
    current_context = root_context;
    EXPECT_EQ(context_find(child, "a")->integer, 5);
    EXPECT_EQ(context_find(root_context, "b")->integer, 6);
    // A bound set-word writes to its binding context itself, appending when missing.
    Value block = read_test_source("c: 9");
    Context* object = context_new_child(root_context);
    block.series->cells()[0].binding = object;
    do_block(block);
    EXPECT_EQ(context_find_index(object, intern_symbol("c")), 0);
    EXPECT_EQ(context_find(root_context, "c"), nullptr);
}

TEST_F(EvaluatorTest, CachedSlotFollowsNewerEntries) {
    Value block = read_test_source("x");
    define("x", make_integer(1));
    EXPECT_EQ(do_block(block).integer, 1);
    context_append(root_context, "x", make_integer(2));  // newer entry shadows the cached one
    EXPECT_EQ(do_block(block).integer, 2);
    Context* frame = context_new_child(root_context);
    context_append(frame, "x", make_integer(3));
    EXPECT_EQ(eval_block(block, 0, frame).integer, 3);  // a nearer context wins over the cache
}

TEST_F(EvaluatorTest, OperatorLookAheadUsesCurrentContextNotBinding) {
    // The word after a value is looked up from the current context: a local `+` that is
    // not an operator ends the expression.
    Context* frame = context_new_child(root_context);
    context_append(frame, "+", make_integer(0));
    Value block = read_test_source("1 + 2");
    EXPECT_EQ(show(eval_block(block, 0, frame)), "2");
    EXPECT_EQ(show(do_block(block)), "3");
}

TEST_F(EvaluatorTest, OpTypedDataIsNotCalled) {
    Value op = *context_find(root_context, "add");
    op.type = TypeCode::Op;
    define("o", op);
    EXPECT_EQ(run("o 1 2").type, TypeCode::Integer);  // o yields itself, then 1, then 2
    EXPECT_EQ(run("o").type, TypeCode::Op);
}

TEST_F(EvaluatorTest, NonBlockCodeStandsForItself) {
    EXPECT_EQ(show(do_block(make_string("x"))), "\"x\"");
    EXPECT_EQ(show(do_block(make_integer(3))), "3");
}

TEST_F(EvaluatorTest, BlockRestoresCurrentContext) {
    Context* other = context_new_child(root_context);
    Value block = read_test_source("1");
    eval_block(block, 0, other);
    EXPECT_EQ(current_context, root_context);
}

TEST_F(EvaluatorTest, UndefinedWordRaisesNotDefined) {
    testing::internal::CaptureStderr();
    EXPECT_THROW(run("1 2 nosuch 3"), RaisedError);
    std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(error_state.id, "not-defined");
    EXPECT_STREQ(error_state.arg1, "nosuch");
    EXPECT_EQ(diagnostic, "** not-defined 'nosuch' idx=3 len=4 root?=0 near: 1 2 nosuch 3\n");
}

TEST_F(EvaluatorTest, GetWordUndefinedRaisesWithoutDiagnostic) {
    testing::internal::CaptureStderr();
    EXPECT_THROW(run(":nosuch"), RaisedError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(error_state.id, "not-defined");
}

TEST_F(EvaluatorTest, EvalValueEvaluatesOneValue) {
    define("x", make_integer(4));
    EXPECT_EQ(eval_value(make_word(TypeCode::Word, "x")).integer, 4);
    EXPECT_EQ(eval_value(make_integer(9)).integer, 9);
    EXPECT_EQ(eval_value(read_test_source("(1 + 2)").series->cells()[0]).integer, 3);
}

TEST_F(EvaluatorTest, RunawayRecursionRaisesStackOverflow) {
    const char* sources[] = {
        "f: func [n] [f n + 1] f 1",      // through user-function calls
        "b: [do b] do b",                  // through a native evaluating a block
        "p: [(do p)] do p",                // through parens
        "x: [y: do x] do x",               // through set-words
    };
    for (const char* source : sources) {
        try {
            run(source);
            ADD_FAILURE() << "no error: " << source;
        } catch (const RaisedError&) {
            EXPECT_STREQ(error_state.id, "stack-overflow") << source;
        }
        EXPECT_EQ(current_context, root_context) << source;
        EXPECT_EQ(eval_text("1 + 1"), "2") << source;  // evaluation goes on afterwards
    }
}

TEST_F(EvaluatorTest, DeepNestingOfPrefixCallsRaisesStackOverflow) {
    std::string source;
    for (int i = 0; i < 1000000; ++i) source += "negate ";
    source += "1";
    try {
        run(source.c_str());
        FAIL() << "no error";
    } catch (const RaisedError&) {
        EXPECT_STREQ(error_state.id, "stack-overflow");
    }
}

}  // namespace
