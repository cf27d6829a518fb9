// The collector is told where the main thread's stack begins instead of finding it itself:
// the base it uses must lie above every frame of the running program and within the stack
// the system gave the thread, or values held only in outer frames would not be seen.
#include <gtest/gtest.h>

#include <gc/gc.h>

#include "core/memory.h"

extern "C" void* __libc_stack_end;

namespace {

TEST(MemoryStackBase, CollectorScansFromTheMainStackBase) {
    int local = 0;
    GC_stack_base used{};
    GC_get_my_stackbottom(&used);
    GC_stack_base system{};
    ASSERT_EQ(GC_get_stack_base(&system), GC_SUCCESS);
    EXPECT_EQ(used.mem_base, __libc_stack_end);
    EXPECT_GT(static_cast<char*>(used.mem_base), reinterpret_cast<char*>(&local));
    EXPECT_LE(static_cast<char*>(used.mem_base), static_cast<char*>(system.mem_base));
}

}  // namespace
