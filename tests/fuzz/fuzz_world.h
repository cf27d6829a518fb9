// The world the evaluating fuzz entry points share: the interpreter built as at start-up,
// with the natives that touch files, the network, other programs, the environment or the
// process made inert, a loop limit, a processor-time, memory and stack budget, so that a
// fuzz input can only compute, never act or hang. (scripts/fuzz also runs the targets without a network.)
#pragma once

#include <sys/time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/memory.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "host/startup.h"
#include "heap_return.h"
#include "natives/convert.h"
#include "natives/native_table.h"
#include "world_snapshot.h"

namespace fuzz_world {

// Root words whose natives (or library functions) reach outside the process: files,
// network, launching programs, the environment, waiting for a person, and ending the
// process. Each is re-pointed to an inert native with the same spec, so that arguments are
// taken exactly as the real one takes them, and the call does nothing and returns none.
constexpr const char* INERT_WORDS[] = {
    "quit", "halt", "exit", "read", "write", "delete", "rename", "make-dir", "change-dir",
    "save", "open", "close", "update", "read-io", "write-io", "create-link", "set-modes",
    "set-env", "access-os", "launch", "run", "call", "browse", "do-browser",
    "set-browser-path", "wait", "view", "unview", "do-events", "alert", "request-file",
    "local-request-file", "send", "secure",
};

inline void inert_handler(Value& result, Value*, int) { result = make_none(); }

// An inert native taking the arguments of `original`, a native or a function.
inline Value inert_stand_in(const Value& original) {
    Callable* record = memory_new<Callable>();
    *record = *original.callable;
    record->is_native = true;
    record->is_routine = false;
    record->frame = nullptr;
    record->body = make_none();
    // Any ordinary row, so that the call reaches the handler set here.
    record->native_index = native_index("comment");
    record->handler = inert_handler;
    // The copy keeps the original's call kind until classified again: a user function's
    // (the View library's `view`, `alert`, ...) would send calls through its frame, which
    // the stand-in has not.
    callable_classify(record);
    Value stand_in = make_of_type(TypeCode::Native);
    stand_in.callable = record;
    return stand_in;
}

// The evaluation budget: one second of processor time per run. Loops are capped one by one
// (the loop limit), but nested loops multiply; when the budget is spent, a timer signal
// sets a pending return every tenth of a millisecond, which every block, loop and call
// honours by stopping, so the whole evaluation unwinds within moments. Natives that work
// without evaluating (a sort, a copy) finish on their own.
inline void end_evaluation(int) { pending_exit.kind = PendingExit::Return; }

// The memory budget: a run that grows the collector's heap past this is ended the same way,
// the timer starting at once. Without it, a run that keeps what it makes (a block that
// doubles in a loop) could fill gigabytes in its second. The collector reports growth only when it reserves more, so
// the heap stays within the budget and one reservation step beyond it.
constexpr size_t HEAP_BUDGET = 256u << 20;
inline volatile sig_atomic_t run_in_progress = 0;

inline void heap_resized(GC_word size) {
    if (!run_in_progress || size <= HEAP_BUDGET) return;
    itimerval timer{};
    timer.it_value.tv_usec = 100;
    timer.it_interval.tv_usec = 100;
    setitimer(ITIMER_PROF, &timer, nullptr);
}

inline void arm_budget(bool on) {
    itimerval timer{};
    if (on) {
        timer.it_value.tv_sec = 1;
        timer.it_interval.tv_usec = 100;
    }
    run_in_progress = 0;
    setitimer(ITIMER_PROF, &timer, nullptr);
    run_in_progress = on;
}

// The root words' values as built, put back after every run, so that one input's
// redefinitions (`print: none`) do not carry over into the next and every finding replays
// on its own. Words added by a run stay, set to none so that what they held can be
// collected. The copy lives in collected memory (reached from this static pointer), so
// the values it alone still holds stay alive.
struct RootSnapshot {
    Value* values = nullptr;
    int32_t count = 0;
};
inline RootSnapshot root_snapshot;
// Everything else the root words reach, restored as well (see world_snapshot.h).
inline WorldSnapshot world_snapshot;

// The free heap is handed back after a run that grew it by more than this.
constexpr size_t HEAP_RETURN_MARGIN = 32u << 20;
inline HeapReturn heap_return;

// Builds the world once; call from LLVMFuzzerInitialize.
inline void fuzz_world_build() {
    setenv("DX_LOOP_LIMIT", "200", 1);
    unsetenv("DX_EXTRA_MODULE");
    // Printed results only slow the fuzzer down, and nothing may wait for input.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
    // A sound port made by a script plays into nothing.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    memory_init();
    startup_build_world();
    if (native_index("comment") < 0) std::abort();
    // A routine could call any function of any library a script loads (system, unlink):
    // make routine! raises not-implemented instead.
    foreign_make_routine = nullptr;
    // Every root word holding one of these callables, also under another name (a library
    // alias made at start-up), gets the stand-in.
    for (const char* word : INERT_WORDS) {
        Value* bound = context_find(root_context, word);
        if (!bound || (bound->type != TypeCode::Native && bound->type != TypeCode::Function))
            continue;
        const Callable* original = bound->callable;
        Value stand_in = inert_stand_in(*bound);
        for (int32_t i = 0; i < root_context->count; ++i) {
            Value& entry = root_context->values[i];
            if (is_callable_kind(entry.type) && entry.callable == original) entry = stand_in;
        }
    }
    eval_set_stack_budget(2 * 1024 * 1024);
    heap_return_start(heap_return, HEAP_RETURN_MARGIN);
    root_snapshot.count = root_context->count;
    root_snapshot.values =
        static_cast<Value*>(memory_alloc(sizeof(Value) * static_cast<size_t>(root_snapshot.count)));
    std::memcpy(root_snapshot.values, root_context->values,
                sizeof(Value) * static_cast<size_t>(root_snapshot.count));
    world_snapshot_take(world_snapshot);
    GC_set_on_heap_resize(heap_resized);
    struct sigaction action {};
    action.sa_handler = end_evaluation;
    action.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
}

// Evaluates a block under an error handler, as the top level does; a raised error is an
// ordinary outcome, anything else escaping (a stray throw) reaches the fuzzer as a crash.
inline void fuzz_world_run(const Value& block) {
    Context* saved = current_context;
    arm_budget(true);
    try {
        ErrorHandlerScope scope;
        do_block(block);
    } catch (const RaisedError&) {
    }
    arm_budget(false);
    current_context = saved;
    clear_pending_exit();
    world_snapshot_restore(world_snapshot);
    std::memcpy(root_context->values, root_snapshot.values,
                sizeof(Value) * static_cast<size_t>(root_snapshot.count));
    for (int32_t i = root_snapshot.count; i < root_context->count; ++i)
        root_context->values[i] = make_none();
    // The evaluator's record of the last block stepped and the last error's texts would
    // otherwise hold what the run made until the next run replaces them.
    current_block = {};
    error_state = {};
    cell_stack_clear_spare();
    heap_return_after_run(heap_return);
}

}  // namespace fuzz_world
