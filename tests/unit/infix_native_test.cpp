// The infix native: start-up's library unsets the word, so scripts cannot reach it; these
// cases call its handler directly in a fresh root context.
#include <gtest/gtest.h>

#include "core/context.h"
#include "eval/callable.h"
#include "eval_test_support.h"
#include "natives/registration.h"

namespace {

using T = TypeCode;

class InfixNativeTest : public EvalTest {
protected:
    // Calls infix with the two slots and answers its result.
    Value infix(const Value& op, const Value& function) {
        Value slots[2] = {op, function};
        Value result = make_integer(99);
        native_infix(result, slots, 2);
        return result;
    }
};

TEST_F(InfixNativeTest, NativeGetsAnInfixCopyUnderTheText) {
    Callable* add = make_native("add", "value1 value2");
    define("add", make_native_value(add));
    EXPECT_EQ(infix(make_string("+++"), make_word(T::Word, "add")).type, T::None);
    Value* bound = context_find(root_context, "+++");
    ASSERT_NE(bound, nullptr);
    ASSERT_EQ(bound->type, T::Native);
    EXPECT_NE(bound->callable, add);
    EXPECT_TRUE(bound->callable->is_infix);
    EXPECT_FALSE(add->is_infix);
    EXPECT_EQ(bound->callable->native_index, add->native_index);
    EXPECT_EQ(eval_text("1 +++ 2"), "3");
}

TEST_F(InfixNativeTest, FunctionIsBoundAsItIsAndOtherPairsBindNothing) {
    Value function = run("func [a b] [a]");
    define("first-of", function);
    infix(make_string("fo"), make_word(T::Word, "first-of"));
    Value* bound = context_find(root_context, "fo");
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->callable, function.callable);
    EXPECT_FALSE(function.callable->is_infix);

    infix(make_string("nothing"), make_word(T::Word, "no-such-word"));
    infix(make_word(T::Word, "w"), make_word(T::Word, "first-of"));
    infix(make_string("num"), make_integer(3));
    for (const char* name : {"nothing", "w", "num"}) {
        EXPECT_EQ(context_find(root_context, name), nullptr) << name;
    }
}

}  // namespace
