// Natives over the text encodings of bytes: enbase, debase and dehex.
//
// Slots of enbase and debase: value, the /base flag, the base; the base slot is read
// whenever it holds an integer, and 64 is used otherwise.
#pragma once

#include "core/value.h"

// enbase value /base base: a new string! encoding a binary from its head or a string from
// its index; any other value gives an empty string.
void native_enbase(Value& result, Value* args, int count);
// debase value /base base: a new binary! decoded from a string from its index; any other
// value gives an empty binary.
void native_debase(Value& result, Value* args, int count);
// dehex value: a new string with %XX escapes decoded; any other value unchanged.
void native_dehex(Value& result, Value* args, int count);
