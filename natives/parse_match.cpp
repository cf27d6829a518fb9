// Matching one rule value against one place of the input, for byte input (string! and
// binary!) and cell input (block! and paren!), plus the captures and the split mode.
// These run once per byte in loops such as `some digit`, so they read the series in place
// and allocate nothing.
#include <cstring>

#include "natives/bitset_natives.h"
#include "natives/compare.h"
#include "natives/parse_internal.h"

namespace {

// Raises only 'A' to 'Z'; every other byte, including each byte of 128 and above, passes through
// unchanged, so case-blind matching folds ASCII letters only.
inline uint8_t fold_ascii(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte + ('a' - 'A')) : byte;
}

// Plain equality is tested first, so with /case no folding happens; for example 'A' against 'a' is
// true only without /case.
inline bool bytes_equal(uint8_t a, uint8_t b, bool case_sensitive) {
    return a == b || (!case_sensitive && fold_ascii(a) == fold_ascii(b));
}

}  // namespace

// Blanks are skipped onto the scratch index `at`, and `position` moves only when a byte matches,
// so blanks after the last match stay unconsumed. For example, "1 2 x" with a digit set from 0
// gives 2 matches and leaves `position` at 3, just after the '2'.
int64_t parse_bitset_run(const ParseState& state, const Value& bitset, int32_t& position) {
    const uint8_t* bytes = state.input.series->bytes();
    const int32_t length = state.input.series->length;
    int64_t matches = 0;
    for (;;) {
        int32_t at = position;
        if (!state.all)
            while (at < length && parse_is_blank(bytes[at])) ++at;
        // End of input or a byte outside the set ends the run; zero matches is a normal return,
        // and the caller decides whether that fails `some`.
        if (at >= length || !bitset_has(bitset, bytes[at])) return matches;
        position = at + 1;
        ++matches;
    }
}

namespace {

bool match_bytes(const ParseState& state, const Value& rule, int32_t& position,
                 TerminalSource source) {
    const Series* input = state.input.series;
    const int32_t length = input->length;
    const uint8_t* bytes = input->bytes();
    switch (rule.type) {
        case TypeCode::Char:
            // A char rule needs a byte at `position`; at the end of input it fails without
            // reading.
            if (position >= length ||
                !bytes_equal(bytes[position], rule.character, state.case_sensitive))
                return false;
            ++position;
            return true;
        case TypeCode::String: {
            // The rule string is taken from its own position onward, and an empty rule text
            // matches in place without advancing.
            ByteRange text = value_bytes_from_position(rule);
            // Subtracting from `length` keeps the bound check free of overflow; for example, with
            // length 5 and a 3-byte rule only positions 0 to 2 pass, and a rule longer than the
            // rest always fails here.
            if (position < 0 || position > length - text.length) return false;
            const uint8_t* here = bytes + position;
            if (state.case_sensitive) {
                if (std::memcmp(here, text.data, static_cast<size_t>(text.length)) != 0)
                    return false;
            } else {
                for (int32_t i = 0; i < text.length; ++i)
                    if (!bytes_equal(here[i], text.data[i], false)) return false;
            }
            position += text.length;
            return true;
        }
        case TypeCode::Bitset:
            if (position >= length || !bitset_has(rule, bytes[position])) return false;
            ++position;
            return true;
        // In byte input, integer! and char! each consume any one byte, and none! does so only when
        // reached through a rule word; no other datatype matches a byte.
        case TypeCode::Datatype:
            if (position >= length) return false;
            if (rule.datatype == TypeCode::Integer || rule.datatype == TypeCode::Char ||
                (source == TerminalSource::Word && rule.datatype == TypeCode::None)) {
                ++position;
                return true;
            }
            return false;
        // Any other rule type never matches byte input.
        default:
            return false;
    }
}

bool match_cell(const ParseState& state, const Value& rule, int32_t& position) {
    const Series* input = state.input.series;
    // Negative positions and the end of input fail before any cell is read.
    if (position < 0 || position >= input->length) return false;
    const Value& element = input->cells()[position];
    bool matched;
    switch (rule.type) {
        case TypeCode::Char:
            matched = element.type == TypeCode::Char &&
                      bytes_equal(element.character, rule.character, state.case_sensitive);
            break;
        case TypeCode::String:
            // Without /case, only a string! element can match, compared through text_values_equal;
            // with /case, the comparison goes through values_equal, whatever the element's type.
            matched = state.case_sensitive ? values_equal(element, rule, false)
                                           : element.type == TypeCode::String &&
                                                 text_values_equal(element, rule, true);
            break;
        case TypeCode::Bitset:
            // A bitset rule never matches a cell.
            matched = false;
            break;
        case TypeCode::Datatype:
            // A none! datatype matches any one element of any type, whatever the source; any other
            // datatype needs exactly that type code.
            matched = rule.datatype == TypeCode::None || element.type == rule.datatype;
            break;
        default:
            matched = values_equal(element, rule, false);
            break;
    }
    if (matched) ++position;
    return matched;
}

}  // namespace

