// words-of, values-of, body-of, spec-of and help.
//
// An object's blocks are built in entry order with duplicates kept, as the context holds
// them; only entries spelled exactly `self` are left out. `help` builds its whole text in
// the print buffer and writes it once.
#include "natives/reflection_natives.h"

#include <string_view>

#include "core/context.h"
#include "core/series.h"
#include "eval/callable.h"
#include "load/mold.h"
#include "natives/args.h"
#include "natives/print_natives.h"

namespace {

bool is_self_entry(const Symbol* name) { return name->view() == "self"; }

// The context of an object! value, or null for anything else.
const Context* object_context(const Value& value) {
    return value.type == TypeCode::Object ? value.context : nullptr;
}

// The record of a function! value, or null for anything else (natives included).
const Callable* function_record(const Value& value) {
    return value.type == TypeCode::Function ? value.callable : nullptr;
}

// What each object reflector puts in its block for one entry.
enum class EntryPart : uint8_t { Word, Value, SetWordAndValue };

// A new block with one or two cells per entry of `context`, `self` left out.
Value object_entries(const Context* context, EntryPart part) {
    int32_t per_entry = part == EntryPart::SetWordAndValue ? 2 : 1;
    Value block = make_block(context->count * per_entry);
    for (int32_t i = 0; i < context->count; ++i) {
        Symbol* name = context->names[i];
        if (is_self_entry(name)) continue;
        switch (part) {
        case EntryPart::Word:
            series_append_cell(block.series, make_word(TypeCode::Word, name));
            break;
        case EntryPart::Value: series_append_cell(block.series, context->values[i]); break;
        case EntryPart::SetWordAndValue:
            series_append_cell(block.series, make_word(TypeCode::SetWord, name));
            series_append_cell(block.series, context->values[i]);
            break;
        }
    }
    return block;
}

void append_text(Series* out, std::string_view text) {
    series_append_bytes(out, text.data(), text.size());
}

void append_general_help(Series* out) {
    append_text(out,
                "Daxel 2 clone -- help\n"
                "  help word        show information about a word\n"
                "  help             this message\n"
                "  Type  help print  to try it.\n");
}

// "USAGE:" with the argument and refinement names, then "DESCRIPTION:".
void append_native_usage(Series* out, std::string_view spelling, const Callable* record) {
    append_text(out, "USAGE:\n\t");
    append_text(out, spelling);
    for (int32_t i = 0; i < record->arg_count; ++i) {
        append_text(out, " ");
        append_text(out, record->arg_names[i]->view());
    }
    int32_t refinement_arg = 0;
    for (int32_t r = 0; r < record->refinement_count; ++r) {
        append_text(out, " /");
        append_text(out, record->refinement_names[r]->view());
        for (int32_t k = 0; k < record->refinement_arg_counts[r]; ++k) {
            append_text(out, " ");
            append_text(out, record->refinement_arg_names[refinement_arg++]->view());
        }
    }
    append_text(out, "\nDESCRIPTION:\n\t");
    append_text(out, spelling);
    append_text(out, " is a native value.\n");
}

// What help says about a word: looked up by name from the current context, whatever the
// word's own binding.
void append_word_help(Series* out, const Symbol* name) {
    std::string_view spelling = name->view();
    const Value* slot = lookup_chain(current_context, name);
    if (!slot) {
        append_text(out, spelling);
        append_text(out, ": undefined\n");
        return;
    }
    Value value = *slot;
    if (value.type == TypeCode::Native && value.callable) {
        append_native_usage(out, spelling, value.callable);
        return;
    }
    append_text(out, spelling);
    if (value.type == TypeCode::Function) {
        append_text(out, " is a function value.\n");
        return;
    }
    TypeCode named = value.type == TypeCode::Datatype ? value.datatype : value.type;
    append_text(out, " is a ");
    append_text(out, datatype_name(named));
    append_text(out, " value: ");
    mold_value(out, value, MoldMode::Mold);
    append_text(out, "\n");
}

}  // namespace

void native_words_of(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    if (const Context* context = object_context(value))
        result = object_entries(context, EntryPart::Word);
    else if (const Callable* record = function_record(value))
        result = record->spec;
    else
        result = make_block();
}

void native_values_of(Value& result, Value* args, int count) {
    const Context* context = object_context(arg_at(args, count, 0));
    result = context ? object_entries(context, EntryPart::Value) : make_block();
}

void native_body_of(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    if (const Callable* record = function_record(value))
        result = record->body;
    else if (const Context* context = object_context(value))
        result = object_entries(context, EntryPart::SetWordAndValue);
    else
        result = make_block();
}

// A native answers the spec it was declared with (the table's text until the boot
// declarations give it a documented one), so that `help` can describe natives too.
void native_spec_of(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    bool has_spec = (value.type == TypeCode::Function || value.type == TypeCode::Native) &&
                    value.callable;
    result = has_spec ? value.callable->spec : make_block();
}

void native_help(Value& result, Value* args, int count) {
    Value subject = arg_at(args, count, 0);
    Series* out = print_buffer_take();
    if (subject.type == TypeCode::None || subject.type == TypeCode::Unset) {
        append_general_help(out);
    } else if (subject.type == TypeCode::Word) {
        append_word_help(out, subject.word.symbol);
    } else {
        mold_value(out, subject, MoldMode::Mold);
        append_text(out, "\n");
    }
    print_buffer_write(out);
    result = make_none();
}
