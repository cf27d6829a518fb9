// The interactive console: prompt, read a line, evaluate it, echo the result.
#pragma once

// Runs until end of input (or quit); returns the process exit status (0). When standard
// input is a terminal the lines are read with line editing (host/console_terminal.cpp);
// otherwise exactly as typed, one buffer-full at a time.
int console_run();

// Loads and evaluates one input and echoes a result other than none or unset molded
// ("== ...").
void console_evaluate(const char* text);

// The console with line editing, history, completion and continuation lines.
int console_run_terminal();
