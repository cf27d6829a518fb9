// routine!: one function of a loaded library, with its declared argument kinds and return
// kind, called through libffi in the host's C calling convention.
//
// Each argument Value is converted by its declared kind: integer, logic and char to C
// integers, decimal to a double, string kinds to the address of their NUL-terminated text,
// a struct! to the address of its bytes. The result comes back by the return kind; a
// returned struct is copied into the routine's one result struct, which every call reuses.
#pragma once

#include "core/value.h"
#include "eval/callable.h"

// make routine! spec library name: raises invalid-arg "library!" or "routine!" for the
// wrong kind of library or spec, cannot-open with the name when the entry is not there.
Value routine_make(const Value& spec, const Value& library, const Value& name);

// Calls the routine with `count` argument Values (missing ones count as none). Raises
// invalid-arg "library!" when its library has been freed.
Value routine_call(Callable* record, Value* args, int count);
