// The symbol table: an open-addressed hash set of spellings, doubled when half full.
#include "core/symbol.h"

#include <cstring>
#include <string>

#include "core/autoload.h"
#include "core/memory.h"

namespace {

// Holds table_capacity slots, null where empty; the capacity starts at 1024 and only doubles, so
// it is always a power of two and masking a hash with capacity - 1 picks a slot.
Symbol** table = nullptr;  // reached from this global, so the collector keeps it all
size_t table_capacity = 0;
size_t table_count = 0;

uint32_t hash_bytes(std::string_view text) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Linear probing from the slot the hash picks, wrapping through the mask, to the first empty slot;
// it needs a free slot, which the half-full limit in find_or_add keeps.
void place(Symbol** slots, size_t capacity, Symbol* symbol) {
    size_t mask = capacity - 1;
    size_t i = symbol->hash & mask;
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = symbol;
}

// Rehashes with each symbol's stored hash, so no spelling is hashed again; the first call, with
// capacity 0, makes 1024 slots.
void grow_table() {
    size_t capacity = table_capacity ? table_capacity * 2 : 1024;
    auto slots = static_cast<Symbol**>(memory_alloc(capacity * sizeof(Symbol*)));
    for (size_t i = 0; i < table_capacity; ++i)
        if (table[i]) place(slots, capacity, table[i]);
    table = slots;
    table_capacity = capacity;
}

bool has_upper_case(std::string_view text) {
    for (char c : text)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

Symbol* find_or_add(std::string_view text) {
    uint32_t hash = hash_bytes(text);
    // Grows before probing, so a new symbol always finds room: with 512 of 1024 slots used, 512 *
    // 2 >= 1024 and the table becomes 2048.
    if (table_count * 2 >= table_capacity) grow_table();
    size_t mask = table_capacity - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Symbol* symbol = table[i];
        if (!symbol) break;
        // The hash test skips the byte comparison for most colliding spellings.
        if (symbol->hash == hash && symbol->view() == text) return symbol;
    }
    auto symbol = memory_new<Symbol>();
    // One extra byte for the terminating NUL, since the view need not end in one.
    auto spelling = static_cast<char*>(memory_alloc_bytes(text.size() + 1));
    std::memcpy(spelling, text.data(), text.size());
    spelling[text.size()] = 0;
    symbol->text = spelling;
    symbol->length = static_cast<uint32_t>(text.size());
    symbol->hash = hash;
    symbol->folded = symbol;
    // The low six bits of the hash choose the bit: a hash ending in 0x45 gives 69 & 63 = 5, so bit
    // 5.
    symbol->name_bit = uint64_t{1} << (hash & 63);
    place(table, table_capacity, symbol);
    ++table_count;
    return symbol;
}

}  // namespace

Symbol* intern_symbol(std::string_view text) {
    Symbol* symbol = find_or_add(text);
    // Folding runs once per symbol: after it, folded no longer points at the symbol itself, and
    // spellings without an upper-case ASCII letter keep themselves as twin.
    if (symbol->folded == symbol && has_upper_case(text)) {
        char lower[256];
        std::string lowered_storage;
        char* buffer = lower;
        // Spellings of up to 256 bytes are lowered in the stack buffer; longer ones use the
        // string.
        if (text.size() > sizeof lower) {
            lowered_storage.resize(text.size());
            buffer = lowered_storage.data();
        }
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            // Adding 32 turns 'A'..'Z' into 'a'..'z' and leaves every other byte as it is, so
            // "Foo" becomes "foo".
            buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        }
        symbol->folded = find_or_add({buffer, text.size()});
        // Case variants share their twin's bit, so every spelling of a word sets the same bit.
        symbol->name_bit = symbol->folded->name_bit;
    }
    // Testing the twin lets any spelling of a watched word set the flag.
    if (symbol->folded->watched) [[unlikely]] autoload_mentioned = true;
    return symbol;
}

// Counts lower-cased twins made by folding as well as the spellings asked for.
size_t symbol_count() { return table_count; }
