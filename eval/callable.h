// Callables: the record behind function!, native! and routine! values.
//
// A user function keeps its spec and body blocks, its parsed argument lists and one frame
// context shared by all its calls (each call gives the frame fresh value cells and puts the
// outer call's back when it ends, so a recursive call leaves the outer call's values alone).
// A native keeps the same argument lists, parsed from its spec, and the row of the native
// table whose handler runs it. Copies of a callable value share the record.
//
// Argument slots: a call hands a contiguous array of cells: the ordinary arguments in spec
// order, then for each refinement one flag slot (true or none) followed by that refinement's
// arguments. Every native handler has the one signature `NativeHandler`.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/value.h"

// How a call collects an argument: `word` evaluates, `'word` takes the next element
// literally, `:word` takes it as it is.
enum class ArgKind : uint8_t { Evaluated = 0, Literal = 1, Raw = 2 };

// Writes the native's result into `result`; `args` holds `count` slots.
using NativeHandler = void (*)(Value& result, Value* args, int count);

// How a call of the callable collects and runs, worked out once when the record is made or
// its native row resolved (callable_classify) so that each call takes one branch. Anything
// unusual is General, which handles every callable.
enum class CallKind : uint8_t {
    General = 0,    // the full path: refinements from paths, do, make, routines, ...
    Native,         // a resolved native without refinements, at most 4 arguments
    Conditional,    // if, either, unless: their branch runs from the call
    RefinedNative,  // a resolved native with refinements, at most 8 slots in all
    Function,       // a user function without refinements, calls run in its frame
};

// The operators the evaluator works out itself on two integers (the same wrapping arithmetic
// and comparisons as their natives); None for every other callable.
enum class IntegerOperator : uint8_t {
    None = 0, Add, Subtract, Multiply, Remainder, Lesser, Greater, Equal, NotEqual,
    LesserOrEqual, GreaterOrEqual,
};

// Limits of one spec; a spec beyond them is refused with an error.
constexpr int MAX_ARGS = 255;
constexpr int MAX_REFINEMENTS = 64;
constexpr int MAX_REFINEMENT_ARGS = 256;
constexpr int MAX_LOCALS = 255;
constexpr int MAX_SLOTS = 500;

struct Callable {
    int32_t refs;
    Symbol* name;                  // null until a set-word or make_native names it
    Context* definition_context;   // user functions: where frame lookups continue
    Context* frame;                // user functions: the one frame; null for natives
    Value spec;                    // the spec block
    Value body;                    // user functions: the body block; none for natives
    bool is_native;                // table natives and values made by native/action/op
    bool is_infix;                 // eval_next may use it as an infix operator
    bool is_routine;               // a foreign routine
    int32_t native_index;          // native table row, or -1 while unresolved
    NativeHandler handler;         // the row's handler once resolved, else null
    void* routine_data;            // foreign routine description, or null

    int32_t arg_count;
    Symbol** arg_names;
    ArgKind* arg_kinds;
    int32_t refinement_count;
    Symbol** refinement_names;
    int32_t* refinement_arg_counts;
    int32_t refinement_arg_total;  // all refinements' arguments, one after another
    Symbol** refinement_arg_names;
    ArgKind* refinement_arg_kinds;
    int32_t local_count;
    Symbol** local_names;
    int32_t slot_count;            // arg_count + sum over refinements of (count + 1)
    CallKind call_kind;            // set by callable_classify; General until then
    IntegerOperator integer_operator;  // set by callable_classify
};

// The record whose handler is running (saved and restored around nested calls), so that a
// handler can see which native it runs as and under which spec layout.
extern Callable* current_native;

// Fills the argument lists of `record` from a spec block (arguments, refinements, locals).
void parse_spec(Callable* record, const Value& spec);

// Sets `call_kind` and `integer_operator` from the record's current fields; called
// whenever they change (made, copied, its native row resolved).
void callable_classify(Callable* record);

// Builds a user function: record, definition context, frame, body bound to the frame.
Callable* make_function(const Value& spec, const Value& body);

// A native built from a table row name and spec text; its index and handler resolved.
Callable* make_native(const char* name, const char* spec_text);

// Re-creates a function! for an object built from a prototype; other values unchanged.
Value clone_function(const Value& function, Context* old_context, Context* new_context);

// Collects the arguments of `record` from `block` at `position` and calls it.
Value collect_and_call(Callable* record, const Value& block, int32_t& position);
// The same, with refinement spellings handed over by a path (`f/a/b`), at most 32 used.
Value collect_and_call_refined(Callable* record, const Value& block, int32_t& position,
                               Symbol* const* refinements, int refinement_count);
// Most refinement spellings a path hands over to a call.
constexpr int MAX_PATH_REFINEMENTS = 32;

// Calls with ready argument slots.
Value call_callable(Callable* record, Value* args, int count);

// Clears the argument and frame cells no call holds now, so that what finished calls left
// there can be collected; the console calls it after each line.
void cell_stack_clear_spare();

// Value cells for callables.
Value make_function_value(Callable* record);

// Performs a foreign routine call; installed by the foreign-function layer, null until then
// (a routine is then reported as not implemented).
using RoutineCallHandler = Value (*)(Callable* record, Value* args, int count);
extern RoutineCallHandler routine_call_handler;
