// The evaluator's inner walk: one element, the infix look-ahead and a block's loop, inline.
//
// evaluator.cpp builds eval_step, eval_next and eval_block from these; the call machinery
// runs a function's body and a conditional's branch with walk_block directly, so that the
// commonest block evaluations cost no call of their own. Only eval/ includes this header.
#pragma once

#include <cstdint>

#include "core/scoped_global.h"
#include "core/series.h"
#include "core/value.h"
#include "eval/callable.h"
#include "eval/evaluator.h"
#include "natives/arithmetic.h"

// Out of line in evaluator.cpp: the rare or heavy cases of a step.
// A set-word at `index`: evaluates the next expression, runs the hooks and stores.
[[gnu::noinline]] Value eval_set_word(const Value& block, int32_t& position, int32_t index);
// get-word!, lit-word! and get-path!: the element kinds that do something when evaluated
// and need neither the block nor a call.
[[gnu::noinline]] Value eval_step_special(Value* cell);
// Calls an infix operator's native with both operands.
[[gnu::noinline]] Value eval_call_operator(Callable* op, const Value& left, const Value& right);
// Prints the not-defined diagnostic and raises the error; `index` is the 1-based index of
// the word (the position after it).
[[noreturn, gnu::noinline]] void eval_word_not_defined(const Value& block, int32_t index,
                                                         const Symbol* name);

static_assert(TYPE_CODE_COUNT <= 64, "type codes fit the kind masks");

// One element (a word naming a function goes on to collect its arguments); unset! at the
// end of the block.
[[gnu::always_inline]] inline Value walk_step(const Value& block, int32_t& position) {
    Series* series = block.series;
    int32_t index = position;
    if (index >= series->length) return make_unset();
    current_block.series = series;
    current_block.index = index;
    position = index + 1;
    Value* cell = series->cells() + index;
    if (cell->type == TypeCode::Word) {
        Value* slot = eval_lookup_word(*cell);
        if (!slot) eval_word_not_defined(block, position, cell->word.symbol);
        if (is_callable_kind(slot->type)) return collect_and_call(slot->callable, block, position);
        return *slot;
    }
    if (evaluates_to_other(cell->type)) {
        if (cell->type == TypeCode::SetWord) return eval_set_word(block, position, index);
        if (cell->type == TypeCode::Paren) return eval_block(*cell, 0, current_context);
        // The path evaluators read the path cell before evaluating anything that could
        // move the block's storage.
        if (cell->type == TypeCode::Path) return eval_path(*cell, block, position);
        if (cell->type == TypeCode::SetPath) return eval_set_path(*cell, block, position);
        return eval_step_special(cell);
    }
    return *cell;
}

// The common operators on two integers, worked out without a call: the same wrapping
// arithmetic and comparisons as their natives. False when the general path must answer
// (another operator, other datatypes, a remainder by zero that raises).
inline bool walk_integer_operator(const Callable* op, const Value& left, const Value& right,
                                  Value& result) {
    if (left.type != TypeCode::Integer || right.type != TypeCode::Integer) return false;
    switch (op->integer_operator) {
        case IntegerOperator::Add:
            result = arithmetic_op(ArithmeticOp::Add, left, right);
            return true;
        case IntegerOperator::Subtract:
            result = arithmetic_op(ArithmeticOp::Subtract, left, right);
            return true;
        case IntegerOperator::Multiply:
            result = arithmetic_op(ArithmeticOp::Multiply, left, right);
            return true;
        case IntegerOperator::Remainder:
            if (right.integer == 0) return false;
            result = arithmetic_op(ArithmeticOp::Remainder, left, right);
            return true;
        case IntegerOperator::Lesser:
            result = make_logic(left.integer < right.integer);
            return true;
        case IntegerOperator::Greater:
            result = make_logic(left.integer > right.integer);
            return true;
        case IntegerOperator::Equal:
            result = make_logic(left.integer == right.integer);
            return true;
        case IntegerOperator::NotEqual:
            result = make_logic(left.integer != right.integer);
            return true;
        case IntegerOperator::LesserOrEqual:
            result = make_logic(left.integer <= right.integer);
            return true;
        case IntegerOperator::GreaterOrEqual:
            result = make_logic(left.integer >= right.integer);
            return true;
        case IntegerOperator::None:
            break;
    }
    return false;
}

