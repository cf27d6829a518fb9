// The word natives: reading, setting and unsetting words, binding blocks to contexts, and
// the two natives that evaluate a block in a new context (`use`, `with`).
#pragma once

#include "core/context.h"
#include "core/value.h"

// A new context under the current one holding the prototype's fields in order: strings,
// binaries, blocks and parens copied deeply, functions cloned for the new context, other
// values shared. Objects made from a prototype (`with`, `make`) start from it.
Context* context_copy_prototype(Context* prototype);

// get word /any: the word's value, or none when no context in its chain has it.
void native_get(Value& result, Value* args, int count);
// set word value /any: assigns as `set` does; a block of words takes a block of values.
void native_set(Value& result, Value* args, int count);
// unset word: the word's slot becomes unset!; nothing is removed.
void native_unset(Value& result, Value* args, int count);
// value? 'word: true when the word resolves to something other than unset!.
void native_has_value(Value& result, Value* args, int count);
// bound? word: always true.
void native_is_bound(Value& result, Value* args, int count);
// unbind words: returns its argument unchanged.
void native_unbind(Value& result, Value* args, int count);
// in object word: the word bound to the object's context.
void native_in(Value& result, Value* args, int count);
// bind words context: binds a block, or every block reachable from an object's fields.
void native_bind(Value& result, Value* args, int count);
// use vars body: evaluates the body in a new child context holding the variables.
void native_use(Value& result, Value* args, int count);
// with prototype spec: a new object from a prototype's copied fields and a spec block.
void native_with(Value& result, Value* args, int count);
