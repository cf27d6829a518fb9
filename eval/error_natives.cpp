// Error traps (`try`, `attempt`), the catch/throw chain, and error! values.
//
// Each trap owns a C++ handler: while its block runs an ErrorHandlerScope is alive, so a
// raise inside unwinds to it; it then puts back the current context it saved. A throw
// unwinds to the innermost `catch` in the same way, abandoning the traps set up inside it.
#include "eval/error_natives.h"

#include <cstring>
#include <string_view>

#include "core/context.h"
#include "core/series.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "natives/args.h"

// The head of a chain of CatchRecords that live on the stack. Each catch links its record in while
// its block runs and unlinks it on every exit.
CatchRecord* active_catch = nullptr;

namespace {

// Runs a block under an error handler; false when it raised (the state says what).
bool run_trapped(const Value& block, Value& result) {
    // Saved before the block runs, because a raise leaves whatever context the block had switched
    // to.
    Context* saved = current_context;
    try {
        // The scope ends while the exception unwinds, so the handler count is already back down
        // when the catch clause runs.
        ErrorHandlerScope scope;
        result = do_block(block);
        return true;
    } catch (const RaisedError&) {
        // Only raised errors are trapped; a ThrownValue passes through to the enclosing catch.
        current_context = saved;
        return false;
    }
}

// The datatypes named in a space-separated list; unknown names are skipped.
Value datatype_block(const char* names) {
    // For example, "integer!  any-string! foo!" gives [integer! string!]: extra spaces are skipped
    // and foo! is dropped.
    Value block = make_block();
    std::string_view rest(names);
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        size_t end = rest.find(' ');
        std::string_view name = rest.substr(0, end);
        // With no space left, the whole remaining name is consumed and the loop ends.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        int code = datatype_code_from_name(name);
        // Codes past LitPath count as unknown, so only the two aliases below can rescue such a
        // name.
        if (code > static_cast<int>(TypeCode::LitPath)) code = -1;
        if (code < 0 && name == "any-string!") code = static_cast<int>(TypeCode::String);
        if (code < 0 && name == "series!") code = static_cast<int>(TypeCode::Block);
        if (code >= 0) series_append_cell(block.series, make_datatype(static_cast<TypeCode>(code)));
    }
    return block;
}

// Turns an argument text back into a value by its kind; kind 2 and any other unlisted kind become
// strings.
Value error_argument(const ErrorRecord* record, int i) {
    const char* text = record->args[i];
    if (!text) return make_none();
    switch (record->arg_kinds[i]) {
        // Kind none gives none even when a text is present.
        case 0:
            return make_none();
        case 1:
            return make_word(TypeCode::LitWord, text);
        case 3:
            return datatype_block(text);
        case 4:
            return make_word(TypeCode::Word, text);
        default:
            return make_string(text);
    }
}

}  // namespace

void native_try(Value& result, Value* args, int count) {
    const Value& block = arg_at(args, count, 0);
    // A value that is not a block is returned as it is, and nothing is trapped.
    if (!is_block_kind(block.type)) {
        result = block;
        return;
    }
    if (run_trapped(block, result)) return;
    // The record is read from the error state that raise_error left, and the trapped block becomes
    // its near block.
    result = make_of_type(TypeCode::Error);
    result.error = error_record_from_state(block.series);
}

void native_attempt(Value& result, Value* args, int count) {
    const Value& block = arg_at(args, count, 0);
    if (!is_block_kind(block.type)) {
        result = block;
        return;
    }
    // On an error the error state is left as it is, and only none comes back.
    if (!run_trapped(block, result)) result = make_none();
}

void native_catch(Value& result, Value* args, int count) {
    const Value& block = arg_at(args, count, 0);
    if (!is_block_kind(block.type)) {
        result = block;
        return;
    }
    // The record lives on this stack frame and links to the outer catch, so nested catches form
    // the chain.
    CatchRecord record{make_none(), active_catch};
    Context* saved = current_context;
    active_catch = &record;
    try {
        result = do_block(block);
    } catch (const ThrownValue&) {
        // The thrown value was stored in this record by native_throw before it threw.
        result = record.thrown;
    } catch (...) {
        active_catch = record.previous;
        current_context = saved;
        throw;
    }
    active_catch = record.previous;
    current_context = saved;
}

void native_throw(Value& result, Value* args, int count) {
    if (!active_catch) raise_error("no-catch");
    // ThrownValue carries nothing, so the value is stored in the innermost record first.
    active_catch->thrown = arg_at(args, count, 0);
    result = make_none();
    throw ThrownValue{};
}

Value disarm_error(const ErrorRecord* record) {
    // The object's fields come from the record; a null category or id falls back to user or error,
    // and the where field is always none.
    Context* context = context_new_child(root_context);
    context_append(context, "code", make_integer(record->code));
    context_append(context, "type", make_word(TypeCode::Word, record->category ? record->category : "user"));
    context_append(context, "id", make_word(TypeCode::Word, record->id ? record->id : "error"));
    context_append(context, "arg1", error_argument(record, 0));
    context_append(context, "arg2", error_argument(record, 1));
    context_append(context, "arg3", error_argument(record, 2));
    context_append(context, "near",
                   record->near ? make_series_value(TypeCode::Block, record->near) : make_none());
    context_append(context, "where", make_none());
    return make_object(context);
}

void native_disarm(Value& result, Value* args, int count) {
    const Value& error = arg_at(args, count, 0);
    if (error.type != TypeCode::Error) {
        result = error;
        return;
    }
    // An error! with no record disarms as this zeroed record: code 0, type user, id error, every
    // argument none, near none.
    static const ErrorRecord empty = {};
    result = disarm_error(error.error ? error.error : &empty);
}

// Ignores its arguments and makes an error! from a new record whose fields this code never sets.
void native_error(Value& result, Value*, int) {
    result = make_of_type(TypeCode::Error);
    result.error = memory_new<ErrorRecord>();
}
