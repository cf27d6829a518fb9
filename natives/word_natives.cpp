// The word natives. Lookup and assignment go through the context primitives, so these
// handlers only decide which word, which context and which value; `with` also builds an
// object from a prototype, copying the prototype's series so that the two never share.
#include "natives/word_natives.h"

#include <utility>
#include <vector>

#include "core/context.h"
#include "core/scoped_global.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/evaluator.h"
#include "natives/args.h"

namespace {

bool is_block_or_paren(const Value& value) {
    return value.type == TypeCode::Block || value.type == TypeCode::Paren;
}

// Objects already visited by one `bind`, so that `self` and other cycles end the walk.
using ContextList = std::vector<Context*, gc_allocator<Context*>>;

void bind_object_fields(Context* object, Context* target, ContextList& visited) {
    for (Context* seen : visited) {
        if (seen == object) return;
    }
    visited.push_back(object);
    for (int32_t i = 0; i < object->count; ++i) {
        // Read the cell afresh each time: nothing here appends, but keep no pointer anyway.
        Value field = object->values[i];
        if (is_block_or_paren(field)) {
            bind_all(field.series, target);
        } else if (field.type == TypeCode::Function && field.callable->body.series) {
            bind_all(field.callable->body.series, target);
        } else if (field.type == TypeCode::Object) {
            bind_object_fields(field.context, target, visited);
        }
    }
}

// Series already copied during one deep copy, so that a block holding itself is copied
// once and the copy holds itself, instead of recursing without end.
using CopyMemo = std::vector<std::pair<Series*, Series*>, gc_allocator<std::pair<Series*, Series*>>>;

Series* copy_cells_deep(Series* source, CopyMemo& memo) {
    for (auto& [old_series, new_series] : memo) {
        if (old_series == source) return new_series;
    }
    Series* copy = series_copy_range(source, 0, source->length);
    memo.emplace_back(source, copy);
    for (int32_t i = 0; i < copy->length; ++i) {
        Value* cell = series_cell_at(copy, i);
        if (is_block_or_paren(*cell)) cell->series = copy_cells_deep(cell->series, memo);
    }
    return copy;
}

// A prototype field as the new object receives it: strings, binaries, blocks and parens
// copied from their first element (position kept), functions re-made for the new object.
Value copy_prototype_field(const Value& field, Context* prototype, Context* object) {
    Value copy = field;
    switch (field.type) {
        case TypeCode::String:
        case TypeCode::Binary:
            copy.series = series_copy_range(field.series, 0, field.series->length);
            break;
        case TypeCode::Block:
        case TypeCode::Paren: {
            CopyMemo memo;
            copy.series = copy_cells_deep(field.series, memo);
            break;
        }
        case TypeCode::Function:
            copy = clone_function(field, prototype, object);
            break;
        default:
            break;
    }
    return copy;
}

// Evaluates the spec of `with` in the new object: set-words take the next expression,
// plain words the next element as written (a paren evaluated), everything else is skipped.
void with_evaluate_spec(const Value& spec, Context* object) {
    ScopedGlobal<Context*> scope(current_context, object);
    Value walker = make_series_value(TypeCode::Block, spec.series, 0);
    int32_t position = 0;
    while (position < spec.series->length) {
        const Value element = *series_cell_at(spec.series, position);
        ++position;
        if (element.type == TypeCode::SetWord) {
            Value value = eval_next(walker, position);
            context_set(object, element.word.symbol, value);
        } else if (element.type == TypeCode::Word) {
            Value value = make_none();
            if (position < spec.series->length) {
                value = *series_cell_at(spec.series, position);
                ++position;
                if (value.type == TypeCode::Paren) value = do_block(value);
            }
            context_set(object, element.word.symbol, value);
        }
    }
}

}  // namespace

Context* context_copy_prototype(Context* prototype) {
    Context* context = context_new_child(current_context);
    for (int32_t i = 0; i < prototype->count; ++i) {
        Value field = copy_prototype_field(prototype->values[i], prototype, context);
        context_append(context, prototype->names[i], field);
    }
    return context;
}

