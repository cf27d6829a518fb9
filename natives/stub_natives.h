// Natives whose whole behaviour is a fixed answer: features this host accepts and ignores
// (protection, tracing, port modes, browser settings) and queries with a constant reply.
#pragma once

#include "core/value.h"

// Returns its first argument unchanged (none when called without one).
void native_stub_return_first(Value& result, Value* args, int count);
// Returns none.
void native_stub_return_none(Value& result, Value* args, int count);
// Returns false.
void native_stub_return_false(Value& result, Value* args, int count);
// Returns a new empty block.
void native_stub_return_empty_block(Value& result, Value* args, int count);
