// The control natives. Blocks run through the evaluator's walk (a loop's body inline, other
// blocks through do_block) and expressions through eval_next, so the evaluator's rules
// (binding, infix look-ahead, pending exits) hold inside them unchanged. Loops share two
// checks: the limit check before each pass and the body check after it; loop words are
// assigned where they are found, else in their own context.
#include "eval/control_natives.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/scoped_global.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "eval/walk.h"
#include "load/load_natives.h"
#include "load/scanner.h"
#include "natives/args.h"
#include "natives/arithmetic.h"
#include "natives/compare.h"

namespace {

// ---- Shared machinery ---------------------------------------------------------------------

bool is_block_or_paren(const Value& value) {
    return value.type == TypeCode::Block || value.type == TypeCode::Paren;
}

// A branch that is not a block: one value evaluated on its own (a word gives its value).
Value run_branch(const Value& branch) {
    return is_block_or_paren(branch) ? do_block(branch) : eval_value(branch);
}

// After a pass: false when the loop must end. A break is consumed here; a return stays
// pending so that the enclosing function call completes it.
bool body_check() {
    if (pending_exit.kind == PendingExit::None) return true;
    if (pending_exit.kind == PendingExit::Break) pending_exit.kind = PendingExit::None;
    return false;
}

// Counts the passes of one loop call against the loop limit.
class LoopCounter {
public:
    LoopCounter() : limit_(loop_limit()) {}
    // True when another pass may run (and counts it).
    bool next_pass() {
        if (limit_ != 0 && passes_ >= limit_) return false;
        ++passes_;
        return true;
    }

private:
    int64_t limit_;
    int64_t passes_ = 0;
};

// Raises expect-arg for a native argument of the wrong datatype.
[[noreturn]] void raise_expect_arg(const char* native, const char* argument,
                                   const char* expected) {
    error_state.expected_types = expected;
    raise_error("expect-arg", native, argument);
}

// The loop word argument: a word of any bindable kind.
Value loop_word_arg(const Value* args, int count, int index, const char* native) {
    const Value word = arg_at(args, count, index);
    if (!is_bindable_word_kind(word.type)) raise_expect_arg(native, "word", "word!");
    return word;
}

// loop_set_word when the word's remembered entry does not hold: searches its first
// context, then the chain, and remembers what it found in the first.
[[gnu::noinline]] void loop_set_word_searching(Value& word, const Value& value) {
    Context* start = word.binding ? word.binding : current_context;
    const Symbol* name = word.word.symbol;
    int32_t entry = context_find_index(start, name);
    if (entry < 0) {
        if (Value* slot = lookup_chain(start->parent, name)) {
            *slot = value;
            return;
        }
        entry = context_append(start, word.word.symbol, value);
    }
    word.word.slot = entry;
    start->values[entry] = value;
}

// Assigns a loop word: the first context in its chain that has the name, else its own
// context (the current one for an unbound word), never the root by default as `set` does.
// The word (a native's own copy) remembers the entry it found in its first context, so
// that the passes after the first skip the search.
inline void loop_set_word(Value& word, const Value& value) {
    Context* start = word.binding ? word.binding : current_context;
    if (context_slot_matches(start, word.word.slot, word.word.symbol))
        start->values[word.word.slot] = value;
    else
        loop_set_word_searching(word, value);
}

// A count argument of loop and repeat; decimals are truncated.
int64_t count_arg(const Value* args, int count, int index, const char* native) {
    const Value value = arg_at(args, count, index);
    if (value.type == TypeCode::Integer) return value.integer;
    if (value.type == TypeCode::Decimal) {
        if (!(value.decimal > -9.2e18 && value.decimal < 9.2e18)) return value.decimal > 0 ? INT64_MAX : 0;
        return static_cast<int64_t>(value.decimal);
    }
    raise_expect_arg(native, "count", "integer!");
}

// ---- Matching for switch -----------------------------------------------------------------

// A switch candidate against the switch value: lax equality, or a datatype against a word
// spelling its name with or without the final "!".
bool datatype_matches_word(const Value& datatype, const Value& word) {
    if (datatype.type != TypeCode::Datatype || !is_bindable_word_kind(word.type)) return false;
    std::string_view name = datatype_name(datatype.datatype);
    std::string_view text = word.word.symbol->view();
    auto equal_ignoring_case = [](std::string_view x, std::string_view y) {
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i) {
            unsigned char p = static_cast<unsigned char>(x[i]);
            unsigned char q = static_cast<unsigned char>(y[i]);
            if (p >= 'A' && p <= 'Z') p += 32;
            if (q >= 'A' && q <= 'Z') q += 32;
            if (p != q) return false;
        }
        return true;
    };
    if (equal_ignoring_case(text, name)) return true;
    return !name.empty() && name.back() == '!' &&
           equal_ignoring_case(text, name.substr(0, name.size() - 1));
}

