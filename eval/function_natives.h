// Natives that make callables (`func`, `does`, `native`, `action`, `op`, `routine`), call
// one with ready arguments (`apply`), and set the pending exit (`return`, `exit`, `break`).
#pragma once

#include "core/value.h"

// func spec body: a user function.
void native_func(Value& result, Value* args, int count);
// does body: a function with an empty spec.
void native_does(Value& result, Value* args, int count);
// native spec, action spec, op spec, routine spec: a native! whose handler is found when a
// set-word first names it.
void native_native(Value& result, Value* args, int count);
void native_action(Value& result, Value* args, int count);
void native_op(Value& result, Value* args, int count);
void native_routine(Value& result, Value* args, int count);
// apply func block /only: calls with the block's elements (unevaluated) as the slots.
void native_apply(Value& result, Value* args, int count);
// return value, exit, break: set the pending exit; their own value is none.
void native_return(Value& result, Value* args, int count);
void native_exit(Value& result, Value* args, int count);
void native_break(Value& result, Value* args, int count);
