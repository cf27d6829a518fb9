// The fuzz world's inert stand-ins: a word re-pointed to one takes the arguments of what it
// replaced and does nothing, whether that was a native or a library function.
#include <gtest/gtest.h>

#include "eval_test_support.h"
#include "tests/fuzz/fuzz_world.h"

namespace {

class FuzzStandInTest : public EvalTest {};

TEST_F(FuzzStandInTest, TakesTheArgumentsOfWhatItReplacesAndDoesNothing) {
    run("kept: none act: func [a b] [kept: a + b]");
    struct Case {
        const char* word;
        const char* call;
    };
    // A function (its call once took the function path into the frame a stand-in lacks)
    // and a native.
    for (const Case& c : {Case{"act", "act 1 2"}, Case{"negate", "negate 5"}}) {
        SCOPED_TRACE(c.word);
        Value* bound = context_find(root_context, c.word);
        ASSERT_NE(bound, nullptr);
        *bound = fuzz_world::inert_stand_in(*bound);
        EXPECT_EQ(eval_text((std::string("reduce [") + c.call + " 7]").c_str()), "[none 7]");
    }
    EXPECT_EQ(eval_text("kept"), "none");
}

}  // namespace