bool switch_candidate_matches(const Value& candidate, const Value& value) {
    return values_equal(candidate, value, false) || datatype_matches_word(candidate, value) ||
           datatype_matches_word(value, candidate);
}

// ---- The collector of collect and keep ----------------------------------------------------

struct Collector {
    bool active;
    Value target;
};

Collector collector = {};

// ---- forall and forskip -------------------------------------------------------------------

bool is_walkable_series(const Value& value) {
    return value.type == TypeCode::String || value.type == TypeCode::Binary ||
           value.type == TypeCode::Block;
}

void walk_series_word(Value& result, Value word, int64_t step, const Value body) {
    result = make_none();
    Value* slot = resolve_word(word);
    if (!slot || slot->type == TypeCode::Unset) return;
    const Value original = *slot;
    LoopCounter counter;
    while (counter.next_pass()) {
        slot = resolve_word(word);
        if (!slot || !is_walkable_series(*slot) || slot->position >= slot->series->length) break;
        walk_body(body, result);
        if (!body_check()) break;
        slot = resolve_word(word);
        if (!slot || !is_walkable_series(*slot)) break;
        int64_t position = slot->position + step;
        *slot = with_position(*slot, static_cast<int32_t>(position < slot->series->length
                                                               ? position
                                                               : slot->series->length));
    }
    loop_set_word(word, original);
}

// ---- foreach --------------------------------------------------------------------------------

constexpr int FOREACH_MAX_WORDS = 32;

// Without a loop limit `for` still stops after this many passes.
constexpr int64_t FOR_DEFAULT_CAP = 1000000;

}  // namespace

int64_t loop_limit() {
    static const int64_t limit = [] {
        const char* text = std::getenv("DX_LOOP_LIMIT");
        return text ? static_cast<int64_t>(std::strtoll(text, nullptr, 10)) : int64_t{0};
    }();
    return limit;
}

// ---- Conditionals -------------------------------------------------------------------------

void native_if(Value& result, Value* args, int count) {
    result = run_conditional(native_if, args, count);
}

void native_either(Value& result, Value* args, int count) {
    result = run_conditional(native_either, args, count);
}

void native_unless(Value& result, Value* args, int count) {
    result = run_conditional(native_unless, args, count);
}

void native_any(Value& result, Value* args, int count) {
    const Value block = arg_at(args, count, 0);
    if (!is_block_or_paren(block)) {
        result = block;
        return;
    }
    int32_t position = block.position;
    while (position < block.series->length && pending_exit.kind == PendingExit::None) {
        Value value = eval_next(block, position);
        if (is_truthy(value)) {
            result = value;
            return;
        }
    }
    result = make_none();
}

void native_all(Value& result, Value* args, int count) {
    const Value block = arg_at(args, count, 0);
    if (!is_block_or_paren(block)) {
        result = block;
        return;
    }
    result = make_none();
    int32_t position = block.position;
    while (position < block.series->length && pending_exit.kind == PendingExit::None) {
        Value value = eval_next(block, position);
        if (!is_truthy(value)) {
            result = make_none();
            return;
        }
        result = value;
    }
}

void native_case(Value& result, Value* args, int count) {
    const Value block = arg_at(args, count, 0);
    bool all = refinement_set(args, count, 1);
    result = make_none();
    if (block.type != TypeCode::Block) return;
    int32_t position = block.position;
    while (position < block.series->length && pending_exit.kind == PendingExit::None) {
        Value condition = eval_next(block, position);
        if (position >= block.series->length) {
            // A true condition with no branch after it is its own result.
            if (is_truthy(condition)) result = condition;
            return;
        }
        Value branch = *series_cell_at(block.series, position);
        ++position;
        if (!is_truthy(condition)) continue;
        result = run_branch(branch);
        if (!all) return;
    }
}

