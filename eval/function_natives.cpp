// The callable makers, `apply`, and the natives that set the pending exit.
#include "eval/function_natives.h"

#include <algorithm>

#include "core/series.h"
#include "eval/callable.h"
#include "eval/evaluator.h"
#include "natives/args.h"

namespace {

// The record `native`, `action`, `op` and `routine` all make: a nameless native whose row
// is looked up when a set-word first names it.
void make_unresolved_native(Value& result, Value* args, int count) {
    // A spec that is not a block gives none rather than an error.
    const Value& spec = arg_at(args, count, 0);
    if (spec.type != TypeCode::Block) {
        result = make_none();
        return;
    }
    Callable* record = memory_new<Callable>();
    record->refs = 1;
    record->is_native = true;
    // A negative index is what the set-word hooks test before naming the native and resolving its
    // row.
    record->native_index = -1;
    record->spec = spec;
    record->body = make_none();
    parse_spec(record, spec);
    callable_classify(record);
    result = make_native_value(record);
}

}  // namespace

void native_func(Value& result, Value* args, int count) {
    const Value& spec = arg_at(args, count, 0);
    const Value& body = arg_at(args, count, 1);
    // Both arguments must be blocks; otherwise the result is none.
    if (spec.type != TypeCode::Block || body.type != TypeCode::Block) {
        result = make_none();
        return;
    }
    result = make_function_value(make_function(spec, body));
}

void native_does(Value& result, Value* args, int count) {
    const Value& body = arg_at(args, count, 0);
    if (body.type != TypeCode::Block) {
        result = make_none();
        return;
    }
    // A function with an empty spec, so it takes no arguments.
    result = make_function_value(make_function(make_block(1), body));
}

void native_native(Value& result, Value* args, int count) { make_unresolved_native(result, args, count); }
void native_action(Value& result, Value* args, int count) { make_unresolved_native(result, args, count); }
void native_op(Value& result, Value* args, int count) { make_unresolved_native(result, args, count); }
void native_routine(Value& result, Value* args, int count) { make_unresolved_native(result, args, count); }

// The block's cells are passed as they stand, without evaluation, as the arguments of the call.
// Only the first 64 from the block's position are used, and the count passed is how many were
// copied. For example, [x 1 2] at position 1 passes 1 and 2 with n = 2.
void native_apply(Value& result, Value* args, int count) {
    constexpr int MAX_APPLIED = 64;
    const Value& target = arg_at(args, count, 0);
    const Value& block = arg_at(args, count, 1);
    if ((target.type != TypeCode::Function && target.type != TypeCode::Native) ||
        block.type != TypeCode::Block) {
        result = make_none();
        return;
    }
    Value slots[MAX_APPLIED]{};  // slots past the count read as none
    // A negative position counts from index 0.
    int32_t from = std::max(block.position, 0);
    int n = static_cast<int>(std::clamp<int64_t>(block.series->length - from, 0, MAX_APPLIED));
    std::copy_n(block.series->cells() + from, n, slots);
    result = call_callable(target.callable, slots, n);
}

// Only records the exit and its value; the enclosing block loop, which checks pending_exit before
// each expression, carries it out.
void native_return(Value& result, Value* args, int count) {
    pending_exit.kind = PendingExit::Return;
    pending_exit.value = arg_at(args, count, 0);
    result = make_none();
}

// The same as return, with none as the value.
void native_exit(Value& result, Value*, int) {
    pending_exit.kind = PendingExit::Return;
    pending_exit.value = make_none();
    result = make_none();
}

// Marks a Break for the enclosing loop to act on; the value is none.
void native_break(Value& result, Value*, int) {
    pending_exit.kind = PendingExit::Break;
    pending_exit.value = make_none();
    result = make_none();
}
