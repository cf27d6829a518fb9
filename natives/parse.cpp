// The parse rule engine: rule blocks with `|` alternatives, the keywords, repetition
// counts, captures and paren actions, walked recursively over the rule block while one input
// position moves forward. It never backtracks inside an alternative. Every rule block and
// rule item entered counts against PARSE_DEPTH_LIMIT, so deep or self-recursive rules end
// in an error rather than a C stack overflow.
#include "natives/parse.h"

#include "core/context.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "natives/args.h"
#include "natives/parse_internal.h"

namespace {

enum class Keyword : uint8_t {
    NotKeyword, End, None, Skip, Opt, Any, Some, To, Thru, Copy, Set, Not, And, Into, Bar
};

struct KeywordSymbols {
    Symbol* end = intern_symbol("end");
    Symbol* none = intern_symbol("none");
    Symbol* skip = intern_symbol("skip");
    Symbol* opt = intern_symbol("opt");
    Symbol* any = intern_symbol("any");
    Symbol* some = intern_symbol("some");
    Symbol* to = intern_symbol("to");
    Symbol* thru = intern_symbol("thru");
    Symbol* copy = intern_symbol("copy");
    Symbol* set = intern_symbol("set");
    Symbol* not_ = intern_symbol("not");
    Symbol* and_ = intern_symbol("and");
    Symbol* into = intern_symbol("into");
    Symbol* bar = intern_symbol("|");
};

// Interned by the first parse (the symbol table exists by then) and read through a plain
// pointer afterwards: keyword tests run several times per rule item, and a function-local
// static would cost an initialisation check on each.
const KeywordSymbols* keyword_symbols = nullptr;

// Keywords are told by exact spelling: symbols intern case-sensitively, so `END` is an
// ordinary word.
Keyword keyword_of(const Symbol* symbol) {
    const KeywordSymbols& k = *keyword_symbols;
    switch (symbol->length) {
        case 1: return symbol == k.bar ? Keyword::Bar : Keyword::NotKeyword;
        case 2: return symbol == k.to ? Keyword::To : Keyword::NotKeyword;
        case 3:
            if (symbol == k.end) return Keyword::End;
            if (symbol == k.opt) return Keyword::Opt;
            if (symbol == k.any) return Keyword::Any;
            if (symbol == k.set) return Keyword::Set;
            if (symbol == k.not_) return Keyword::Not;
            if (symbol == k.and_) return Keyword::And;
            return Keyword::NotKeyword;
        case 4:
            if (symbol == k.none) return Keyword::None;
            if (symbol == k.skip) return Keyword::Skip;
            if (symbol == k.some) return Keyword::Some;
            if (symbol == k.thru) return Keyword::Thru;
            if (symbol == k.copy) return Keyword::Copy;
            if (symbol == k.into) return Keyword::Into;
            return Keyword::NotKeyword;
        default: return Keyword::NotKeyword;
    }
}

Keyword keyword_of(const Value& cell) {
    return cell.type == TypeCode::Word ? keyword_of(cell.word.symbol) : Keyword::NotKeyword;
}

// `|` is tested at every item of a rule block, so by its symbol alone.
bool is_bar(const Value& cell) {
    return cell.type == TypeCode::Word && cell.word.symbol == keyword_symbols->bar;
}

// Keywords followed by a rule (and, for copy and set, a word before it).
bool keyword_takes_rule(Keyword keyword) {
    return keyword != Keyword::End && keyword != Keyword::None && keyword != Keyword::Skip &&
           keyword != Keyword::Bar;
}

// Nesting of the rule blocks and items being matched, across nested parse calls.
int parse_depth = 0;

// Thrown when a break or return is pending: set by a paren action, or from outside while
// rules run (a time budget's signal). The evaluation around parse is about to unwind, so
// matching stops at once.
struct ParseAbandoned {};

// Taken by every rule block and item being matched: it bounds their nesting and stops the
// match when an exit is pending.
class DepthGuard {
public:
    DepthGuard() {
        if (pending_exit.kind != PendingExit::None) throw ParseAbandoned{};
        eval_check_stack();  // parse may start with the C stack already deep in recursion
        if (++parse_depth > PARSE_DEPTH_LIMIT) {
            --parse_depth;  // this guard's destructor will not run
            raise_error("stack-overflow", "parse");
        }
    }
    ~DepthGuard() { --parse_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};



// Index just past the rule item starting at `index`: counts and the keywords that take a
// rule take the item after them, `copy` and `set` also their word. Used only when an item
// ends without trying its sub-rule; otherwise the sub-rule's own end is taken, so that a
// long chain such as `opt opt opt ...` is not walked once per link.
int32_t rule_item_end(const Series* rules, int32_t index) {
    while (index < rules->length) {
        const Value& cell = rules->cells()[index];
        if (cell.type == TypeCode::Integer) {
            ++index;
            continue;
        }
        switch (keyword_of(cell)) {
            case Keyword::Copy:
            case Keyword::Set: index += 2; continue;
            case Keyword::Opt:
            case Keyword::Any:
            case Keyword::Some:
            case Keyword::To:
            case Keyword::Thru:
            case Keyword::Not:
            case Keyword::And:
            case Keyword::Into: ++index; continue;
            default: return index + 1;
        }
    }
    return rules->length;
}

bool match_block(const ParseState& state, const Value& rules, int32_t& position);
bool match_item(const ParseState& state, Series* rules, int32_t& index, int32_t& position,
                bool skip_blanks_first);

// The helpers below match a keyword's or count's sub-rule at `rule_index` and report in
// `item_end` where the sub-rule ended (left alone when they never tried it).

// Tries the sub-rule once at `position`.
bool match_sub_rule(const ParseState& state, Series* rules, int32_t rule_index,
                    int32_t& position, int32_t& item_end, bool skip_blanks_first = true) {
    int32_t index = rule_index;
    bool matched = match_item(state, rules, index, position, skip_blanks_first);
    item_end = index;
    return matched;
}

// The rule at `rule_index` when it is a char! or bitset! (written as such or through a
// word) and the input is bytes: `some` and `any` over it run without re-reading the rule.
bool single_byte_rule(const ParseState& state, Series* rules, int32_t rule_index,
                      Value& rule) {
    if (state.is_block || rule_index >= rules->length) return false;
    Value& cell = rules->cells()[rule_index];
    if (cell.type == TypeCode::Word) {
        if (keyword_of(cell.word.symbol) != Keyword::NotKeyword) return false;
        const Value* slot = eval_lookup_word(cell);
        if (!slot) return false;
        rule = *slot;
    } else {
        rule = cell;
    }
    return rule.type == TypeCode::Char || rule.type == TypeCode::Bitset;
}

// `some` (minimum 1) and `any` (minimum 0): repeat until the rule fails or stops moving.
bool match_repeat(const ParseState& state, Series* rules, int32_t rule_index,
                  int32_t& position, int32_t& item_end, int minimum) {
    int64_t matches = 0;
    Value byte_rule;
    if (single_byte_rule(state, rules, rule_index, byte_rule)) {
        item_end = rule_index + 1;
        if (byte_rule.type == TypeCode::Bitset)
            return parse_bitset_run(state, byte_rule, position) >= minimum;
        for (;;) {
            int32_t at = position;
            parse_skip_blanks(state, at);
            if (!parse_match_terminal(state, byte_rule, at, TerminalSource::Word)) break;
            position = at;
            ++matches;
        }
        return matches >= minimum;
    }
    for (;;) {
        int32_t before = position;
        if (!match_sub_rule(state, rules, rule_index, position, item_end)) break;
        ++matches;
        if (position == before) break;
    }
    return matches >= minimum;
}

// `to` and `thru`: the first position from here to the end where the rule matches.
bool match_search(const ParseState& state, Series* rules, int32_t rule_index,
                  int32_t& position, int32_t& item_end, bool thru) {
    for (int32_t start = position; start <= parse_input_length(state); ++start) {
        int32_t end = start;
        if (match_sub_rule(state, rules, rule_index, end, item_end, false)) {
            position = thru ? end : start;
            return true;
        }
    }
    return false;
}

// An integer count n >= 1: the item after it must match n times in a row.
bool match_count(const ParseState& state, Series* rules, int32_t index, int64_t times,
                 int32_t& position, int32_t& item_end) {
    for (int64_t i = 0; i < times; ++i)
        if (!match_sub_rule(state, rules, index + 1, position, item_end)) return false;
    return true;
}

// `copy word rule` and `set word rule`.
bool match_capture(const ParseState& state, Series* rules, int32_t index, int32_t& position,
                   int32_t& item_end, bool copy) {
    if (!copy && !state.is_block) raise_error("invalid-arg", "set");
    if (index + 1 >= rules->length) return false;
    Value target = rules->cells()[index + 1];
    if (!is_bindable_word_kind(target.type)) return false;
    int32_t start = position;
    if (!match_sub_rule(state, rules, index + 2, position, item_end)) return false;
    Value captured;
    if (copy) {
        captured = parse_copy_range(state, start, position);
    } else {
        const Series* input = state.input.series;
        captured = start < input->length ? input->cells()[start] : make_none();
    }
    assign_set_word(target, captured);
    return true;
}

// `into [rules]`: the element here is a series whose whole contents the rules must match.
bool match_into(const ParseState& state, Series* rules, int32_t index, int32_t& position,
                int32_t& item_end) {
    if (index + 1 >= rules->length) return false;
    Value nested_rules = rules->cells()[index + 1];
    if (nested_rules.type != TypeCode::Block) return false;
    item_end = index + 2;
    if (!state.is_block || position >= parse_input_length(state)) return false;
    Value element = state.input.series->cells()[position];
    TypeCode kind = element.type;
    if (kind != TypeCode::String && kind != TypeCode::Binary && kind != TypeCode::Block &&
        kind != TypeCode::Paren)
        return false;
    ParseState inner{element, kind == TypeCode::Block || kind == TypeCode::Paren,
                     state.case_sensitive, state.all};
    int32_t inner_position = element.position < 0 ? 0 : element.position;
    if (inner_position > element.series->length) inner_position = element.series->length;
    if (!match_block(inner, nested_rules, inner_position) ||
        inner_position < element.series->length)
        return false;
    ++position;
    return true;
}

// A word that is not a keyword stands for its value. `word` is the rule block's own cell,
// which remembers where its value was found, as words in code do.
bool match_word_value(const ParseState& state, Value& word, int32_t& position) {
    const Value* slot = eval_lookup_word(word);
    Value value = slot ? *slot : make_unset();
    switch (value.type) {
        case TypeCode::Block: return match_block(state, value, position);
        case TypeCode::Char:
        case TypeCode::String:
        case TypeCode::Bitset:
        case TypeCode::Datatype:
            return parse_match_terminal(state, value, position, TerminalSource::Word);
        case TypeCode::Word:
        case TypeCode::LitWord: return parse_match_word(state, value.word.symbol, position);
        default: return parse_match_word(state, word.word.symbol, position);
    }
}

bool match_keyword(const ParseState& state, Keyword keyword, Series* rules, int32_t index,
                   int32_t& position, int32_t& item_end) {
    const int32_t rule_index = index + 1;
    switch (keyword) {
        case Keyword::End: return position >= parse_input_length(state);
        case Keyword::None:
        case Keyword::Bar: return true;
        case Keyword::Skip:
            if (position >= parse_input_length(state)) return false;
            ++position;
            return true;
        case Keyword::Opt:
            match_sub_rule(state, rules, rule_index, position, item_end);
            return true;
        case Keyword::Any: return match_repeat(state, rules, rule_index, position, item_end, 0);
        case Keyword::Some: return match_repeat(state, rules, rule_index, position, item_end, 1);
        case Keyword::To:
            return match_search(state, rules, rule_index, position, item_end, false);
        case Keyword::Thru:
            return match_search(state, rules, rule_index, position, item_end, true);
        case Keyword::Copy: return match_capture(state, rules, index, position, item_end, true);
        case Keyword::Set: return match_capture(state, rules, index, position, item_end, false);
        case Keyword::Not:
        case Keyword::And: {
            int32_t probe = position;
            bool matched = match_sub_rule(state, rules, rule_index, probe, item_end);
            return matched == (keyword == Keyword::And);
        }
        case Keyword::Into: return match_into(state, rules, index, position, item_end);
        case Keyword::NotKeyword: break;
    }
    return false;
}

// Matches the rule item at `index` and moves `index` past it, matched or not. On failure
// `position` is back where it was.
bool match_item(const ParseState& state, Series* rules, int32_t& index, int32_t& position,
                bool skip_blanks_first) {
    if (index >= rules->length) return false;
    DepthGuard depth;
    const int32_t saved_position = position;
    if (skip_blanks_first) parse_skip_blanks(state, position);
    Value rule = rules->cells()[index];
    int32_t item_end = index + 1;  // single-cell items; the helpers widen it
    bool matched;
    switch (rule.type) {
        case TypeCode::Integer:
            if (rule.integer < 1) {
                // A count below one matches nothing and lets the next item stand alone.
                matched = true;
            } else {
                item_end = -1;
                matched = match_count(state, rules, index, rule.integer, position, item_end);
            }
            break;
        case TypeCode::Word: {
            Keyword keyword = keyword_of(rule.word.symbol);
            if (keyword == Keyword::NotKeyword) {
                matched = match_word_value(state, rules->cells()[index], position);
            } else {
                if (keyword_takes_rule(keyword)) item_end = -1;
                matched = match_keyword(state, keyword, rules, index, position, item_end);
            }
            break;
        }
        case TypeCode::LitWord:
        case TypeCode::GetWord:
            matched = parse_match_word(state, rule.word.symbol, position);
            break;
        case TypeCode::SetWord:
            assign_set_word(rule, make_series_value(state.input.type, state.input.series,
                                                    position));
            matched = true;
            break;
        case TypeCode::Paren:
            do_block(rule);
            if (pending_exit.kind != PendingExit::None) throw ParseAbandoned{};
            matched = true;
            break;
        case TypeCode::Block: matched = match_block(state, rule, position); break;
        default:
            matched = parse_match_terminal(state, rule, position, TerminalSource::Literal);
            break;
    }
    index = item_end >= 0 ? item_end : rule_item_end(rules, index);
    if (!matched) position = saved_position;
    return matched;
}

// A rule block: its alternatives in order, each from the same input position.
bool match_block(const ParseState& state, const Value& rules_value, int32_t& position) {
    DepthGuard depth;
    Series* rules = rules_value.series;
    int32_t index = rules_value.position < 0 ? 0 : rules_value.position;
    const int32_t start = position;
    for (;;) {
        if (index >= rules->length || is_bar(rules->cells()[index])) return true;
        if (match_item(state, rules, index, position, true)) continue;
        position = start;
        while (index < rules->length && !is_bar(rules->cells()[index])) ++index;
        if (index >= rules->length) return false;
        ++index;
    }
}

bool is_parse_input(TypeCode type) {
    return type == TypeCode::String || type == TypeCode::Binary || type == TypeCode::Block;
}

}  // namespace

void native_parse(Value& result, Value* args, int count) {
    static const KeywordSymbols symbols;
    keyword_symbols = &symbols;
    const Value& input = arg_at(args, count, 0);
    const Value& rules = arg_at(args, count, 1);
    const bool all = refinement_set(args, count, 2);
    const bool case_sensitive = refinement_set(args, count, 3);
    result = make_logic(false);
    if (!is_parse_input(input.type)) return;
    if (all && (rules.type == TypeCode::Char || rules.type == TypeCode::String ||
                rules.type == TypeCode::Binary)) {
        // Splitting cuts bytes; a block has none, so it fails like any unmatched input.
        if (input.type != TypeCode::Block) result = parse_split(input, rules);
        return;
    }
    if (rules.type != TypeCode::Block) return;

    // Hold the input and rules in this frame: the slots may be reused by actions' calls.
    const Value held_input = input;
    const Value held_rules = rules;
    ParseState state{held_input, input.type == TypeCode::Block, case_sensitive, all};
    int32_t position = held_input.position < 0 ? 0 : held_input.position;
    if (position > held_input.series->length) position = held_input.series->length;
    try {
        bool matched = match_block(state, held_rules, position);
        result = make_logic(matched && position >= held_input.series->length);
    } catch (const ParseAbandoned&) {
        result = make_none();
    }
}