void native_switch(Value& result, Value* args, int count) {
    const Value value = arg_at(args, count, 0);
    const Value cases = arg_at(args, count, 1);
    if (is_block_or_paren(cases)) {
        bool matched = false;
        for (int32_t i = 0; i < cases.series->length; ++i) {
            Value element = *series_cell_at(cases.series, i);
            if (is_block_or_paren(element)) {
                if (matched) {
                    result = do_block(element);
                    return;
                }
            } else if (!matched && switch_candidate_matches(element, value)) {
                matched = true;
            }
        }
    }
    result = refinement_set(args, count, 2) ? run_branch(arg_at(args, count, 3)) : make_none();
}

// ---- Loops --------------------------------------------------------------------------------

void native_while(Value& result, Value* args, int count) {
    const Value condition = arg_at(args, count, 0);
    const Value body = arg_at(args, count, 1);
    result = make_none();
    LoopCounter counter;
    Value test;
    for (;;) {
        walk_body(condition, test);
        if (!is_truthy(test) || !counter.next_pass()) break;
        walk_body(body, result);
        if (!body_check()) break;
    }
}

void native_until(Value& result, Value* args, int count) {
    const Value body = arg_at(args, count, 0);
    result = make_none();
    LoopCounter counter;
    while (counter.next_pass()) {
        walk_body(body, result);
        if (!body_check() || is_truthy(result)) break;
    }
}

void native_forever(Value& result, Value* args, int count) {
    const Value body = arg_at(args, count, 0);
    result = make_none();
    LoopCounter counter;
    while (counter.next_pass()) {
        walk_body(body, result);
        if (!body_check()) break;
    }
}

void native_loop(Value& result, Value* args, int count) {
    int64_t times = count_arg(args, count, 0, "loop");
    const Value body = arg_at(args, count, 1);
    result = make_none();
    LoopCounter counter;
    for (int64_t i = 0; i < times && counter.next_pass(); ++i) {
        walk_body(body, result);
        if (!body_check()) break;
    }
}

void native_repeat(Value& result, Value* args, int count) {
    Value word = loop_word_arg(args, count, 0, "repeat");
    int64_t times = count_arg(args, count, 1, "repeat");
    const Value body = arg_at(args, count, 2);
    result = make_none();
    LoopCounter counter;
    for (int64_t i = 1; i <= times && counter.next_pass(); ++i) {
        loop_set_word(word, make_integer(i));
        walk_body(body, result);
        if (!body_check()) break;
    }
}

void native_for(Value& result, Value* args, int count) {
    Value word = loop_word_arg(args, count, 0, "for");
    Value current = arg_at(args, count, 1);
    const Value end = arg_at(args, count, 2);
    Value bump = arg_at(args, count, 3);
    const Value body = arg_at(args, count, 4);
    const Value zero = make_decimal(0.0);
    if (compare_values(bump, zero) == 0) bump = make_integer(1);
    bool up = compare_values(zero, bump) < 0;
    int64_t cap = loop_limit() != 0 ? loop_limit() : FOR_DEFAULT_CAP;
    result = make_none();
    for (int64_t passes = 0; passes < cap; ++passes) {
        int order = compare_values(current, end);
        if (up ? order > 0 : order < 0) break;
        loop_set_word(word, current);
        walk_body(body, result);
        if (!body_check()) break;
        current = arithmetic_op(ArithmeticOp::Add, current, bump);
    }
}

void native_foreach(Value& result, Value* args, int count) {
    const Value words_arg = arg_at(args, count, 0);
    const Value data = arg_at(args, count, 1);
    const Value body = arg_at(args, count, 2);
    Value words[FOREACH_MAX_WORDS];
    int word_count = 0;
    if (words_arg.type == TypeCode::Block) {
        for (int32_t i = words_arg.position; i < words_arg.series->length; ++i) {
            const Value& word = *series_cell_at(words_arg.series, i);
            if (!is_bindable_word_kind(word.type)) raise_error("invalid-arg", "foreach");
            if (word_count == FOREACH_MAX_WORDS) raise_error("invalid-arg", "foreach");
            words[word_count++] = word;
        }
        // With no word a pass would never advance through the data.
        if (word_count == 0) raise_error("invalid-arg", "foreach");
    } else {
        words[word_count++] = loop_word_arg(args, count, 0, "foreach");
    }
    result = make_none();
    LoopCounter counter;
    if (is_block_or_paren(data)) {
        // The body may change the block: its length is read afresh on every pass.
        for (int64_t position = data.position;
             position < data.series->length && counter.next_pass(); position += word_count) {
            for (int w = 0; w < word_count; ++w) {
                int64_t index = position + w;
                loop_set_word(words[w], index < data.series->length
                                            ? *series_cell_at(data.series, index)
                                            : make_none());
            }
            walk_body(body, result);
            if (!body_check()) break;
        }
    } else if (data.type == TypeCode::String) {
        for (int64_t position = data.position;
             position < data.series->length && counter.next_pass(); ++position) {
            loop_set_word(words[0], make_char(data.series->bytes()[position]));
            walk_body(body, result);
            if (!body_check()) break;
        }
    }
}

