// Making callables: parsing argument specs, building user functions with their frame,
// cloning a function for an object made from a prototype, and natives from table rows.
#include <cstring>

#include "core/nested_walk.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "load/scanner.h"
#include "natives/native_table.h"

namespace {

// Copies `count` elements into fresh memory so that the record no longer depends on parse_spec's
// stack buffers; a count of zero gives null rather than an empty allocation.
template <typename T>
T* copy_array(const T* source, int count) {
    if (count == 0) return nullptr;
    T* array = static_cast<T*>(memory_alloc(sizeof(T) * count));
    std::memcpy(array, source, sizeof(T) * count);
    return array;
}

// Raised when a spec has more arguments, refinements, refinement arguments, locals or slots than
// the fixed limits allow.
[[noreturn]] void refuse_spec() { raise_error("invalid-arg", "spec"); }

// Only word!, set-word! and get-word! cells that carry a binding count; lit-words, refinements and
// unbound words are ignored.
bool is_bound_word(const Value& cell) {
    return (cell.type == TypeCode::Word || cell.type == TypeCode::SetWord ||
            cell.type == TypeCode::GetWord) &&
           cell.binding;
}

// The kinds that first_binding searches and copy_rebound copies: blocks, parens and every path
// kind.
bool is_nested_code(TypeCode type) {
    return type == TypeCode::Block || type == TypeCode::Paren || is_path_kind(type);
}

// The binding of the first bound word met depth-first, or null.
Context* first_binding(const Value& block) {
    // A spec or body that is not a block has no binding to find.
    if (!is_block_kind(block.type)) return nullptr;
    Context* found = nullptr;
    // The callback returns true once `found` has been set.
    walk_nested_cells(block.series, is_nested_code, [&found](const Value& cell) {
        if (is_bound_word(cell)) found = cell.binding;
        return found != nullptr;
    });
    return found;
}

// Copies a body, moving words bound to the old frame or the old object to their new
// counterparts; nested code is copied too, other cells are shared.
Series* copy_rebound(const Series* source, Context* old_frame, Context* new_frame,
                     Context* old_context, Context* new_context) {
    eval_check_stack();  // a block that contains itself ends here, not in a crash
    // Copies the whole series from index 0, whatever position the value had, and then rebinds the
    // copy's cells in place.
    Series* copy = series_copy_range(source, 0, source->length);
    for (int32_t i = 0; i < copy->length; ++i) {
        Value& cell = copy->cells()[i];
        if (cell.type == TypeCode::Word || cell.type == TypeCode::SetWord ||
            cell.type == TypeCode::GetWord) {
            // The frame check comes first. The `old_context` test keeps a null old context from
            // matching unbound words and binding them to the new object.
            if (cell.binding == old_frame)
                cell.binding = new_frame;
            else if (cell.binding == old_context && old_context)
                cell.binding = new_context;
        } else if (is_nested_code(cell.type)) {
            // The cell keeps its type and position but points at a rebound copy, so the clone
            // shares no code blocks with the original.
            cell.series = copy_rebound(cell.series, old_frame, new_frame, old_context,
                                       new_context);
        }
    }
    return copy;
}

}  // namespace

// A refinement other than /local starts a group that collects the words after it. /local switches
// to locals until the next refinement. Cells that are not words, such as strings or type blocks,
// are skipped. For example, [a 'b /only c d /local x] gives 2 args, 1 refinement with 2 args, 1
// local, and 5 slots.
void parse_spec(Callable* record, const Value& spec) {
    Symbol* arg_names[MAX_ARGS];
    ArgKind arg_kinds[MAX_ARGS];
    Symbol* refinement_names[MAX_REFINEMENTS];
    int32_t refinement_counts[MAX_REFINEMENTS];
    Symbol* refinement_arg_names[MAX_REFINEMENT_ARGS];
    ArgKind refinement_arg_kinds[MAX_REFINEMENT_ARGS];
    Symbol* local_names[MAX_LOCALS];
    int args = 0, refinements = 0, refinement_args = 0, locals = 0;

    // Interned once and reused on every later call.
    static Symbol* const local_word = intern_symbol("local");
    bool locals_mode = false;
    // -1 means words go to the plain argument list. Otherwise it is the index of the refinement
    // now collecting arguments.
    int current = -1;
    if (is_block_kind(spec.type)) {
        for (int32_t i = 0; i < spec.series->length; ++i) {
            const Value& cell = spec.series->cells()[i];
            if (cell.type == TypeCode::Refinement) {
                if (same_word(cell.word.symbol, local_word)) {
                    locals_mode = true;
                    current = -1;
                    continue;
                }
                locals_mode = false;
                if (refinements == MAX_REFINEMENTS) refuse_spec();
                refinement_names[refinements] = cell.word.symbol;
                refinement_counts[refinements] = 0;
                current = refinements++;
                continue;
            }
            ArgKind kind;
            if (cell.type == TypeCode::Word)
                kind = ArgKind::Evaluated;
            else if (cell.type == TypeCode::LitWord)
                kind = ArgKind::Literal;
            else if (cell.type == TypeCode::GetWord)
                kind = ArgKind::Raw;
            else
                continue;
            if (locals_mode) {
                if (locals == MAX_LOCALS) refuse_spec();
                local_names[locals++] = cell.word.symbol;
            } else if (current < 0) {
                if (args == MAX_ARGS) refuse_spec();
                arg_names[args] = cell.word.symbol;
                arg_kinds[args++] = kind;
            } else {
                if (refinement_args == MAX_REFINEMENT_ARGS) refuse_spec();
                refinement_arg_names[refinement_args] = cell.word.symbol;
                refinement_arg_kinds[refinement_args++] = kind;
                ++refinement_counts[current];
            }
        }
    }
    // Locals are not counted in the slots, but argument slots, refinement flags and refinement
    // arguments together must fit MAX_SLOTS.
    int slots = args + refinements + refinement_args;
    if (slots > MAX_SLOTS) refuse_spec();

    // A spec that is not a block reaches here with every count at zero and every array null.
    record->arg_count = args;
    record->arg_names = copy_array(arg_names, args);
    record->arg_kinds = copy_array(arg_kinds, args);
    record->refinement_count = refinements;
    record->refinement_names = copy_array(refinement_names, refinements);
    record->refinement_arg_counts = copy_array(refinement_counts, refinements);
    record->refinement_arg_total = refinement_args;
    record->refinement_arg_names = copy_array(refinement_arg_names, refinement_args);
    record->refinement_arg_kinds = copy_array(refinement_arg_kinds, refinement_args);
    record->local_count = locals;
    record->local_names = copy_array(local_names, locals);
    record->slot_count = slots;
}

