// Raising errors.
//
// An error is raised with a short id (`not-defined`, `cannot-open`, ...) and up to two
// argument texts. Raising records them in the global error state and throws `RaisedError`,
// which carries nothing: the owners of handlers (`try`, the top-level and module runners)
// catch it and read the state. With no handler active the message goes to standard error
// and the process ends with status 1. Texts are not copied: pass static texts or texts that
// stay reachable (word spellings, series contents).
#pragma once

struct ErrorState {
    const char* id;
    const char* arg1;
    const char* arg2;
    const char* expected_types;  // set only by raisers of expect-arg
};

extern ErrorState error_state;

// Thrown by raise_error; holds no data.
struct RaisedError {};

// Number of active error handlers; raise_error ends the process when it is zero.
extern int active_error_handlers;

// Marks an error handler active for its lifetime.
class ErrorHandlerScope {
public:
    ErrorHandlerScope() { ++active_error_handlers; }
    ~ErrorHandlerScope() { --active_error_handlers; }
    ErrorHandlerScope(const ErrorHandlerScope&) = delete;
    ErrorHandlerScope& operator=(const ErrorHandlerScope&) = delete;
};

[[noreturn]] void raise_error(const char* id, const char* arg1 = nullptr,
                              const char* arg2 = nullptr);

// Prints "** Script error: id arg1 arg2" from the error state to standard error.
void print_script_error();