void native_forall(Value& result, Value* args, int count) {
    const Value word = loop_word_arg(args, count, 0, "forall");
    walk_series_word(result, word, 1, arg_at(args, count, 1));
}

void native_forskip(Value& result, Value* args, int count) {
    const Value word = loop_word_arg(args, count, 0, "forskip");
    int64_t step = integer_arg_or(args, count, 1, 1);
    walk_series_word(result, word, step > 0 ? step : 1, arg_at(args, count, 2));
}

void native_remove_each(Value& result, Value* args, int count) {
    Value word = loop_word_arg(args, count, 0, "remove-each");
    const Value data = arg_at(args, count, 1);
    const Value body = arg_at(args, count, 2);
    result = data;
    if (data.type != TypeCode::Block) return;
    int64_t position = data.position;
    while (position < data.series->length) {
        loop_set_word(word, *series_cell_at(data.series, position));
        Value keep_or_drop = run_body(body);
        if (!body_check()) break;
        if (is_truthy(keep_or_drop) && position < data.series->length) {
            series_remove(data.series, position, 1);
        } else {
            ++position;
        }
    }
}

// ---- Block builders -----------------------------------------------------------------------

void native_reduce(Value& result, Value* args, int count) {
    result = reduce_block(arg_at(args, count, 0));
}

void native_compose(Value& result, Value* args, int count) {
    const Value block = arg_at(args, count, 0);
    if (!is_block_or_paren(block)) {
        result = block;
        return;
    }
    Value composed = make_block(block.series->length - block.position);
    for (int32_t i = block.position; i < block.series->length; ++i) {
        Value element = *series_cell_at(block.series, i);
        if (element.type == TypeCode::Paren) {
            Value value = do_block(element);
            if (value.type == TypeCode::Block && value.series->length - value.position == 1) {
                value = *series_cell_at(value.series, value.position);
            }
            series_append_cell(composed.series, value);
        } else {
            series_append_cell(composed.series, element);
        }
    }
    result = composed;
}

void native_collect(Value& result, Value* args, int count) {
    const Value body = arg_at(args, count, 0);
    // The enclosing collection comes back when this one ends, also when its body fails,
    // so a later keep never fills a block nobody will return.
    ScopedGlobal<Collector> scope(collector, Collector{true, make_block()});
    run_body(body);
    result = collector.target;
}

void native_keep(Value& result, Value* args, int count) {
    result = arg_at(args, count, 0);
    if (collector.active) series_append_cell(collector.target.series, result);
}

// ---- Evaluation and ending the process ----------------------------------------------------

void native_do(Value& result, Value* args, int count) {
    const Value value = arg_at(args, count, 0);
    switch (value.type) {
        case TypeCode::Block:
        case TypeCode::Paren:
            result = do_block(value);
            return;
        case TypeCode::String:
            result = do_block(load_text(value.series->text() + value.position));
            return;
        case TypeCode::File:
            result = do_block(load_named_file(value));
            return;
        case TypeCode::Function:
        case TypeCode::Native:
        case TypeCode::Routine: {
            Value no_arguments[1] = {make_none()};
            result = call_callable(value.callable, no_arguments, 0);
            return;
        }
        default:
            result = value;
            return;
    }
}

void native_quit(Value&, Value* args, int count) {
    // The shell sees the status modulo 256, as with any program.
    int64_t status = refinement_set(args, count, 0) ? integer_arg_or(args, count, 1, 0) : 0;
    std::fflush(stdout);
    std::exit(static_cast<int>(status & 0xFF));
}

void native_halt(Value&, Value*, int) {
    std::fflush(stdout);
    std::exit(0);
}
