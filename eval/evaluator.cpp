// The evaluator's core: one step, the infix look-ahead, block evaluation and reduce.
//
// The walk itself (a step, the look-ahead, a block's loop) is inline in eval/walk.h, shared
// with the call machinery. Words resolve through the context chain trying the word's cached
// entry index first, so a word that found its entry once costs one comparison per context on
// the way. Everything rare (the set-word hooks, diagnostics, stack overflow) is out of line
// here.
#include "eval/evaluator.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/scoped_global.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "eval/walk.h"
#include "load/mold.h"
#include "natives/native_table.h"

PendingExitState pending_exit = {PendingExit::None, {}};
CurrentBlockRecord current_block = {};

void clear_pending_exit() {
    pending_exit.kind = PendingExit::None;
    pending_exit.value = make_none();
}

// ---- C-stack guard ------------------------------------------------------------------------

namespace {

// Room left below the limit for natives that recurse on their own (mold, sort, ...).
constexpr uintptr_t STACK_MARGIN = 512 * 1024;
constexpr uintptr_t UNLIMITED_STACK_BUDGET = 64 * 1024 * 1024;

// Measured once from a frame near the top of the main thread's stack.
[[gnu::noinline]] uintptr_t compute_stack_limit() {
    char marker;
    auto base = reinterpret_cast<uintptr_t>(&marker);
    uintptr_t budget = UNLIMITED_STACK_BUDGET;
    rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < budget)
        budget = limit.rlim_cur;
    budget = budget > 2 * STACK_MARGIN ? budget - STACK_MARGIN : budget / 2;
    return base > budget ? base - budget : 0;
}

}  // namespace

uintptr_t eval_stack_limit = compute_stack_limit();

void eval_set_stack_budget(size_t bytes) {
    char marker;
    auto base = reinterpret_cast<uintptr_t>(&marker);
    uintptr_t budget = bytes > 2 * STACK_MARGIN ? bytes - STACK_MARGIN : bytes / 2;
    eval_stack_limit = base > budget ? base - budget : 0;
}

void eval_stack_overflow() {
    if (interrupt_pending) interrupt_raise();  // the guard was moved to stop evaluation
    raise_error("stack-overflow");
}

// ---- Rare cases, out of line --------------------------------------------------------------

namespace {

void print_molded_range(const Series* series, int64_t from, int64_t to) {
    if (from < 0) from = 0;
    for (int64_t i = from; i <= to && i < series->length; ++i) {
        Value text = mold_to_string(series->cells()[i], MoldMode::Mold);
        std::fprintf(stderr, " %s", text.series->text() + text.position);
    }
}

}  // namespace

void eval_word_not_defined(const Value& block, int32_t index, const Symbol* name) {
    std::fflush(stdout);
    const Series* series = block.series;
    bool in_root = context_find(root_context, name) != nullptr;
    std::fprintf(stderr, "** not-defined '%s' idx=%d len=%d root?=%d near:", name->text, index,
                 series->length, in_root ? 1 : 0);
    print_molded_range(series, static_cast<int64_t>(index) - 6, static_cast<int64_t>(index) + 5);
    std::fputc('\n', stderr);
    raise_error("not-defined", name->text);
}

namespace {

const bool set_trace = std::getenv("DX_SETTRACE") != nullptr;

bool set_trace_enabled() { return set_trace; }

[[gnu::noinline]] void trace_set_word(const Value& word) {
    const char* name = word.word.symbol->text;
    if (std::strcmp(name, "facet-words") != 0 && std::strcmp(name, "vid-words") != 0 &&
        std::strcmp(name, "track") != 0)
        return;
    std::fprintf(stderr, "SET %s wc=%p Current=%p Root=%p\n", name,
                 static_cast<void*>(word.binding), static_cast<void*>(current_context),
                 static_cast<void*>(root_context));
}

// A native made by `native`, `action`, `op` or `routine` learns its table row from the
// first word it is assigned to; a nameless function takes the word's name.
[[gnu::noinline]] void name_callable(const Value& word, const Value& value) {
    Callable* record = value.callable;
    if (value.type == TypeCode::Native) {
        record->native_index = native_index(word.word.symbol->text);
        if (record->native_index >= 0) record->handler = NATIVE_TABLE[record->native_index].handler;
        record->name = word.word.symbol;
        callable_classify(record);
    } else if (!record->name) {
        record->name = word.word.symbol;
    }
}

inline void run_set_word_hooks(const Value& word, const Value& value) {
    if (set_trace_enabled()) trace_set_word(word);
    if ((value.type == TypeCode::Native && value.callable->native_index < 0) ||
        (value.type == TypeCode::Function && !value.callable->name))
        name_callable(word, value);
}

// A bound set-word writes to its binding context itself; an unbound one to the first
// context of the current chain that has the name, else to the root context.
inline void store_set_word(Value& word, const Value& value) {
    Context* binding = word.binding;
    if (binding) {
        int32_t slot = word.word.slot;
        if (!context_slot_matches(binding, slot, word.word.symbol)) {
            slot = context_find_index(binding, word.word.symbol);
            if (slot < 0) slot = context_append(binding, word.word.symbol, value);
            word.word.slot = slot;
        }
        binding->values[slot] = value;
        return;
    }
    if (Value* slot = eval_find_in_chain(current_context, word)) {
        *slot = value;
        return;
    }
    word.word.slot = context_append(root_context, word.word.symbol, value);
}

// Keeps a set-word's refreshed entry index in the block when the cell is still there
// (evaluating the value may have moved or changed the block's storage).
[[gnu::noinline]] void remember_set_word_slot(const Value& block, int32_t index,
                                              const Value& word) {
    Series* series = block.series;
    if (index < series->length) {
        Value* stored = series->cells() + index;
        if (stored->type == TypeCode::SetWord && stored->word.symbol == word.word.symbol &&
            stored->binding == word.binding)
            stored->word.slot = word.word.slot;
    }
}

}  // namespace

