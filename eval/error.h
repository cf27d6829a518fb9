// Raising errors.
//
// An error is raised with a short id (`not-defined`, `cannot-open`, ...) and up to two
// argument texts. Raising records them in the global error state and throws `RaisedError`,
// which carries nothing: the owners of handlers (`try`, the top-level and module runners)
// catch it and read the state. With no handler active the message goes to standard error
// and the process ends with status 1. Texts are not copied: pass static texts or texts that
// stay reachable (word spellings, series contents).
#pragma once

#include <cstdint>

struct Callable;
struct Series;
struct Symbol;
struct Value;

struct ErrorState {
    const char* id;
    const char* arg1;
    const char* arg2;
    const char* expected_types;  // set only by raisers of expect-arg
};

extern ErrorState error_state;

// What an error! value points at: the raised error as `try` classified it.
struct ErrorRecord {
    int32_t code;          // 300, 400, 500, 800, ...
    const char* category;  // "script", "math", "access", "user", or null
    const char* id;        // the id inside the error! (e.g. "no-value"), or null
    const char* args[3];   // argument texts, or null
    uint8_t arg_kinds[3];  // 0 none, 1 lit-word, 2 string, 3 block of datatypes, 4 word
    Series* near;          // the block `try` was evaluating, or null
};

// Thrown by raise_error; holds no data.
struct RaisedError {};

// Thrown by `throw` to the innermost `catch`; the value waits in that catch's record.
struct ThrownValue {};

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

// ---- Where an error rose, for the top-level report ------------------------------------------
// raise_error notes the element being evaluated; each user-function call the error then
// unwinds through adds its name and call site, innermost first. Nothing is recorded while
// no error travels, so calls cost nothing for it.

// The most calls the trace keeps; deeper ones are only counted.
constexpr int ERROR_TRACE_CALLS = 10;

struct ErrorTraceCall {
    const Symbol* name;   // null for a function never assigned to a word
    const Series* site;   // the block holding the call, or null when a native made it
    int32_t site_index;   // the element of the call in `site`
};

struct ErrorTrace {
    const Series* series;  // the block being evaluated when the error rose, or null
    int32_t index;         // the element being evaluated
    int32_t depth;         // the calls unwound so far, also those past the kept ones
    ErrorTraceCall calls[ERROR_TRACE_CALLS];
};

extern ErrorTrace error_trace;

// A raised error leaves the call of `record`: adds it to the trace, its call site unknown.
[[gnu::cold, gnu::noinline]] void error_trace_note_call(const Callable* record);
// The call just added was made from `block`, whose element before `position` belongs to it.
[[gnu::cold, gnu::noinline]] void error_trace_note_call_site(const Value& block,
                                                              int32_t position);

// Classifies the error state into an error! record (category, code, id, arguments) whose
// "near" block is `near`, and clears the expected-types text.
ErrorRecord* error_record_from_state(Series* near);
