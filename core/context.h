// Contexts: tables of names and values with a parent link, and the word primitives.
//
// The root context is the global word space; objects, function frames and `use` blocks are
// contexts too. Entries are appended in order and never removed; the same name may occur
// twice, and then the newest entry is the one every lookup finds. Names compare without
// regard to ASCII case. Small contexts are scanned from the newest entry; larger ones keep a
// hash index from the case-folded symbol to its newest entry. Because entries are never
// removed, an entry index stays valid for good: words remember the index they last found
// (`WordPayload::slot`) and re-check it with one comparison.
//
// A Value* returned by a lookup points into the context's value array, which moves when the
// context grows: do not keep it across an append to the same context.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/memory.h"
#include "core/symbol.h"
#include "core/value.h"

struct Context {
    int32_t refs;  // 1 when made; nothing releases a context
    int32_t count;
    int32_t capacity;
    Symbol** names;
    Value* values;
    Context* parent;
    // Hash index: entry index + 1 per slot (0 empty), keyed by folded symbol; built once
    // the context outgrows a short scan.
    int32_t* index;
    int32_t index_capacity;
    // True at entry i when a newer entry with the same name exists (so i is never found).
    bool* shadowed;
    // True once any entry is shadowed: a call into a function frame checks its argument
    // entries, and a cached slot its shadowing mark, only then.
    bool has_shadowed;
    // Function frames: the body series the frame was made for; null for other contexts.
    const Series* frame_body;
    // Each appended name's `name_bit`, never cleared: a clear bit proves a name absent
    // without a search, which is what lookups through a chain of small frames mostly meet.
    uint64_t name_bits;
};

using SymbolList = std::vector<Symbol*, gc_allocator<Symbol*>>;

// The global word space, and the context unbound words are looked up from.
extern Context* root_context;
extern Context* current_context;

Context* context_new();
Context* context_new_child(Context* parent);
// A child context with room for exactly `capacity` entries before it grows (function
// frames, whose entries are known when they are made).
Context* context_new_sized(Context* parent, int32_t capacity);

// Index of the newest entry named `name` (ignoring case), or -1.
int32_t context_find_index(const Context* context, const Symbol* name);
// Address of the value of the newest entry named `name`, or null (also for a null context).
Value* context_find(const Context* context, const Symbol* name);
Value* context_find(const Context* context, std::string_view name);
// Appends an entry (even when the name exists) and returns its index.
int32_t context_append(Context* context, Symbol* name, const Value& value);
int32_t context_append(Context* context, std::string_view name, const Value& value);
// Overwrites the newest entry of that name, or appends one.
Value* context_set(Context* context, Symbol* name, const Value& value);
Value* context_set(Context* context, std::string_view name, const Value& value);

// False only when the context certainly has no entry named `name` (case variants share
// their name bit).
inline bool context_may_have(const Context* context, const Symbol* name) {
    return (context->name_bits & name->name_bit) != 0;
}

// True when the entry at `slot` is the newest entry named `name`: a cached slot is valid.
inline bool context_slot_matches(const Context* context, int32_t slot, const Symbol* name) {
    // One unsigned comparison rejects both a negative slot and one past the entries; the
    // shadowing marks are read only in a context that has any (most frames have none).
    if (static_cast<uint32_t>(slot) >= static_cast<uint32_t>(context->count) ||
        (context->has_shadowed && context->shadowed[slot]))
        return false;
    const Symbol* held = context->names[slot];
    return held == name || held->folded == name->folded;  // same spelling first: no loads
}

// Searches `start`, then its parents; null when no context in the chain has the name.
Value* lookup_chain(const Context* start, const Symbol* name);
// The value slot a word refers to: from its binding when bound, else the current context.
Value* resolve_word(const Value& word);

// Assigns as the `set` native does: the first context in the chain of the word's binding
// (or, unbound, of the current context) that has the name gets the value; when none has
// it, the binding context (or, unbound, the root context) gets a new entry.
void set_word_value(const Value& word, const Value& value);
// Assigns as evaluating a set-word does: a bound word writes to its binding context itself
// (overwriting or appending, parents not consulted); an unbound one writes to the first
// context in the current chain that has the name, else appends to the root context.
void assign_set_word(const Value& word, const Value& value);

// Binding walks visit a block and every nested block, paren and path from their first
// element, and touch only word!, set-word! and get-word! cells.

// Binds every such word to `context`, whether or not the context has the name.
void bind_all(Series* block, Context* context);
// Binds the words whose name the context has; others keep their binding.
void bind_known(Series* block, Context* context);
// As bind_known, also binding words spelled like one of `names` (ignoring case).
void bind_with_names(Series* block, Context* context, const SymbolList& names);
// The names of the top-level set-words of a block, in order, at most 512.
SymbolList collect_set_words(const Series* block);
// Appends each top-level set-word the context lacks, with the value none.
void add_set_words(const Series* block, Context* context);
