// The DX_VIEW_DEBUG switch and the trace writers. Each line is flushed at once, so that
// the trace interleaves with the script's own output in the order things happened.
#include "view/view_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

bool view_debug_on() {
    static const bool on = std::getenv("DX_VIEW_DEBUG") != nullptr;
    return on;
}

void view_trace(const char* format, ...) {
    if (!view_debug_on()) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

void view_trace_stderr(const char* format, ...) {
    if (!view_debug_on()) return;
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fflush(stderr);
}

void view_trace_activate(uint64_t window, uint64_t foreground, uint64_t active) {
    view_trace("[activate] hwnd=%p fg=%p act=%p\n", reinterpret_cast<void*>(window),
               reinterpret_cast<void*>(foreground), reinterpret_cast<void*>(active));
}
