// What the parse rule engine (natives/parse.cpp) and its matchers of single input elements
// (natives/parse_match.cpp) share. Positions are absolute indexes into the input series;
// the input's length is read afresh at every test because paren actions may change it.
#pragma once

#include <cstdint>

#include "core/series.h"
#include "core/symbol.h"
#include "core/value.h"

// One input being matched, and the flags of the parse call.
struct ParseState {
    Value input;          // string!, binary!, block! or (inside `into`) paren!
    bool is_block;        // elements are cells; otherwise bytes
    bool case_sensitive;  // /case
    bool all;             // /all: no blank skipping
};

// How a terminal rule value was reached: through a rule word, a none!-coded datatype also
// matches any one byte of text input.
enum class TerminalSource : uint8_t { Literal, Word };

inline int32_t parse_input_length(const ParseState& state) {
    return state.input.series->length;
}

inline bool parse_is_blank(uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Moves a byte input position over TAB, LF, CR and SPACE unless /all; block input never.
inline void parse_skip_blanks(const ParseState& state, int32_t& position) {
    if (state.all || state.is_block) return;
    const uint8_t* bytes = state.input.series->bytes();
    const int32_t length = state.input.series->length;
    while (position < length && parse_is_blank(bytes[position])) ++position;
}

// `some`/`any` of a bitset over byte input: matches byte after byte (skipping blanks before
// each unless /all, as the general loop does) and returns how many matched; `position` ends
// after the last match.
int64_t parse_bitset_run(const ParseState& state, const Value& bitset, int32_t& position);

// Matches one char!, string!, bitset!, datatype! or other literal value at `position`;
// advances past the match and leaves `position` alone on failure.
bool parse_match_terminal(const ParseState& state, const Value& rule, int32_t& position,
                          TerminalSource source);

// Block input: the element is a word of any kind spelled like `name`, ignoring case.
bool parse_match_word(const ParseState& state, const Symbol* name, int32_t& position);

// A new value holding input elements [from, to): string! for text, binary! for bytes,
// block! for cells; none when nothing lies between.
Value parse_copy_range(const ParseState& state, int32_t from, int32_t to);

// The split mode of parse/all: pieces of the input between occurrences of the delimiter.
Value parse_split(const Value& input, const Value& delimiter);