// native_index -1 marks a user function. The definition context is the binding of the first bound
// word in the body, else in the spec, else the current context.
Callable* make_function(const Value& spec, const Value& body) {
    Callable* record = memory_new<Callable>();
    record->refs = 1;
    record->native_index = -1;
    record->spec = spec;
    record->body = body;
    parse_spec(record, spec);

    Context* definition = first_binding(body);
    if (!definition) definition = first_binding(spec);
    if (!definition) definition = current_context;
    // A body made into a function before is bound to that function's frame. The new
    // function is defined where that frame's function was, not inside the old frame: else
    // every function made from one literal body (a `func` in a loop) would keep all the
    // earlier ones alive through a chain of frames.
    const Series* body_series = is_block_kind(body.type) ? body.series : nullptr;
    // Climbs out of every frame made for this same body series, which may be several frames deep.
    while (body_series && definition && definition->frame_body == body_series)
        definition = definition->parent;
    if (!definition) definition = current_context;
    record->definition_context = definition;

    // Exactly as large as its entries: each call takes cells for the frame's whole capacity.
    Context* frame = context_new_sized(definition, record->slot_count + record->local_count);
    Value none = make_none();
    for (int i = 0; i < record->arg_count; ++i) context_append(frame, record->arg_names[i], none);
    int argument = 0;
    for (int r = 0; r < record->refinement_count; ++r) {
        context_append(frame, record->refinement_names[r], none);
        for (int k = 0; k < record->refinement_arg_counts[r]; ++k)
            context_append(frame, record->refinement_arg_names[argument++], none);
    }
    for (int i = 0; i < record->local_count; ++i) context_append(frame, record->local_names[i], none);
    // Marks the frame as belonging to this body series, which lets a later make_function on the
    // same body step past it.
    frame->frame_body = body_series;
    record->frame = frame;

    // A body that is not a block stays unbound, but the function still gets its frame.
    if (is_block_kind(body.type)) bind_known(body.series, frame);
    callable_classify(record);
    return record;
}

Value make_function_value(Callable* record) {
    Value value = make_of_type(TypeCode::Function);
    value.callable = record;
    return value;
}

// Natives and non-functions come back unchanged. Otherwise the record is copied whole, and it gets
// a fresh frame under `new_context` holding the old frame's names and current values.
Value clone_function(const Value& function, Context* old_context, Context* new_context) {
    if (function.type != TypeCode::Function || function.callable->is_native) return function;
    const Callable* old = function.callable;
    Callable* record = memory_new<Callable>();
    *record = *old;
    record->refs = 1;
    record->definition_context = new_context;
    // A function with no frame gets an empty one.
    Context* frame = context_new_sized(new_context, old->frame ? old->frame->count : 0);
    if (old->frame)
        for (int32_t i = 0; i < old->frame->count; ++i)
            context_append(frame, old->frame->names[i], old->frame->values[i]);
    record->frame = frame;
    if (is_block_kind(old->body.type)) {
        Series* body = copy_rebound(old->body.series, old->frame, frame, old_context,
                                    new_context);
        // The cloned body keeps the old body's type and position over the rebound copy.
        record->body = make_series_value(old->body.type, body, old->body.position);
        frame->frame_body = body;
    }
    callable_classify(record);
    return make_function_value(record);
}

// The name is looked up in the native table at once. When no row is found the index is negative
// and the handler is left unset. The spec is loaded from text and parsed like any user spec.
Callable* make_native(const char* name, const char* spec_text) {
    Callable* record = memory_new<Callable>();
    record->refs = 1;
    record->is_native = true;
    record->native_index = native_index(name);
    if (record->native_index >= 0) record->handler = NATIVE_TABLE[record->native_index].handler;
    record->name = intern_symbol(name);
    record->spec = load_text(spec_text);
    record->body = make_none();
    parse_spec(record, record->spec);
    callable_classify(record);
    return record;
}
