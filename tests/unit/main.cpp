// Unit-test entry point: the collector must be started before any record is made.
#include <gtest/gtest.h>

#include "core/context.h"
#include "core/memory.h"

int main(int argc, char** argv) {
    memory_init();
    root_context = context_new();
    current_context = root_context;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
