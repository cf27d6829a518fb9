// Guarded evaluation for the host: scripts, --do code and console lines (run_top_level),
// and the boot and extra modules (run_module). Both report an error on standard error
// instead of ending the process, and leave no pending exit behind.
#pragma once

#include "core/value.h"

// How a top-level run ended.
enum class TopLevelEnd { Completed, Failed, Interrupted };

// do_block under an error handler; none after an error ("** Script error: ...", then where
// it rose, printed) or an interrupt ("** Interrupted" and where). When `end` is given it
// tells how the run ended.
Value run_top_level(const Value& block, TopLevelEnd* end = nullptr);
// do_block under an error handler; false after an error ("** module NAME stopped: ...").
bool run_module(const Value& block, const char* name);
