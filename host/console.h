// The interactive console: prompt, read a line, evaluate it, echo the result.
#pragma once

// Runs until end of input; returns the process exit status (0).
int console_run();
