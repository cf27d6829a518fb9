// find, select and replace. A search is a matcher (how many elements or bytes match at one
// position, or none) run over candidate positions in one of three orders: forward from
// the index (first or, with /last, last match), the start position alone (/match), or
// backward from the index (/reverse). A search for one value of a key kind in a big block
// searched again and again asks the block's hash index (natives/block_index.h) instead,
// which answers exactly what the scan would.
#include "natives/search_natives.h"

#include <algorithm>

#include "core/context.h"
#include "natives/args.h"
#include "natives/bitset_natives.h"
#include "natives/block_index.h"
#include "natives/compare.h"
#include "natives/series_natives.h"

namespace {

// Slots of find in its long layout; select uses the first eleven.
enum FindSlot {
    FIND_SERIES, FIND_VALUE, FIND_PART, FIND_RANGE, FIND_ONLY, FIND_CASE, FIND_ANY, FIND_WITH,
    FIND_WILD, FIND_SKIP, FIND_SIZE, FIND_MATCH, FIND_TAIL, FIND_LAST, FIND_REVERSE
};

struct FindOptions {
    bool case_sensitive = false;
    bool wildcards = false;
    uint8_t multi_wildcard = '*';
    uint8_t single_wildcard = '?';
    bool match_only = false;  // /match: only the start position
    bool after = false;       // /tail or /match: result after the match
    bool last = false;
    bool reverse = false;
    int64_t part = INT64_MAX;
};

constexpr int64_t NO_MATCH = -1;

bool bytes_equal(const uint8_t* a, const uint8_t* b, int64_t length, bool case_sensitive) {
    if (case_sensitive) return std::equal(a, a + length, b);
    for (int64_t i = 0; i < length; ++i) {
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    }
    return true;
}

// Matches a wildcard pattern at `start`; returns the bytes consumed or NO_MATCH.
int64_t wildcard_match(const uint8_t* text, int64_t start, int64_t end, const uint8_t* pattern,
                       int64_t pattern_length, const FindOptions& options) {
    int64_t t = start, p = 0;
    int64_t restart_pattern = -1, restart_text = 0;
    while (t < end) {
        if (p < pattern_length && pattern[p] == options.multi_wildcard) {
            restart_pattern = ++p;
            restart_text = t;
            continue;
        }
        if (p < pattern_length &&
            (pattern[p] == options.single_wildcard ||
             (options.case_sensitive ? pattern[p] == text[t]
                                     : fold_case(pattern[p]) == fold_case(text[t])))) {
            ++p;
            ++t;
            continue;
        }
        if (p >= pattern_length) break;  // pattern done: the match ends here
        if (restart_pattern < 0) return NO_MATCH;
        p = restart_pattern;
        t = ++restart_text;
    }
    while (p < pattern_length && pattern[p] == options.multi_wildcard) ++p;
    return p < pattern_length ? NO_MATCH : t - start;
}

// Runs `match(position, limit)` over the candidates; returns the position and writes the
// match length, or returns NO_MATCH.
template <typename Match>
int64_t scan_candidates(int64_t index, int64_t end, int64_t length, int64_t value_length,
                        const FindOptions& options, Match match, int64_t& matched) {
    if (options.reverse) {
        for (int64_t p = index - value_length; p >= 0; --p) {
            if ((matched = match(p, length)) != NO_MATCH) return p;
        }
        return NO_MATCH;
    }
    if (options.match_only) {
        matched = match(index, end);
        return matched == NO_MATCH ? NO_MATCH : index;
    }
    int64_t found = NO_MATCH, found_length = 0;
    for (int64_t p = index; p <= end; ++p) {
        int64_t m = match(p, end);
        if (m == NO_MATCH) continue;
        found = p;
        found_length = m;
        if (!options.last) break;
    }
    matched = found_length;
    return found;
}

// The text a search for a string among cells wants, with its end bytes folded once.
struct WantedText {
    ByteRange bytes;
    bool ignore_case;
    int first;  // folded first and last bytes, -1 for the empty text
    int last;
};

WantedText wanted_text(const Value& value, bool ignore_case) {
    ByteRange bytes = value_bytes_from_position(value);
    auto folded = [ignore_case](uint8_t byte) { return ignore_case ? fold_case(byte) : byte; };
    int first = bytes.length > 0 ? folded(bytes.data[0]) : -1;
    int last = bytes.length > 0 ? folded(bytes.data[bytes.length - 1]) : -1;
    return {bytes, ignore_case, first, last};
}

// True when `cell` is a string! whose text equals the wanted text (a string equals no other
// datatype). Cells of another length, first byte or last byte are passed over before the
// full comparison: words that share a stem mostly differ at the end.
[[gnu::always_inline]] inline bool string_cell_equals(const Value& cell,
                                                     const WantedText& wanted) {
    if (cell.type != TypeCode::String) return false;
    const Series* series = cell.series;
    int32_t length = series->length, start = cell.position;
    // One unsigned test covers the usual position inside 0..length.
    if (static_cast<uint32_t>(start) > static_cast<uint32_t>(length))
        start = start < 0 ? 0 : length;
    if (length - start != wanted.bytes.length) return false;
    const uint8_t* text = series->bytes() + start;
    auto folded = [&wanted](uint8_t byte) { return wanted.ignore_case ? fold_case(byte) : byte; };
    if (wanted.bytes.length > 0 && (folded(text[0]) != wanted.first ||
                                    folded(text[wanted.bytes.length - 1]) != wanted.last))
        return false;
    return bytes_equal(text, wanted.bytes.data, wanted.bytes.length, !wanted.ignore_case);
}

int64_t find_in_block(const Value& series, const Value& value, int64_t index, int64_t end,
                      const FindOptions& options, int64_t& matched) {
    const Value* group = &value;
    int64_t group_length = 1;
    if (value.type == TypeCode::Block) {
        group = value.series->cells() + series_value_index(value);
        group_length = series_value_remaining(value);
    }
    if (!options.match_only && block_index_key_kind(value.type) &&
        series.series->length >= INDEX_MIN_LENGTH) {
        // /reverse looks for the last match before the index.
        int64_t from = options.reverse ? 0 : index;
        int64_t to = options.reverse ? std::min<int64_t>(index, series.series->length) : end;
        int64_t found = NO_MATCH;
        if (block_index_find(series.series, value, options.case_sensitive, from, to,
                             options.last || options.reverse, found)) {
            matched = 1;
            return found;
        }
    }
    const Value* cells = series.series->cells();
    if (value.type == TypeCode::String) {
        WantedText wanted = wanted_text(value, !options.case_sensitive);
        if (!options.reverse && !options.match_only && !options.last) {
            // The plain forward search, the common one: a tight walk over the cells.
            matched = 1;
            for (const Value *cell = cells + index, *stop = cells + end; cell < stop; ++cell)
                if (string_cell_equals(*cell, wanted)) return cell - cells;
            return NO_MATCH;
        }
        auto text_match = [&](int64_t p, int64_t limit) -> int64_t {
            return p + 1 <= limit && string_cell_equals(cells[p], wanted) ? 1 : NO_MATCH;
        };
        return scan_candidates(index, end, series.series->length, 1, options, text_match,
                               matched);
    }
    auto match = [&](int64_t p, int64_t limit) -> int64_t {
        if (p + group_length > limit) return NO_MATCH;
        for (int64_t i = 0; i < group_length; ++i) {
            if (!search_equal(cells[p + i], group[i], options.case_sensitive)) return NO_MATCH;
        }
        return group_length;
    };
    return scan_candidates(index, end, series.series->length, group_length, options, match,
                           matched);
}

// A string!, binary! or char! value as the bytes a byte search compares.
bool byte_pattern(const Value& value, const uint8_t*& bytes, int64_t& length) {
    if (value.type == TypeCode::String || value.type == TypeCode::Binary) {
        bytes = value.series->bytes() + series_value_index(value);
        length = series_value_remaining(value);
        return true;
    }
    if (value.type == TypeCode::Char || value.type == TypeCode::Integer) {
        bytes = &value.character;  // the payload's first byte: the char, or the low byte
        length = 1;
        return true;
    }
    return false;
}

int64_t find_in_bytes(const Value& series, const Value& value, int64_t index, int64_t end,
                      const FindOptions& options, int64_t& matched) {
    const uint8_t* text = series.series->bytes();
    int64_t length = series.series->length;
    if (value.type == TypeCode::Bitset) {
        auto match = [&](int64_t p, int64_t limit) -> int64_t {
            return p < limit && bitset_has(value, text[p]) ? 1 : NO_MATCH;
        };
        return scan_candidates(index, end, length, 1, options, match, matched);
    }
    // Forward searches take a string! or char! in text, nothing in a binary; backward
    // searches also take a binary! (and an integer!'s low byte) in either.
    bool usable =
        options.reverse || (series.type != TypeCode::Binary &&
                            (value.type == TypeCode::String || value.type == TypeCode::Char));
    const uint8_t* pattern = nullptr;
    int64_t pattern_length = 0;
    if (!usable || !byte_pattern(value, pattern, pattern_length)) return NO_MATCH;
    if (options.wildcards && value.type == TypeCode::String) {
        auto match = [&](int64_t p, int64_t limit) -> int64_t {
            return wildcard_match(text, p, limit, pattern, pattern_length, options);
        };
        return scan_candidates(index, end, length, pattern_length, options, match, matched);
    }
    auto match = [&](int64_t p, int64_t limit) -> int64_t {
        if (p + pattern_length > limit) return NO_MATCH;
        return bytes_equal(text + p, pattern, pattern_length, options.case_sensitive)
                   ? pattern_length
                   : NO_MATCH;
    };
    return scan_candidates(index, end, length, pattern_length, options, match, matched);
}

// The searched series at the match (after it with /tail or /match), or none.
Value find_value(const Value& series, const Value& value, const FindOptions& options) {
    if (!is_positioned_series(series.type)) return make_none();
    int64_t index = series_value_index(series);
    int64_t end = index + std::min(series_value_remaining(series), options.part);
    int64_t matched = 0;
    int64_t found = is_block_kind(series.type)
                        ? find_in_block(series, value, index, end, options, matched)
                        : find_in_bytes(series, value, index, end, options, matched);
    if (found == NO_MATCH) return make_none();
    return series_value_at(series, options.after ? found + matched : found);
}

FindOptions read_find_options(const Value* args, int count, int slots) {
    count = std::min(count, slots);
    FindOptions options;
    options.case_sensitive = refinement_set(args, count, FIND_CASE);
    options.wildcards = refinement_set(args, count, FIND_ANY);
    if (refinement_set(args, count, FIND_WITH)) {
        const Value& wild = arg_at(args, count, FIND_WILD);
        if (is_text_kind(wild.type) && series_value_remaining(wild) > 0) {
            const uint8_t* bytes = wild.series->bytes() + series_value_index(wild);
            options.multi_wildcard = bytes[0];
            if (series_value_remaining(wild) > 1) options.single_wildcard = bytes[1];
        }
    }
    options.match_only = refinement_set(args, count, FIND_MATCH);
    options.after = options.match_only || refinement_set(args, count, FIND_TAIL);
    options.last = refinement_set(args, count, FIND_LAST);
    options.reverse = refinement_set(args, count, FIND_REVERSE);
    if (refinement_set(args, count, FIND_PART)) {
        options.part =
            part_range_count(args[FIND_SERIES], arg_at(args, count, FIND_RANGE), INT64_MAX);
    }
    return options;
}

}  // namespace

