// The error state and the raise point every subsystem reports errors through.
#include "eval/error.h"

#include <cstdio>
#include <cstdlib>

ErrorState error_state = {};
int active_error_handlers = 0;

namespace {
const char* or_empty(const char* text) { return text ? text : ""; }
}  // namespace

void print_script_error() {
    std::fflush(stdout);
    std::fprintf(stderr, "** Script error: %s %s %s\n", or_empty(error_state.id),
                 or_empty(error_state.arg1), or_empty(error_state.arg2));
}

void raise_error(const char* id, const char* arg1, const char* arg2) {
    error_state.id = id;
    error_state.arg1 = arg1;
    error_state.arg2 = arg2;
    if (active_error_handlers > 0) throw RaisedError{};
    print_script_error();
    std::fflush(stdout);
    std::exit(1);
}