void native_get(Value& result, Value* args, int count) {
    const Value word = arg_at(args, count, 0);
    if (!is_word_kind(word.type)) {
        result = make_none();
        return;
    }
    Value* slot = resolve_word(word);
    result = slot ? *slot : make_none();
}

void native_set(Value& result, Value* args, int count) {
    const Value target = arg_at(args, count, 0);
    const Value value = arg_at(args, count, 1);
    if (is_word_kind(target.type)) {
        set_word_value(target, value);
    } else if (target.type == TypeCode::Block && value.type == TypeCode::Block) {
        int32_t words = target.series->length - target.position;
        int32_t values = value.series->length - value.position;
        int32_t pairs = words < values ? words : values;
        for (int32_t i = 0; i < pairs; ++i) {
            // Copies: assigning may run no code, but the value block could be the target.
            Value word = *series_cell_at(target.series, target.position + i);
            Value item = *series_cell_at(value.series, value.position + i);
            if (is_word_kind(word.type)) set_word_value(word, item);
        }
    }
    result = value;
}

void native_unset(Value& result, Value* args, int count) {
    const Value word = arg_at(args, count, 0);
    if (is_word_kind(word.type)) {
        if (Value* slot = resolve_word(word)) *slot = make_unset();
    }
    result = make_unset();
}

void native_has_value(Value& result, Value* args, int count) {
    const Value word = arg_at(args, count, 0);
    bool has_value = false;
    if (is_word_kind(word.type)) {
        Value* slot = resolve_word(word);
        has_value = slot && slot->type != TypeCode::Unset;
    }
    result = make_logic(has_value);
}

void native_is_bound(Value& result, Value*, int) { result = make_logic(true); }

void native_unbind(Value& result, Value* args, int count) { result = arg_at(args, count, 0); }

void native_in(Value& result, Value* args, int count) {
    const Value object = arg_at(args, count, 0);
    const Value word = arg_at(args, count, 1);
    if (object.type != TypeCode::Object || word.type != TypeCode::Word) {
        result = make_none();
        return;
    }
    result = make_word(TypeCode::Word, word.word.symbol);
    result.binding = object.context;
}

void native_bind(Value& result, Value* args, int count) {
    const Value words = arg_at(args, count, 0);
    const Value where = arg_at(args, count, 1);
    result = words;
    Context* target = nullptr;
    if (where.type == TypeCode::Word) target = where.binding;
    if (where.type == TypeCode::Object) target = where.context;
    if (!target) return;
    if (is_block_or_paren(words)) {
        bind_all(words.series, target);
    } else if (words.type == TypeCode::Object) {
        ContextList visited;
        bind_object_fields(words.context, target, visited);
    }
}

void native_use(Value& result, Value* args, int count) {
    const Value vars = arg_at(args, count, 0);
    const Value body = arg_at(args, count, 1);
    Context* context = context_new_child(current_context);
    if (vars.type == TypeCode::Block) {
        for (int32_t i = vars.position; i < vars.series->length; ++i) {
            const Value& var = *series_cell_at(vars.series, i);
            if (var.type == TypeCode::Word) context_append(context, var.word.symbol, make_unset());
        }
    }
    // A body that is not a block is its own value, as `do` answers for such values.
    result = is_block_or_paren(body) ? eval_block(body, 0, context) : body;
}

void native_with(Value& result, Value* args, int count) {
    const Value prototype = arg_at(args, count, 0);
    const Value spec = arg_at(args, count, 1);
    if (prototype.type != TypeCode::Object || spec.type != TypeCode::Block) {
        result = prototype;
        return;
    }
    Context* context = context_copy_prototype(prototype.context);
    Value object = make_object(context);
    context_set(context, "self", object);
    bind_with_names(spec.series, context, collect_set_words(spec.series));
    with_evaluate_spec(spec, context);
    result = object;
}