// ---- The core -----------------------------------------------------------------------------

// Kept out of the step so that its fast path stays small.
Value eval_step_special(Value* cell) {
    switch (cell->type) {
        case TypeCode::GetWord: {
            Value* slot = eval_lookup_word(*cell);
            if (!slot) raise_error("not-defined", cell->word.symbol->text);
            return *slot;
        }
        case TypeCode::LitWord:
            return with_type(*cell, TypeCode::Word);
        case TypeCode::GetPath:
            return eval_get_path(*cell);
        default:
            return *cell;
    }
}

Value eval_step(const Value& block, int32_t& position) { return walk_step(block, position); }

Value eval_call_operator(Callable* op, const Value& left, const Value& right) {
    Value operands[2];
    operands[0] = left;
    operands[1] = right;
    return call_callable(op, operands, 2);
}

Value eval_set_word(const Value& block, int32_t& position, int32_t index) {
    eval_check_stack();
    Value word = block.series->cells()[index];
    int32_t cached_slot = word.word.slot;
    Value value;
    walk_expression(block, position, value);
    // Mostly the entry the word found last time is still where it writes: its binding's,
    // or for an unbound word the current context's (the first of the chain). Callables
    // go the whole way, for the naming hooks.
    Context* first = word.binding ? word.binding : current_context;
    if (!set_trace && !is_callable_kind(value.type) &&
        context_slot_matches(first, cached_slot, word.word.symbol)) {
        first->values[cached_slot] = value;
        return value;
    }
    run_set_word_hooks(word, value);
    store_set_word(word, value);
    if (word.word.slot != cached_slot) remember_set_word_slot(block, index, word);
    return value;
}

Value eval_next(const Value& block, int32_t& position) {
    Value value;
    walk_expression(block, position, value);
    return value;
}

Value eval_paren_argument(const Value& block, int32_t& position) {
    int32_t index = position;
    current_block.series = block.series;
    current_block.index = index;
    position = index + 1;
    // The call collecting this argument has checked the stack. The paren is copied: its
    // code may edit the block it sits in.
    const Value paren = block.series->cells()[index];
    Value value;
    walk_cells(paren, 0, value);
    walk_operators(block, position, value);
    return value;
}

Value eval_operators(const Value& block, int32_t& position, const Value& left, Callable* op) {
    Value value = left;
    walk_operator(block, position, value, op);
    walk_operators(block, position, value);
    return value;
}

Value eval_operators_after(const Value& block, int32_t& position, const Value& value) {
    Value result = value;
    walk_operators(block, position, result);
    return result;
}

Value eval_block(const Value& block, int32_t start, Context* context) {
    Value result;
    // Callers pass blocks; anything else (a native handed a string as code) stands for
    // itself rather than being walked as cells.
    if (!is_block_kind(block.type)) {
        result = block;
        return result;
    }
    eval_check_stack();
    walk_block(block, start, context, result);
    return result;
}

Value eval_value(const Value& value) {
    switch (value.type) {
        case TypeCode::Word:
        case TypeCode::SetWord:
        case TypeCode::GetWord:
        case TypeCode::LitWord:
        case TypeCode::Paren:
        case TypeCode::Path:
        case TypeCode::SetPath:
        case TypeCode::GetPath:
            break;
        default:
            return value;
    }
    Value block = make_block(1);
    series_append_cell(block.series, value);
    int32_t position = 0;
    return eval_next(block, position);
}

Value reduce_block(const Value& value) {
    if (value.type != TypeCode::Block && value.type != TypeCode::Paren) return value;
    Value result = make_block();
    int32_t position = value.position < 0 ? 0 : value.position;
    while (position < value.series->length) {
        Value item = eval_next(value, position);
        series_append_cell(result.series, item);
    }
    return result;
}
