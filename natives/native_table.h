// The native table: every built-in function as one row of name, spec text and handler.
//
// The row index is the native's index. The spec text is the argument layout in force
// before the boot declarations re-declare the native with a richer one (and again after
// a native is re-registered); handlers read slots by position and check the count, so they
// accept both layouts. Rows whose family is not built yet use native_not_implemented.
#pragma once

#include "eval/callable.h"

struct NativeEntry {
    const char* name;
    const char* spec;
    NativeHandler handler;
};

extern const NativeEntry NATIVE_TABLE[];
extern const int NATIVE_TABLE_SIZE;

// First row whose name equals `name` exactly (case-sensitive), or -1.
int native_index(const char* name);

// Handler of rows whose family is not built yet: raises native-not-implemented with the
// name of the running native.
void native_not_implemented(Value& result, Value* args, int count);
