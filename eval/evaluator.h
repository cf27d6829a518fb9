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
#include "core/series.h"
#include "core/value.h"
#include "eval/callable.h"

// One element at `position` (plus the arguments of a function it calls); unset! at the end.
Value eval_step(const Value& block, int32_t& position);
// eval_step, then any infix operators that follow.
Value eval_next(const Value& block, int32_t& position);
// Evaluates from `start` with `context` current; restores the current context afterwards.
Value eval_block(const Value& block, int32_t start, Context* context);
// Evaluates a block as code from the first element of its series, in the current context.
inline Value do_block(const Value& block) { return eval_block(block, 0, current_context); }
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
// These walk a context chain and try the word's cached entry index in each context before
// searching it; a hit elsewhere refreshes the cache in the word cell.

// The slot of a word's name in `context` or its parents, trying the cached entry first.
// With `bits_first` each context's name bits are asked before the cached entry: the infix
// look-ahead mostly passes function frames that lack the operator's name.
inline Value* eval_find_in_chain(Context* context, Value& word, bool bits_first = false) {
    const Symbol* name = word.word.symbol;
    for (; context; context = context->parent) {
        if (bits_first && !context_may_have(context, name)) continue;
        int32_t slot = word.word.slot;
        if (context_slot_matches(context, slot, name)) return &context->values[slot];
        if (!bits_first && !context_may_have(context, name)) continue;
        slot = context_find_index(context, name);
        if (slot >= 0) {
            word.word.slot = slot;
            return &context->values[slot];
        }
    }
    return nullptr;
}

// The infix operator a word names from the current context, or null.
inline Callable* eval_operator_named(Value& word) {
    const Value* slot = eval_find_in_chain(current_context, word, true);
    return slot && slot->type == TypeCode::Native && slot->callable->is_infix ? slot->callable
                                                                               : nullptr;
}

// The slot a word refers to: from its binding when bound, else from the current context.
inline Value* eval_lookup_word(Value& word) {
    return eval_find_in_chain(word.binding ? word.binding : current_context, word);
}

// True for the kinds that evaluate to something other than themselves: the word kinds but
// refinement!, paren! and the paths but lit-path!.
inline bool evaluates_to_other(TypeCode type) {
    constexpr uint64_t kinds =
        uint64_t{1} << static_cast<unsigned>(TypeCode::Word) |
        uint64_t{1} << static_cast<unsigned>(TypeCode::SetWord) |
        uint64_t{1} << static_cast<unsigned>(TypeCode::GetWord) |
        uint64_t{1} << static_cast<unsigned>(TypeCode::LitWord) |
        uint64_t{1} << static_cast<unsigned>(TypeCode::Paren) |
        uint64_t{1} << static_cast<unsigned>(TypeCode::Path) |
        uint64_t{1} << static_cast<unsigned>(TypeCode::SetPath) |
        uint64_t{1} << static_cast<unsigned>(TypeCode::GetPath);
    return ((kinds >> (static_cast<unsigned>(type) & 63)) & 1) != 0;
}

// Continues an expression whose first value is `left` with the infix operator `op`, the
// word at `position`, and any operators after it.
Value eval_operators(const Value& block, int32_t& position, const Value& left, Callable* op);

// The look-ahead after `value`, which ends before `position`: any operators that follow.
Value eval_operators_after(const Value& block, int32_t& position, const Value& value);

// eval_next for an argument that is a paren: its block, then any operators that follow.
Value eval_paren_argument(const Value& block, int32_t& position);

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
