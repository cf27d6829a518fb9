// Conversions between datatypes: `to`, `make`, `construct` and the `to-*` natives.
//
// `to` converts a value's content to the target type; `make` builds a new value whose spec
// is usually a size, a block or a prototype. Both dispatch on the target's type code. The
// conversion routines are also what other natives call when they need a value of one type.
#pragma once

#include "core/context.h"
#include "core/value.h"

// ---- Conversions other code calls ---------------------------------------------------------

// `to` with a target type code (0 to 40; any other code returns the spec unchanged).
Value convert_to(TypeCode target, const Value& spec);
// A new object under the current context: the prototype's fields (copied, or none when
// `prototype` is null), `self`, then the spec block's set-words evaluated in it.
Value object_create(Context* prototype, const Value& spec);

// ---- Hooks installed by layers built later ------------------------------------------------

// Makes a routine! or struct! from make's slots; null until the foreign-function layer
// installs it (make then raises native-not-implemented).
using ForeignMakeHandler = Value (*)(Value* args, int count);
extern ForeignMakeHandler foreign_make_routine;
extern ForeignMakeHandler foreign_make_struct;

// ---- Natives ------------------------------------------------------------------------------

// to type spec: the spec converted to the datatype; a non-datatype target returns the spec.
void native_to(Value& result, Value* args, int count);
// make type spec ...: a new value of the datatype, or like the example value.
void native_make(Value& result, Value* args, int count);
// construct block /with: an object from the block, as make object!.
void native_construct(Value& result, Value* args, int count);

// The conversions with a routine of their own.
void native_to_integer(Value& result, Value* args, int count);
void native_to_decimal(Value& result, Value* args, int count);
void native_to_char(Value& result, Value* args, int count);
void native_to_pair(Value& result, Value* args, int count);
void native_to_tuple(Value& result, Value* args, int count);
void native_to_string(Value& result, Value* args, int count);
void native_to_binary(Value& result, Value* args, int count);
void native_to_block(Value& result, Value* args, int count);
void native_to_file(Value& result, Value* args, int count);
void native_to_word(Value& result, Value* args, int count);
void native_to_set_word(Value& result, Value* args, int count);
void native_to_get_word(Value& result, Value* args, int count);
void native_to_lit_word(Value& result, Value* args, int count);
void native_to_refinement(Value& result, Value* args, int count);
void native_to_logic(Value& result, Value* args, int count);

// The conversions that are `to` with a fixed target.
void native_to_bitset(Value& result, Value* args, int count);
void native_to_paren(Value& result, Value* args, int count);
void native_to_object(Value& result, Value* args, int count);
void native_to_issue(Value& result, Value* args, int count);
void native_to_tag(Value& result, Value* args, int count);
void native_to_url(Value& result, Value* args, int count);
void native_to_email(Value& result, Value* args, int count);
void native_to_money(Value& result, Value* args, int count);
void native_to_time(Value& result, Value* args, int count);
void native_to_date(Value& result, Value* args, int count);
void native_to_datatype(Value& result, Value* args, int count);
void native_to_path(Value& result, Value* args, int count);
void native_to_set_path(Value& result, Value* args, int count);
void native_to_get_path(Value& result, Value* args, int count);
void native_to_lit_path(Value& result, Value* args, int count);
// to-hash, to-list, to-map, to-typeset: their datatypes are block! under other names.
void native_to_hash(Value& result, Value* args, int count);
