// The event loop: `wait` on View, and the loop that runs while windows are open.
#pragma once

#include <cstdint>

#include "core/value.h"

// Runs the loop: below 0 until the windows close (or the running flag is cleared), 0 for
// one pump, above 0 for that many milliseconds.
void view_wait(int64_t ms);
// What `wait value` does with its argument (ports, seconds, times, none, `[]`).
void view_wait_for(const Value& value);
// Milliseconds a wait argument asks for: seconds as a number, or a time; 0 for anything
// else and for zero or negative amounts. Amounts too large to count saturate.
int64_t requested_wait_ms(const Value& value);
