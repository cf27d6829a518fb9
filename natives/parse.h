// The parse dialect: matching strings, binaries and blocks against rule blocks, and the
// split mode of `parse/all` with a delimiter.
#pragma once

#include "core/value.h"

// Deepest nesting of rule blocks and rule items one parse may reach (nested parses made by
// paren actions count too); deeper rules raise stack-overflow with "parse".
constexpr int PARSE_DEPTH_LIMIT = 4000;

// parse input rules /all /case (slots: input, rules, all, case).
void native_parse(Value& result, Value* args, int count);
