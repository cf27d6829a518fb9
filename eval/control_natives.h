// The control natives: conditionals, loops and block builders.
//
// Each evaluates its block arguments through the evaluator and returns one value. Loops
// check the pending exit after every pass (a break ends the loop and is cleared, a return
// ends it and stays pending for the enclosing call) and obey the loop limit taken from the
// environment variable DX_LOOP_LIMIT.
#pragma once

#include <cstdint>

#include "core/value.h"
#include "eval/evaluator.h"
#include "natives/args.h"

// The most passes any one loop makes: 0 for no limit, negative for none at all. Read from
// DX_LOOP_LIMIT once, on first use.
int64_t loop_limit();

// A body or branch: a block or paren is evaluated; any other value is its own result, as
// `do` answers for it.
inline Value run_body(const Value& body) {
    return body.type == TypeCode::Block || body.type == TypeCode::Paren ? do_block(body) : body;
}

// Conditionals.
void native_if(Value& result, Value* args, int count);
void native_either(Value& result, Value* args, int count);
void native_unless(Value& result, Value* args, int count);

// The branch if, either and unless run for their arguments (`handler` is one of them), or
// null when none runs; the call machinery runs it for those natives directly.
inline const Value* conditional_branch(NativeHandler handler, const Value* args, int count) {
    bool truth = is_truthy(arg_at(args, count, 0));
    if (handler == native_either) return &arg_at(args, count, truth ? 1 : 2);
    if (truth == (handler == native_if)) return &arg_at(args, count, 1);
    return nullptr;
}

// if, either and unless in one: the result of the branch their arguments choose, or none.
inline Value run_conditional(NativeHandler handler, const Value* args, int count) {
    const Value* branch = conditional_branch(handler, args, count);
    return branch ? run_body(*branch) : make_none();
}

// True for the handlers conditional_branch serves.
inline bool is_conditional(NativeHandler handler) {
    return handler == native_either || handler == native_if || handler == native_unless;
}

void native_any(Value& result, Value* args, int count);
void native_all(Value& result, Value* args, int count);
void native_case(Value& result, Value* args, int count);
void native_switch(Value& result, Value* args, int count);

// Loops.
void native_while(Value& result, Value* args, int count);
void native_until(Value& result, Value* args, int count);
void native_forever(Value& result, Value* args, int count);
void native_loop(Value& result, Value* args, int count);
void native_repeat(Value& result, Value* args, int count);
void native_for(Value& result, Value* args, int count);
void native_foreach(Value& result, Value* args, int count);
void native_forall(Value& result, Value* args, int count);
void native_forskip(Value& result, Value* args, int count);
void native_remove_each(Value& result, Value* args, int count);

// Block builders.
void native_reduce(Value& result, Value* args, int count);
void native_compose(Value& result, Value* args, int count);
void native_collect(Value& result, Value* args, int count);
void native_keep(Value& result, Value* args, int count);

// Evaluation and ending the process.
void native_do(Value& result, Value* args, int count);
void native_quit(Value& result, Value* args, int count);
void native_halt(Value& result, Value* args, int count);