// Applies the infix operator `op` (the word at `position`) to `value` and its right
// operand, one element evaluated without look-ahead, so that operators associate strictly
// left to right.
[[gnu::always_inline]] inline void walk_operator(const Value& block, int32_t& position,
                                                 Value& value, Callable* op) {
    ++position;
    // A right operand that stands for itself is read in place. (A word operand goes through
    // the step: reading a number word's value here took fewer instructions but made
    // recursive code through operators slower in time, and calling a function from here
    // gave every nested call a larger frame.)
    Series* series = block.series;
    if (position < series->length) {
        const Value& cell = series->cells()[position];
        if (!evaluates_to_other(cell.type) && walk_integer_operator(op, value, cell, value)) {
            ++position;
            return;
        }
    }
    Value right = walk_step(block, position);
    if (!walk_integer_operator(op, value, right, value))
        value = eval_call_operator(op, value, right);
}

// The infix look-ahead: applies each operator that follows.
[[gnu::always_inline]] inline void walk_operators(const Value& block, int32_t& position,
                                                  Value& value) {
    for (;;) {
        Series* series = block.series;
        if (position >= series->length) return;
        Value* next = series->cells() + position;
        if (next->type != TypeCode::Word) return;
        Callable* op = eval_operator_named(*next);
        if (!op) return;
        walk_operator(block, position, value, op);
    }
}

// One expression (an element and the operators that follow) into `value`.
[[gnu::always_inline]] inline void walk_expression(const Value& block, int32_t& position,
                                                   Value& value) {
    value = walk_step(block, position);
    walk_operators(block, position, value);
}

// A block's expressions from `start` in the current context, into `result` (unset! when
// none runs); the caller has checked that `block` is a block and the stack. Branches, loop
// bodies and parens run here: they keep the context they were reached in.
[[gnu::always_inline]] inline void walk_cells(const Value& block, int32_t start,
                                              Value& result) {
    int32_t position = start;
    if (position >= block.series->length || pending_exit.kind != PendingExit::None) {
        result = make_unset();
        return;
    }
    do
        walk_expression(block, position, result);
    while (position < block.series->length && pending_exit.kind == PendingExit::None);
}

// walk_cells with `context` current for the walk.
[[gnu::always_inline]] inline void walk_block(const Value& block, int32_t start,
                                              Context* context, Value& result) {
    ScopedGlobal<Context*> scope(current_context, context);
    walk_cells(block, start, result);
}

// A body or branch run where it stands (a loop's pass, a conditional's branch): a block or
// paren is walked in the current context, any other value is its own result. The caller
// has checked the stack.
[[gnu::always_inline]] inline void walk_body(const Value& body, Value& result) {
    if (body.type == TypeCode::Block || body.type == TypeCode::Paren)
        walk_cells(body, 0, result);
    else
        result = body;
}

// eval_next for a function's argument: a value that stands for itself and a word whose
// value is not a function are taken without the general step, and the look-ahead runs
// only when a word follows; an integer operator whose right operand stands for itself
// (`n - 1`) is worked out in place, and the look-ahead goes on after it only when a word
// follows. The result is the same.
[[gnu::always_inline]] inline Value eval_argument(const Value& block, int32_t& position) {
    Series* series = block.series;
    int32_t index = position;
    if (index >= series->length) return eval_next(block, position);
    Value* cell = series->cells() + index;
    const Value* value = cell;
    if (evaluates_to_other(cell->type)) {
        if (cell->type == TypeCode::Paren) return eval_paren_argument(block, position);
        if (cell->type != TypeCode::Word) return eval_next(block, position);
        value = eval_lookup_word(*cell);
        if (!value || is_callable_kind(value->type)) return eval_next(block, position);
    }
    current_block.series = series;
    current_block.index = index;
    position = index + 1;
    if (index + 1 < series->length && cell[1].type == TypeCode::Word) {
        if (Callable* op = eval_operator_named(cell[1])) {
            Value result;
            if (index + 2 < series->length && !evaluates_to_other(cell[2].type) &&
                walk_integer_operator(op, *value, cell[2], result)) {
                position = index + 3;
                if (position < series->length && cell[3].type == TypeCode::Word)
                    return eval_operators_after(block, position, result);
                return result;
            }
            return eval_operators(block, position, *value, op);
        }
    }
    return *value;
}
