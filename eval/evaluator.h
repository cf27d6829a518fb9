// The evaluator: a direct walk over the cells of a block, one expression at a time.
//
// `eval_step` evaluates exactly one element (a word naming a function goes on to collect
// its arguments), `eval_next` adds the infix look-ahead (operators associate strictly left
// to right), and `eval_block` loops over a block in a context until it ends or an exit is
// pending. A position is an index into the block's series, advanced past what was used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "core/value.h"

// One element at `position` (plus the arguments of a function it calls); unset! at the end.
Value eval_step(const Value& block, int32_t& position);
// eval_step, then any infix operators that follow.
Value eval_next(const Value& block, int32_t& position);
// Evaluates from `start` with `context` current; restores the current context afterwards.
Value eval_block(const Value& block, int32_t start, Context* context);
// Evaluates a block as code from the first element of its series, in the current context.
Value do_block(const Value& block);
// Evaluates one value as if it were the only element of a block.
Value eval_value(const Value& value);
// A new block of the results of each expression from the value's position; other values
// are returned unchanged.
Value reduce_block(const Value& value);

// The pending non-local exit that block evaluation checks before each expression.
enum class PendingExit : uint8_t { None, Break, Return };

struct PendingExitState {
    PendingExit kind;
    Value value;  // the return value
};

extern PendingExitState pending_exit;

// Clears the pending exit and its value.
void clear_pending_exit();

// The series of the block being evaluated and the index of the element eval_step last
// started on; only error listings read it.
struct CurrentBlockRecord {
    const Series* series;
    int32_t index;
};

extern CurrentBlockRecord current_block;

// ---- Word lookup --------------------------------------------------------------------------
// Both walk a context chain and try the word's cached entry index in each context before
// searching it; a hit elsewhere refreshes the cache in the word cell.

// The slot a word refers to: from its binding when bound, else from the current context.
Value* eval_lookup_word(Value& word);
// The slot found from the current context, ignoring the word's binding.
Value* eval_lookup_current(Value& word);

// ---- Paths (eval/path.cpp) ----------------------------------------------------------------

// A path! read: may call a function it reaches, collecting arguments from `block`.
Value eval_path(const Value& path, const Value& block, int32_t& position);
// A set-path!: evaluates the next expression of `block` and stores it through the path.
Value eval_set_path(const Value& path, const Value& block, int32_t& position);
// A get-path!: never calls and never fails on missing data.
Value eval_get_path(const Value& path);

// Foreign struct field access, installed by the foreign-function layer; null until then.
using StructFieldRead = Value (*)(const Value& structure, Symbol* field);
using StructFieldWrite = void (*)(const Value& structure, Symbol* field, const Value& value);
extern StructFieldRead struct_field_read;
extern StructFieldWrite struct_field_write;

// ---- C-stack guard ------------------------------------------------------------------------

// Lowest stack address evaluation may reach before raising stack-overflow. It is measured
// at start-up for the main thread's stack; a host that runs evaluation on a stack of its own
// calls eval_set_stack_budget from near that stack's top.
extern uintptr_t eval_stack_limit;
void eval_set_stack_budget(size_t bytes);
[[noreturn]] void eval_stack_overflow();

// Raises stack-overflow when the C stack is nearly used up (deep recursion in the language).
inline void eval_check_stack() {
    char marker;
    if (reinterpret_cast<uintptr_t>(&marker) < eval_stack_limit) eval_stack_overflow();
}
