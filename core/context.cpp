// Contexts, lookup through the parent chain, assignment rules and the binding walks.
#include "core/context.h"

#include <cstring>

#include "core/nested_walk.h"
#include "core/series.h"

// When no context in the chain has a word, set_word_value (for an unbound word) and
// assign_set_word (for any unbound word) append it here.
Context* root_context = nullptr;
// Where lookup of an unbound word starts.
Context* current_context = nullptr;

namespace {

constexpr int32_t INITIAL_CAPACITY = 16;
// Contexts up to this many entries are scanned; larger ones use the hash index.
constexpr int32_t SCAN_LIMIT = 8;

// The address of the folded symbol is hashed, so names differing only in case share a slot. The
// low four bits are dropped, and the product's bits from 32 up are kept.
size_t index_hash(const Symbol* folded) {
    auto bits = reinterpret_cast<uintptr_t>(folded);
    return static_cast<size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 32);
}

// Points the index slot of this entry's name at the entry (newest wins).
void index_entry(Context* context, int32_t entry) {
    // Slots hold the entry number plus one, so 0 marks an empty slot. Probing is linear. A slot
    // already holding the same folded name is taken over, so the index finds only the newest
    // entry, as the newest-first scan does.
    const Symbol* folded = context->names[entry]->folded;
    size_t mask = static_cast<size_t>(context->index_capacity) - 1;
    for (size_t i = index_hash(folded) & mask;; i = (i + 1) & mask) {
        int32_t held = context->index[i];
        if (held == 0 || context->names[held - 1]->folded == folded) {
            context->index[i] = entry + 1;
            return;
        }
    }
}

void rebuild_index(Context* context) {
    // A power of two, at least 32 and at least twice the entry capacity, keeps the table at most
    // half full, so every probe meets an empty slot. Example: capacity 16 gives 32, capacity 32
    // gives 64.
    int32_t capacity = 32;
    while (capacity < context->capacity * 2) capacity *= 2;
    context->index = static_cast<int32_t*>(memory_alloc_bytes(capacity * sizeof(int32_t)));
    std::memset(context->index, 0, capacity * sizeof(int32_t));
    context->index_capacity = capacity;
    for (int32_t i = 0; i < context->count; ++i) index_entry(context, i);
}

// New arrays rather than reallocation: a function frame's values may be borrowed cells of
// one call (see eval/call.cpp), which are not a block of their own to resize.
void grow(Context* context) {
    int32_t capacity = context->capacity * 2;
    auto count = static_cast<size_t>(context->count);
    auto* names = static_cast<Symbol**>(memory_alloc(capacity * sizeof(Symbol*)));
    auto* values = static_cast<Value*>(memory_alloc(capacity * sizeof(Value)));
    auto* shadowed = static_cast<bool*>(memory_alloc_bytes(capacity));
    std::memcpy(names, context->names, count * sizeof(Symbol*));
    std::memcpy(static_cast<void*>(values), context->values, count * sizeof(Value));
    // Flags past the copied entries start false.
    std::memset(shadowed, 0, capacity);
    std::memcpy(shadowed, context->shadowed, count);
    context->names = names;
    context->values = values;
    context->shadowed = shadowed;
    context->capacity = capacity;
    // The index size follows the entry capacity, so doubling the entries needs a larger index to
    // stay at most half full.
    if (context->index) rebuild_index(context);
}

// Where an unbound or missing name is written when no context in the chain has it.
Context* binding_or_current(const Value& word) {
    return word.binding ? word.binding : current_context;
}

}  // namespace

Context* context_new() { return context_new_child(nullptr); }

Context* context_new_child(Context* parent) { return context_new_sized(parent, INITIAL_CAPACITY); }

Context* context_new_sized(Context* parent, int32_t capacity) {
    // At least one entry, so doubling in grow never stays at zero.
    if (capacity < 1) capacity = 1;
    Context* context = memory_new<Context>();
    context->refs = 1;
    context->capacity = capacity;
    context->names = static_cast<Symbol**>(memory_alloc(capacity * sizeof(Symbol*)));
    context->values = static_cast<Value*>(memory_alloc(capacity * sizeof(Value)));
    context->shadowed = static_cast<bool*>(memory_alloc_bytes(capacity));
    std::memset(context->shadowed, 0, capacity);
    context->parent = parent;
    return context;
}

int32_t context_find_index(const Context* context, const Symbol* name) {
    // A negative answer from context_may_have ends the search before any scan or probe.
    if (!context || !context_may_have(context, name)) return -1;
    const Symbol* folded = name->folded;
    if (!context->index) {
        // Newest first, so a later entry under the same name hides an earlier one.
        for (int32_t i = context->count - 1; i >= 0; --i)
            if (context->names[i]->folded == folded) return i;
        return -1;
    }
    size_t mask = static_cast<size_t>(context->index_capacity) - 1;
    // Stops at the first empty slot; the table is never full, so the loop ends.
    for (size_t i = index_hash(folded) & mask;; i = (i + 1) & mask) {
        int32_t held = context->index[i];
        if (held == 0) return -1;
        if (context->names[held - 1]->folded == folded) return held - 1;
    }
}

Value* context_find(const Context* context, const Symbol* name) {
    int32_t i = context_find_index(context, name);
    return i < 0 ? nullptr : &context->values[i];
}

