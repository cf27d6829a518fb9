// The host's guarded runners. After each run the handler and the current context are
// those from before, and a stray break, return or exit is forgotten, so one failing
// console line or module does not disturb the next.
#include "eval/top_level.h"

#include <cstdio>

#include "core/context.h"
#include "eval/error.h"
#include "eval/error_report.h"
#include "eval/evaluator.h"

namespace {

const char* or_empty(const char* text) { return text ? text : ""; }

// Runs the block; false when it raised.
bool run_guarded(const Value& block, Value& result) {
    Context* saved = current_context;
    bool completed = true;
    try {
        ErrorHandlerScope scope;
        result = do_block(block);
    } catch (const RaisedError&) {
        completed = false;
    }
    current_context = saved;
    clear_pending_exit();
    return completed;
}

}  // namespace

Value run_top_level(const Value& block, bool* failed) {
    Value result;
    bool completed = run_guarded(block, result);
    if (failed) *failed = !completed;
    if (completed) return result;
    print_script_error();
    print_error_where();
    return make_none();
}

bool run_module(const Value& block, const char* name) {
    Value result;
    if (run_guarded(block, result)) return true;
    std::fflush(stdout);
    std::fprintf(stderr, "** module %s stopped: %s %s %s\n", name, or_empty(error_state.id),
                 or_empty(error_state.arg1), or_empty(error_state.arg2));
    return false;
}
