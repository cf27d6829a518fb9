// Recording the command-line script's header in system/script: the header block itself
// and a title picked from its `title:` entries.
#include "load/script_header.h"

#include "core/context.h"
#include "core/series.h"
#include "core/symbol.h"

namespace {

// The object a root word holds, or null.
Context* object_context(Value* cell) {
    return cell && cell->type == TypeCode::Object ? cell->context : nullptr;
}

// True for the kinds a title may be given as.
bool is_title_kind(TypeCode type) {
    return type == TypeCode::String || type == TypeCode::File || type == TypeCode::Url;
}

}  // namespace

void set_script_header(const Value& header) {
    Context* system = object_context(context_find(root_context, "system"));
    if (!system) return;
    Context* script = object_context(context_find(system, "script"));
    if (!script) return;

    Value title = make_string("Untitled");
    if (header.type == TypeCode::Block) {
        static Symbol* const title_word = intern_symbol("title");
        const Value* cells = header.series->cells();
        int64_t from = header.position < 0 ? 0 : header.position;
        // The last element has no value after it, so it cannot name a title.
        for (int64_t i = from; i + 1 < header.series->length; ++i) {
            const Value& key = cells[i];
            if (key.type != TypeCode::SetWord || !same_word(key.word.symbol, title_word))
                continue;
            if (is_title_kind(cells[i + 1].type)) title = cells[i + 1];
        }
    }
    context_set(script, "header", header);
    context_set(script, "title", title);
}
