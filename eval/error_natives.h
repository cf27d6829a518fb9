// Natives that trap errors and carry values out of nested evaluation: `try`, `attempt`,
// `catch`, `throw`, and the error! value natives `disarm` and `error`.
#pragma once

#include "core/value.h"

// One active `catch`: where `throw` leaves its value; the records form a chain.
struct CatchRecord {
    Value thrown;
    CatchRecord* previous;
};

// The innermost active catch, or null.
extern CatchRecord* active_catch;

// try block: the block's value, or an error! describing the error it raised.
void native_try(Value& result, Value* args, int count);
// attempt block: the block's value, or none after an error.
void native_attempt(Value& result, Value* args, int count);
// catch block: the block's value, or the value a throw inside it carried out.
void native_catch(Value& result, Value* args, int count);
// throw value: ends the innermost catch with the value; no-catch when there is none.
void native_throw(Value& result, Value* args, int count);
// disarm error: an object with the error's code, type, id, arguments and near block.
void native_disarm(Value& result, Value* args, int count);
// error value: an error! with nothing recorded in it (a user error when disarmed).
void native_error(Value& result, Value* args, int count);

// The object `disarm` makes from an error! record.
Value disarm_error(const ErrorRecord* record);
