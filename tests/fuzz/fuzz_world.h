// The world the evaluating fuzz entry points share: the interpreter built as at start-up,
// with the natives that touch files, the environment or the process made inert, a loop
// limit and a stack budget, so that a fuzz input can only compute, never act or hang.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "core/context.h"
#include "core/memory.h"
#include "core/series.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "host/startup.h"

namespace fuzz_world {

// Root words re-pointed to a native of the same arity that does nothing and returns none.
struct InertWord {
    const char* name;
    const char* stand_in;
};
constexpr InertWord INERT_WORDS[] = {
    {"quit", "comment"},   {"halt", "stats"},         {"exit", "stats"},
    {"read", "comment"},   {"write", "create-link"},  {"delete", "comment"},
    {"rename", "create-link"}, {"make-dir", "comment"}, {"set-env", "create-link"},
    {"launch", "comment"},     {"run", "comment"},
    {"save", "create-link"}, {"open", "comment"},     {"call", "comment"},
};

// Builds the world once; call from LLVMFuzzerInitialize.
inline void fuzz_world_build() {
    setenv("DX_LOOP_LIMIT", "200", 1);
    unsetenv("DX_EXTRA_MODULE");
    // Printed results only slow the fuzzer down, and nothing may wait for input.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
    memory_init();
    startup_build_world();
    for (const InertWord& word : INERT_WORDS) {
        Value* stand_in = context_find(root_context, word.stand_in);
        if (!stand_in) std::abort();
        context_set(root_context, word.name, *stand_in);
    }
    eval_set_stack_budget(2 * 1024 * 1024);
}

// Evaluates a block under an error handler, as the top level does; a raised error is an
// ordinary outcome, anything else escaping (a stray throw) reaches the fuzzer as a crash.
inline void fuzz_world_run(const Value& block) {
    Context* saved = current_context;
    try {
        ErrorHandlerScope scope;
        do_block(block);
    } catch (const RaisedError&) {
    }
    current_context = saved;
    clear_pending_exit();
}

}  // namespace fuzz_world
