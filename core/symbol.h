// Symbols: interned word spellings.
//
// Interning the same bytes always yields the same Symbol, and interning is case-sensitive
// (`Foo` and `foo` are two symbols, each keeping its spelling for mold). Each symbol also
// points at its ASCII-lower-cased twin, so comparing two words without regard to case is a
// comparison of their `folded` pointers. Symbols are never freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Symbol {
    const char* text;  // NUL-terminated spelling
    uint32_t length;
    uint32_t hash;     // of the exact spelling
    Symbol* folded;    // the lower-case twin (itself when already lower case)
    uint64_t name_bit; // one bit chosen by the folded twin's hash; contexts collect them
    bool watched;      // a word of a library run when first mentioned (core/autoload.h)

    std::string_view view() const { return {text, length}; }
};

Symbol* intern_symbol(std::string_view text);

// True when two symbols spell the same word ignoring ASCII case.
inline bool same_word(const Symbol* a, const Symbol* b) { return a->folded == b->folded; }

// Number of distinct spellings interned so far.
size_t symbol_count();
