// Guarded evaluation for the host: scripts, --do code and console lines (run_top_level),
// and the boot and extra modules (run_module). Both report an error on standard error
// instead of ending the process, and leave no pending exit behind.
#pragma once

#include "core/value.h"

// do_block under an error handler; none after an error ("** Script error: ..." printed).
// When `failed` is given it tells whether the run ended with an error.
Value run_top_level(const Value& block, bool* failed = nullptr);
// do_block under an error handler; false after an error ("** module NAME stopped: ...").
bool run_module(const Value& block, const char* name);
