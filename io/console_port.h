// The console port: system/ports/input, an object marked with `__console`, which `read`
// turns into one line of standard input (the stream the console prompt reads too).
#pragma once

#include "core/value.h"

// True for an object marked as the console port.
bool console_port_is(const Value& value);
// One line of standard input without its line break (LF or CR LF); none at end of input.
Value console_port_read_line();