bool search_equal(const Value& element, const Value& value, bool case_sensitive) {
    if (value.type == TypeCode::Datatype) return element.type == value.datatype;
    if (!case_sensitive && element.type == value.type) {
        if (value.type == TypeCode::Char) {
            return fold_case(element.character) == fold_case(value.character);
        }
        if (value.type == TypeCode::String) return text_values_equal(element, value, true);
    }
    return values_equal(element, value, false);
}

void native_find(Value& result, Value* args, int count) {
    FindOptions options = read_find_options(args, count, FIND_REVERSE + 1);
    result = find_value(arg_at(args, count, FIND_SERIES), arg_at(args, count, FIND_VALUE), options);
}

void native_select(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, FIND_SERIES);
    const Value& value = arg_at(args, count, FIND_VALUE);
    if (series.type == TypeCode::Object) {
        Value* field =
            is_word_kind(value.type) ? context_find(series.context, value.word.symbol) : nullptr;
        result = field ? *field : make_none();
        return;
    }
    bool selectable = series.type == TypeCode::String || series.type == TypeCode::Block ||
                      series.type == TypeCode::Paren;
    FindOptions options = read_find_options(args, count, FIND_SIZE + 1);
    options.after = true;
    Value found = selectable ? find_value(series, value, options) : make_none();
    if (found.type == TypeCode::None || series_value_remaining(found) <= 0) {
        result = make_none();
    } else if (found.type == TypeCode::String) {
        result = make_char(found.series->bytes()[found.position]);
    } else {
        result = found.series->cells()[found.position];
    }
}

// Element for element: every element equal to `search` becomes `replace` in a new block.
void native_replace(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    if (series.type != TypeCode::Block) {
        result = series;
        return;
    }
    Value search = arg_at(args, count, 1);
    Value replacement = arg_at(args, count, 2);
    Value block = make_block(series.series->length);
    for (int64_t i = 0; i < series.series->length; ++i) {
        const Value& element = series.series->cells()[i];
        series_append_cell(block.series,
                           values_equal(element, search, false) ? replacement : element);
    }
    result = block;
}
