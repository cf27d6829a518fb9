// View's debug trace: lines that show what the window host and the painter do, switched on
// by the environment variable DX_VIEW_DEBUG (present, whatever its value).
#pragma once

#include <cstdint>

// Whether DX_VIEW_DEBUG is set; read from the environment once and then cached.
bool view_debug_on();

// Writes one printf-style trace line to standard output and flushes it, when the trace
// is on.
void view_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same to standard error (the stale-window line).
void view_trace_stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The line of a window's activation, written when the window system carries it out (a
// request queued by `show`, so after the show's own lines): the window, and the
// foreground and active windows once it was raised.
void view_trace_activate(uint64_t window, uint64_t foreground, uint64_t active);
