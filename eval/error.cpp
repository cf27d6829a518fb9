// The error state, the raise point every subsystem reports errors through, and the table
// that turns a raised id into the category, code and arguments of an error! value.
#include "eval/error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/evaluator.h"
#include "load/mold.h"

// The one error state: raise_error overwrites it and error_record_from_state reads it. It holds
// pointers only, so its texts must outlive the catch that reads them.
ErrorState error_state = {};
// Raised and lowered by ErrorHandlerScope; raise_error throws only while it is above zero.
int active_error_handlers = 0;
// Reset by each raise_error and then grown by error_trace_note_call as the error unwinds through
// user-function calls.
ErrorTrace error_trace = {};

namespace {

// Lets the printf calls show an absent argument as nothing instead of passing null to %s.
const char* or_empty(const char* text) { return text ? text : ""; }

// With DX_TRACE set: the elements around the one being evaluated when the error rose.
void print_trace_listing() {
    // Only a cell series with at least one element can be listed; any other current block prints
    // nothing.
    const Series* series = current_block.series;
    if (!series || series->kind != SeriesKind::Cells || series->length < 1) return;
    // Flushing stdout first keeps earlier program output ahead of the error text when both streams
    // share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "** error '%s %s %s' near:", or_empty(error_state.id),
                 or_empty(error_state.arg1), or_empty(error_state.arg2));
    int64_t k = current_block.index;
    // The window is six elements before the current one through five after, clipped to the series:
    // k = 2 lists 0..7, and k = 20 in a 22-element block lists 14..21.
    for (int64_t i = k - 6 < 0 ? 0 : k - 6; i <= k + 5 && i < series->length; ++i) {
        Value text = mold_to_string(series->cells()[i], MoldMode::Mold);
        // The molded text starts at the string value's position inside its series, not at the
        // series start.
        const char* molded = text.series->text() + text.position;
        // An element that molds to nothing still prints "?", so the listing shows where it stood.
        std::fprintf(stderr, " %s", *molded ? molded : "?");
    }
    std::fputc('\n', stderr);
}

// Argument kinds inside an error! record.
constexpr uint8_t KIND_NONE = 0;
// These codes match ErrorRecord::arg_kinds; error_argument decodes them back into values.
constexpr uint8_t KIND_STRING = 2;
constexpr uint8_t KIND_TYPES = 3;
constexpr uint8_t KIND_WORD = 4;

// Maps a raised id to the category, code and id an error! record carries.
struct ErrorClass {
    const char* raised;    // the id raise_error was given
    const char* category;
    int32_t code;
    const char* id;        // the id inside the error!
};

// Ids with their own class; every other id is a user error (800) under its own name.
constexpr ErrorClass ERROR_CLASSES[] = {
    {"divide-by-zero", "math", 400, "zero-divide"},
    {"not-defined", "script", 300, "no-value"},
    {"cannot-use", "script", 312, "cannot-use"},
    {"past-end", "script", 315, "past-end"},
    {"invalid-arg", "script", 305, "invalid-arg"},
    {"expect-arg", "script", 303, "expect-arg"},
    {"no-arg", "script", 302, "no-arg"},
    {"out-of-range", "script", 300, "out-of-range"},
    {"no-field", "script", 305, "no-field"},
    {"cannot-open", "access", 500, "cannot-open"},
};

// A null text always gets KIND_NONE, so a kind never names a text that is absent.
void set_arg(ErrorRecord* record, int i, const char* text, uint8_t kind) {
    record->args[i] = text;
    record->arg_kinds[i] = text ? kind : KIND_NONE;
}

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
    error_trace.series = current_block.series;
    error_trace.index = current_block.index;
    // Each raise starts a fresh trace; calls noted by an earlier error are discarded.
    error_trace.depth = 0;
    if (std::getenv("DX_TRACE")) print_trace_listing();
    // RaisedError carries nothing, so the state and trace above must be written before the throw.
    if (active_error_handlers > 0) throw RaisedError{};
    print_script_error();
    std::fflush(stdout);
    std::exit(1);
}

void error_trace_note_call(const Callable* record) {
    // Past ERROR_TRACE_CALLS only the depth grows: at depth 10 nothing is stored and depth becomes
    // 11.
    if (error_trace.depth < ERROR_TRACE_CALLS)
        error_trace.calls[error_trace.depth] = ErrorTraceCall{record->name, nullptr, 0};
    ++error_trace.depth;
}

void error_trace_note_call_site(const Value& block, int32_t position) {
    // Fills in the call added last; a call that went past the kept ones has no slot and is
    // skipped.
    int32_t last = error_trace.depth - 1;
    if (last < 0 || last >= ERROR_TRACE_CALLS) return;
    error_trace.calls[last].site = block.series;
    // The position points past the call's element, so position 5 records element 4; position 0
    // stays 0.
    error_trace.calls[last].site_index = position > 0 ? position - 1 : 0;
}

ErrorRecord* error_record_from_state(Series* near) {
    ErrorRecord* record = memory_new<ErrorRecord>();
    record->near = near;
    const char* id = error_state.id;
    const ErrorClass* found = nullptr;
    if (id)
        for (const ErrorClass& entry : ERROR_CLASSES)
            if (std::strcmp(entry.raised, id) == 0) found = &entry;

    // Unknown ids become user errors with code 800. For example, raise_error("bad", "x") gives
    // args "bad" and "x" as strings and a third argument of kind none.
    if (!found) {
        record->category = "user";
        record->code = 800;
        record->id = id ? id : "error";
        set_arg(record, 0, id, KIND_STRING);
        set_arg(record, 1, error_state.arg1, KIND_STRING);
        set_arg(record, 2, error_state.arg2, KIND_STRING);
    } else {
        record->category = found->category;
        record->code = found->code;
        record->id = found->id;
        const char* raised = found->raised;
        if (std::strcmp(raised, "not-defined") == 0) {
            // When no name text is given, the id itself becomes the word.
            set_arg(record, 0, error_state.arg1 ? error_state.arg1 : id, KIND_WORD);
        } else if (std::strcmp(raised, "cannot-use") == 0) {
            set_arg(record, 0, error_state.arg1, KIND_WORD);
            set_arg(record, 1, error_state.arg2, KIND_WORD);
        } else if (std::strcmp(raised, "invalid-arg") == 0) {
            set_arg(record, 0, error_state.arg1, KIND_WORD);
        } else if (std::strcmp(raised, "expect-arg") == 0) {
            set_arg(record, 0, error_state.arg1, KIND_WORD);
            set_arg(record, 1, error_state.arg2, KIND_WORD);
            // The expected-types text becomes a block of datatypes when it is disarmed.
            set_arg(record, 2, error_state.expected_types, KIND_TYPES);
        } else if (std::strcmp(raised, "cannot-open") == 0) {
            set_arg(record, 0, error_state.arg1, KIND_STRING);
        } else if (std::strcmp(raised, "divide-by-zero") == 0 ||
                   std::strcmp(raised, "past-end") == 0) {
            // no arguments
        } else {
            // Table ids with no case of their own (no-arg, out-of-range, no-field) take the user
            // layout: the raised id and then both texts.
            set_arg(record, 0, id, KIND_STRING);
            set_arg(record, 1, error_state.arg1, KIND_STRING);
            set_arg(record, 2, error_state.arg2, KIND_STRING);
        }
    }
    // Cleared so that a later raise, which sets no types, does not inherit this one's types.
    error_state.expected_types = nullptr;
    return record;
}