Value* context_find(const Context* context, std::string_view name) {
    return context_find(context, intern_symbol(name));
}

int32_t context_append(Context* context, Symbol* name, const Value& value) {
    // The earlier entry is looked up before appending. A duplicate name is added anyway, and the
    // old entry is flagged as shadowed.
    int32_t previous = context_find_index(context, name);
    if (context->count == context->capacity) grow(context);
    int32_t entry = context->count++;
    context->names[entry] = name;
    context->values[entry] = value;
    context->shadowed[entry] = false;
    context->name_bits |= name->name_bit;
    if (previous >= 0) {
        context->shadowed[previous] = true;
        context->has_shadowed = true;
    }
    // The ninth entry builds the index from scratch; after that, each new entry is added to it.
    if (context->index)
        index_entry(context, entry);
    else if (context->count > SCAN_LIMIT)
        rebuild_index(context);
    return entry;
}

int32_t context_append(Context* context, std::string_view name, const Value& value) {
    return context_append(context, intern_symbol(name), value);
}

// Overwrites an entry found in this context only, without looking at parents; otherwise it appends
// one.
Value* context_set(Context* context, Symbol* name, const Value& value) {
    Value* slot = context_find(context, name);
    if (!slot) {
        int32_t entry = context_append(context, name, value);
        slot = &context->values[entry];
    }
    *slot = value;
    return slot;
}

Value* context_set(Context* context, std::string_view name, const Value& value) {
    return context_set(context, intern_symbol(name), value);
}

Value* lookup_chain(const Context* start, const Symbol* name) {
    for (const Context* context = start; context; context = context->parent)
        if (Value* slot = context_find(context, name)) return slot;
    return nullptr;
}

Value* resolve_word(const Value& word) {
    return lookup_chain(binding_or_current(word), word.word.symbol);
}

// The chain is searched from the word's binding, or from current_context when the word is unbound.
// If nothing is found, the word is appended to its binding, or to root_context when it has none.
void set_word_value(const Value& word, const Value& value) {
    if (Value* slot = resolve_word(word)) {
        *slot = value;
        return;
    }
    context_append(word.binding ? word.binding : root_context, word.word.symbol, value);
}

// A bound word is set in its own context only, where it is appended if missing. An unbound word
// updates the nearest definition from current_context, or else goes to root_context.
void assign_set_word(const Value& word, const Value& value) {
    if (word.binding) {
        context_set(word.binding, word.word.symbol, value);
        return;
    }
    if (Value* slot = lookup_chain(current_context, word.word.symbol)) {
        *slot = value;
        return;
    }
    context_append(root_context, word.word.symbol, value);
}

namespace {

bool is_bound_in_walk(TypeCode t) {
    return t == TypeCode::Word || t == TypeCode::SetWord || t == TypeCode::GetWord;
}

bool is_walked_series(TypeCode t) {
    return t == TypeCode::Block || t == TypeCode::Paren || is_path_kind(t);
}

// Calls `visit` on every bindable word of the block and its nested series, each series
// once: binding is the same however often a word is reached.
template <typename Visit>
void walk_words(Series* block, Visit&& visit) {
    walk_nested_cells(block, is_walked_series, [&visit](Value& cell) {
        if (is_bound_in_walk(cell.type)) visit(cell);
        return false;
    });
}

}  // namespace

// Every word is bound, whether or not the context has it yet; the slot is -1 rather than an entry
// number.
void bind_all(Series* block, Context* context) {
    walk_words(block, [context](Value& word) {
        word.binding = context;
        word.word.slot = -1;
    });
}

// Only words the context already holds are bound, and each keeps the entry number it was found at.
void bind_known(Series* block, Context* context) {
    walk_words(block, [context](Value& word) {
        int32_t slot = context_find_index(context, word.word.symbol);
        if (slot < 0) return;
        word.binding = context;
        word.word.slot = slot;
    });
}

// Words named in `names` may not be in the context yet, so they get slot -1, as do words already
// in it.
void bind_with_names(Series* block, Context* context, const SymbolList& names) {
    walk_words(block, [context, &names](Value& word) {
        bool known = context_find_index(context, word.word.symbol) >= 0;
        for (size_t i = 0; !known && i < names.size(); ++i)
            known = same_word(names[i], word.word.symbol);
        if (!known) return;
        word.binding = context;
        word.word.slot = -1;
    });
}

SymbolList collect_set_words(const Series* block) {
    // Only the block's own cells are read, not nested series, and at most 512 names are collected.
    // Duplicates are kept.
    constexpr size_t LIMIT = 512;
    SymbolList names;
    for (int32_t i = 0; i < block->length && names.size() < LIMIT; ++i) {
        const Value& cell = block->cells()[i];
        if (cell.type == TypeCode::SetWord) names.push_back(cell.word.symbol);
    }
    return names;
}

// Top level only and with no limit. Names already present are skipped, so nothing is shadowed; new
// names start as none.
void add_set_words(const Series* block, Context* context) {
    for (int32_t i = 0; i < block->length; ++i) {
        const Value& cell = block->cells()[i];
        if (cell.type == TypeCode::SetWord && context_find_index(context, cell.word.symbol) < 0)
            context_append(context, cell.word.symbol, make_none());
    }
}