bool parse_match_terminal(const ParseState& state, const Value& rule, int32_t& position,
                          TerminalSource source) {
    // Only the kind of the input picks the matcher, so `source` has an effect on byte input alone.
    return state.is_block ? match_cell(state, rule, position)
                          : match_bytes(state, rule, position, source);
}

bool parse_match_word(const ParseState& state, const Symbol* name, int32_t& position) {
    // Text and binary input never match a word rule.
    if (!state.is_block) return false;
    const Series* input = state.input.series;
    if (position < 0 || position >= input->length) return false;
    const Value& element = input->cells()[position];
    // Any kind accepted by is_word_kind qualifies, compared by symbol through same_word.
    if (!is_word_kind(element.type) || !same_word(element.word.symbol, name)) return false;
    ++position;
    return true;
}

Value parse_copy_range(const ParseState& state, int32_t from, int32_t to) {
    Series* input = state.input.series;
    // The range is clamped to the input, so a stale `to` after an action shortened the series
    // copies up to the new end; for example, from 3 to 10 on length 6 copies 3 elements.
    if (to > input->length) to = input->length;
    if (from < 0) from = 0;
    // An empty or reversed range yields none, not an empty series.
    if (to <= from) return make_none();
    // Paren input also yields a block!, and binary input stays binary!.
    TypeCode kind = state.is_block ? TypeCode::Block
                    : state.input.type == TypeCode::Binary ? TypeCode::Binary
                                                            : TypeCode::String;
    return make_series_value(kind, series_copy_range(input, from, to - from), 0);
}

Value parse_split(const Value& input, const Value& delimiter) {
    uint8_t single;
    ByteRange separator;
    if (delimiter.type == TypeCode::Char) {
        single = delimiter.character;
        // A char delimiter is viewed as a one-byte range over the local `single`, which lives
        // until the function returns.
        separator = {&single, 1};
    } else {
        separator = value_bytes_from_position(delimiter);
    }
    Value pieces = make_block();
    if (separator.length == 0) {
        // With an empty separator the block holds the input value itself as its only piece.
        series_append_cell(pieces.series, input);
        return pieces;
    }
    ByteRange text = value_bytes_from_position(input);
    // This is the last index where a whole separator still fits. If the separator is longer than
    // the text it is negative, the loop is skipped, and the whole text becomes one piece.
    const int32_t last_start = text.length - separator.length;
    int32_t piece_start = 0;
    int32_t i = 0;
    while (i <= last_start) {
        // memchr only finds candidates for the separator's first byte within [i, last_start]; a
        // failed full compare steps one byte past the candidate.
        const void* hit = std::memchr(text.data + i, separator.data[0],
                                      static_cast<size_t>(last_start - i + 1));
        if (!hit) break;
        i = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - text.data);
        if (std::memcmp(text.data + i, separator.data, static_cast<size_t>(separator.length))) {
            ++i;
            continue;
        }
        const char* piece = reinterpret_cast<const char*>(text.data) + piece_start;
        // The piece runs from `piece_start` up to the hit, so adjacent separators give empty
        // strings; matching is byte-exact, without case folding.
        series_append_cell(pieces.series,
                           make_string({piece, static_cast<size_t>(i - piece_start)}));
        i += separator.length;
        piece_start = i;
    }
    const char* rest = reinterpret_cast<const char*>(text.data) + piece_start;
    // The rest after the last separator is always appended, so n separators give n+1 pieces. For
    // example, "a,,b" split on ',' gives "a", "" and "b", and a trailing separator gives a
    // trailing "".
    series_append_cell(pieces.series,
                       make_string({rest, static_cast<size_t>(text.length - piece_start)}));
    return pieces;
}
