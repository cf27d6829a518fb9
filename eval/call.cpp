// Calls: collecting arguments from the block being evaluated, invoking natives, and running
// user functions in their frame.
//
// Only the slots a callable uses are initialised. A user function's one frame gets fresh
// value cells for each call (its values pointer is switched to them and back), so a
// recursive call leaves the outer call's values where they are. Argument slots and those
// cells live on a stack of cells that allocates nothing per call.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/scoped_global.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/control_natives.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "eval/walk.h"
#include "natives/compare_natives.h"
#include "natives/math_natives.h"
#include "natives/native_table.h"

Callable* current_native = nullptr;
RoutineCallHandler routine_call_handler = nullptr;

namespace {

// Argument slots and frame snapshots come from one stack of cells held in fixed chunks.
// Taking cells bumps an index; chunks never move, so a native keeps its `args` pointer
// while nested calls take more; a scope gives its cells back when it ends, also when an
// error unwinds through it. Deep recursion then costs little C stack per call.
constexpr int32_t CELL_CHUNK = 8192;
// Most programs never nest deeper than the first chunk, so it starts small (a few pages to
// clear at start-up instead of 256 KB) and each further chunk doubles up to CELL_CHUNK.
constexpr int32_t FIRST_CELL_CHUNK = 512;

constexpr int32_t chunk_capacity(int32_t chunk) {
    if (chunk < 0) return 0;
    return chunk >= 4 ? CELL_CHUNK : FIRST_CELL_CHUNK << chunk;
}
static_assert(chunk_capacity(4) == CELL_CHUNK && chunk_capacity(3) < CELL_CHUNK);

struct CellStack {
    std::vector<Value*, gc_allocator<Value*>> chunks;
    int32_t chunk = -1;
    int32_t top = 0;
    int32_t limit = 0;  // chunk_capacity(chunk)
};

CellStack cell_stack;

// Moves to the next chunk able to hold `count` cells (at most CELL_CHUNK), making chunks
// as needed; a chunk skipped for being too small stays for later scopes.
[[gnu::noinline]] Value* cell_stack_next_chunk(int32_t count) {
    do {
        ++cell_stack.chunk;
        if (cell_stack.chunk == static_cast<int32_t>(cell_stack.chunks.size()))
            cell_stack.chunks.push_back(static_cast<Value*>(
                memory_alloc(sizeof(Value) * chunk_capacity(cell_stack.chunk))));
    } while (chunk_capacity(cell_stack.chunk) < count);
    cell_stack.top = count;
    cell_stack.limit = chunk_capacity(cell_stack.chunk);
    return cell_stack.chunks[cell_stack.chunk];
}

class CellScope {
public:
    // At least one cell is taken, so that even a callable without slots gets a valid
    // pointer.
    explicit CellScope(int32_t count) : saved_chunk_(cell_stack.chunk), saved_top_(cell_stack.top) {
        if (count < 1) count = 1;
        if (count > CELL_CHUNK)
            cells_ = static_cast<Value*>(memory_alloc(sizeof(Value) * count));
        else if (cell_stack.top + count > cell_stack.limit)
            cells_ = take_from_next_chunk(count);
        else {
            cells_ = cell_stack.chunks[cell_stack.chunk] + cell_stack.top;
            cell_stack.top += count;
        }
    }
    ~CellScope() {
        if (cell_stack.chunk != saved_chunk_) [[unlikely]] {
            cell_stack.chunk = saved_chunk_;
            cell_stack.limit = chunk_capacity(saved_chunk_);
        }
        cell_stack.top = saved_top_;
    }
    Value* data() { return cells_; }
    Value& operator[](int i) { return cells_[i]; }
    CellScope(const CellScope&) = delete;
    CellScope& operator=(const CellScope&) = delete;

private:
    // The first scope ever starts the stack on its first chunk; the stack then never goes
    // back below it, so that later outermost calls take the fast path too.
    [[gnu::noinline]] Value* take_from_next_chunk(int32_t count) {
        if (cell_stack.chunk < 0) {
            saved_chunk_ = 0;
            saved_top_ = 0;
        }
        return cell_stack_next_chunk(count);
    }

    int32_t saved_chunk_;
    int32_t saved_top_;
    Value* cells_;
};

[[noreturn, gnu::noinline]] void raise_not_implemented(const Callable* record) {
    raise_error("native-not-implemented", record->name ? record->name->text : "?");
}

// One literal argument: words become plain words, a get-word yields its value.
Value take_literal(const Value& block, int32_t& position) {
    Series* series = block.series;
    if (position >= series->length) return make_unset();
    Value* cell = series->cells() + position++;
    switch (cell->type) {
        case TypeCode::Word:
        case TypeCode::SetWord:
        case TypeCode::LitWord:
            return with_type(*cell, TypeCode::Word);
        case TypeCode::GetWord: {
            Value* slot = eval_lookup_word(*cell);
            return slot ? *slot : make_unset();
        }
        default:
            return *cell;
    }
}

[[gnu::always_inline]] inline Value take_argument(ArgKind kind, const Value& block,
                                                int32_t& position) {
    if (kind == ArgKind::Evaluated) return eval_argument(block, position);
    if (kind == ArgKind::Literal) return take_literal(block, position);
    Series* series = block.series;
    if (position >= series->length) return make_unset();
    return series->cells()[position++];
}

bool next_is_make_or_paren(const Value& block, int32_t position) {
    if (position >= block.series->length) return false;
    const Value& next = block.series->cells()[position];
    if (next.type == TypeCode::Paren) return true;
    static Symbol* const make_word = intern_symbol("make");
    return next.type == TypeCode::Word && same_word(next.word.symbol, make_word);
}

// `make` collects as many arguments as the datatype it makes needs.
[[gnu::noinline]] Value call_make(Callable* record, const Value& block, int32_t& position) {
    Value slots[4];
    int count = 2;
    slots[0] = eval_next(block, position);
    if (slots[0].type == TypeCode::Datatype && slots[0].datatype == TypeCode::Function) {
        slots[1] = eval_next(block, position);
        slots[2] = eval_next(block, position);
        count = 3;
        if (next_is_make_or_paren(block, position)) {
            slots[3] = eval_next(block, position);
            count = 4;
        }
    } else if (slots[0].type == TypeCode::Datatype && slots[0].datatype == TypeCode::Routine) {
        for (int i = 1; i < 4; ++i) slots[i] = eval_next(block, position);
        count = 4;
    } else if (slots[0].type == TypeCode::Datatype && slots[0].datatype == TypeCode::Struct) {
        slots[1] = eval_next(block, position);
        slots[2] = position < block.series->length ? eval_next(block, position) : make_none();
        count = 3;
    } else {
        slots[1] = eval_next(block, position);
    }
    return call_callable(record, slots, count);
}

// `do` of a function value calls that function with arguments from the same block.
[[gnu::noinline]] Value call_do(Callable* record, const Value& block, int32_t& position) {
    Value target = eval_next(block, position);
    if (target.type == TypeCode::Function || target.type == TypeCode::Native)
        return collect_and_call(target.callable, block, position);
    return call_callable(record, &target, 1);
}

// Index of the refinement spelled exactly `name` (case-sensitive), or -1.
inline int find_refinement(const Callable* record, const Symbol* name) {
    for (int r = 0; r < record->refinement_count; ++r)
        if (record->refinement_names[r] == name) return r;
    return -1;
}

// Slot of each refinement's flag; the arguments follow it.
inline int refinement_flag_slot(const Callable* record, int refinement) {
    int slot = record->arg_count;
    for (int r = 0; r < refinement; ++r) slot += record->refinement_arg_counts[r] + 1;
    return slot;
}

inline int refinement_first_arg(const Callable* record, int refinement) {
    int first = 0;
    for (int r = 0; r < refinement; ++r) first += record->refinement_arg_counts[r];
    return first;
}

// Fills refinement r's argument slots; path refinements always evaluate.
void fill_refinement(const Callable* record, int refinement, Value* slots, const Value& block,
                     int32_t& position, bool by_kinds) {
    int flag = refinement_flag_slot(record, refinement);
    int first = refinement_first_arg(record, refinement);
    for (int k = 0; k < record->refinement_arg_counts[refinement]; ++k) {
        ArgKind kind = by_kinds ? record->refinement_arg_kinds[first + k] : ArgKind::Evaluated;
        Value argument = take_argument(kind, block, position);
        if (flag + 1 + k < MAX_SLOTS) slots[flag + 1 + k] = argument;
    }
}

inline Value run_native(Callable* record, NativeHandler handler, Value* args, int count) {
    ScopedGlobal<Callable*> scope(current_native, record);
    Value result = make_none();
    handler(result, args, count);
    return result;
}

// Drops frame entries appended during a call, re-appending the kept ones so that the
// lookup index and the shadowing marks describe only them.
void truncate_frame(Context* frame, int32_t count) {
    frame->count = 0;
    frame->index = nullptr;
    frame->index_capacity = 0;
    std::memset(frame->shadowed, 0, static_cast<size_t>(frame->capacity));
    frame->has_shadowed = false;
    for (int32_t i = 0; i < count; ++i) context_append(frame, frame->names[i], frame->values[i]);
}

// One call's values for a function's frame. The cells are taken when the call starts
// (before its arguments are evaluated, so nested calls take cells above them); `enter`
// copies the frame's entries past the argument slots (its locals: a recursive call starts
// from the outer call's values) and points the frame at the cells; the end of the scope
// points it back, also when an error unwinds through the call. Entries appended during
// the call are dropped then.
class FrameActivation {
public:
    FrameActivation(Context* frame, int32_t slots)
        : frame_(frame), slots_(slots), room_(frame->capacity), cells_(frame->capacity) {}
    Value* slots() { return cells_.data(); }
    void enter() {
        saved_values_ = frame_->values;
        saved_count_ = frame_->count;
        Value* cells = cells_.data();
        // Evaluating the arguments outgrew the frame: a heap array of its new size instead.
        if (frame_->capacity > room_) cells = widen(cells);
        if (saved_count_ > slots_)
            std::memcpy(static_cast<void*>(cells + slots_), saved_values_ + slots_,
                        sizeof(Value) * static_cast<size_t>(saved_count_ - slots_));
        frame_->values = active_ = cells;
        entered_ = true;
        if (frame_->has_shadowed)
            for (int32_t i = 0; i < slots_; ++i)
                if (frame_->shadowed[i]) return redirect_shadowed_slots();
    }
    ~FrameActivation() {
        if (!entered_) return;
        if (frame_->values == active_ && frame_->count == saved_count_) {
            frame_->values = saved_values_;
            return;
        }
        leave_changed();
    }
    FrameActivation(const FrameActivation&) = delete;
    FrameActivation& operator=(const FrameActivation&) = delete;

private:
    [[gnu::noinline]] Value* widen(const Value* cells) {
        auto* wider = static_cast<Value*>(memory_alloc(sizeof(Value) * frame_->capacity));
        std::memcpy(static_cast<void*>(wider), cells, sizeof(Value) * static_cast<size_t>(slots_));
        return wider;
    }
    // A slot whose name a later entry repeats (`func [a /local a]`): its value goes to
    // the newest entry of the name, the one the body finds, slot by slot in order.
    [[gnu::noinline]] void redirect_shadowed_slots() {
        std::vector<Value, gc_allocator<Value>> passed(active_, active_ + slots_);
        for (int32_t i = 0; i < slots_; ++i) {
            int32_t entry = frame_->shadowed[i] ? context_find_index(frame_, frame_->names[i]) : i;
            active_[entry] = passed[static_cast<size_t>(i)];
        }
    }
    // The call appended entries (the frame may have moved to larger arrays): the values
    // from before the call go back in an array as large as the frame now is.
    [[gnu::noinline]] void leave_changed() {
        Value* values = saved_values_;
        if (frame_->capacity > room_ && frame_->values != active_) {
            values = static_cast<Value*>(memory_alloc(sizeof(Value) * frame_->capacity));
            std::memcpy(static_cast<void*>(values), saved_values_,
                        sizeof(Value) * static_cast<size_t>(saved_count_));
        }
        frame_->values = values;
        if (frame_->count != saved_count_) truncate_frame(frame_, saved_count_);
    }

    Context* frame_;
    int32_t slots_;
    int32_t room_;
    CellScope cells_;
    Value* saved_values_ = nullptr;
    Value* active_ = nullptr;
    int32_t saved_count_ = 0;
    bool entered_ = false;
};

// A function's body run in its frame; a pending return ends here with its value. Callers
// have checked the stack.
[[gnu::always_inline]] inline Value run_function_body(Callable* record, Context* frame) {
    Value result;
    if (is_block_kind(record->body.type))
        walk_block(record->body, 0, frame, result);
    else
        result = record->body;
    if (pending_exit.kind == PendingExit::Return) {
        result = pending_exit.value;
        clear_pending_exit();
    }
    return result;
}

// A function's own frame holds its argument slots as its first entries, in slot order
// (make_function and clone_function build it so; entries are never removed). A frame
// that lacks them (a copy of one that had none) is not used; each call then gets a fresh
// context.
inline bool frame_takes_slots(const Callable* record) {
    return record->frame && record->frame->count >= record->slot_count;
}

Value call_in_fresh_context(Callable* record, Value* args, int count) {
    Context* frame = context_new_child(current_context);
    int slot = 0;
    auto set = [&](Symbol* name) {
        context_set(frame, name, slot < count ? args[slot] : make_none());
        ++slot;
    };
    for (int i = 0; i < record->arg_count; ++i) set(record->arg_names[i]);
    int argument = 0;
    for (int r = 0; r < record->refinement_count; ++r) {
        set(record->refinement_names[r]);
        for (int k = 0; k < record->refinement_arg_counts[r]; ++k)
            set(record->refinement_arg_names[argument++]);
    }
    return run_function_body(record, frame);
}

// Calls with ready slots (apply, comparators, operators) reach here without passing
// collect_and_call's stack check: this one stops runaway recursion through them.
// An error leaving the call is noted in the error trace on its way out.
Value call_function(Callable* record, Value* args, int count) {
    eval_check_stack();
    try {
        if (!frame_takes_slots(record)) return call_in_fresh_context(record, args, count);
        int slots = record->slot_count;
        FrameActivation activation(record->frame, slots);
        Value* cells = activation.slots();
        int passed = std::max(0, std::min(count, slots));
        std::memcpy(static_cast<void*>(cells), args, sizeof(Value) * static_cast<size_t>(passed));
        for (int i = passed; i < slots; ++i) cells[i] = make_none();
        activation.enter();
        return run_function_body(record, record->frame);
    } catch (const RaisedError&) {
        error_trace_note_call(record);
        throw;
    }
}

// Fills the ordinary argument slots from the block. Each argument is built in its slot (no
// temporary copy); nested calls take cells above these, so the slot stays put while the
// argument is evaluated.
[[gnu::always_inline]] inline void collect_arguments(const Callable* record, Value* slots,
                                                     const Value& block, int32_t& position) {
    for (int i = 0; i < record->arg_count; ++i)
        new (&slots[i]) Value(take_argument(record->arg_kinds[i], block, position));
}

// True when a refinement is written right after the arguments (`append/only` aside, the
// rare way to pass one).
inline bool next_is_refinement(const Value& block, int32_t position) {
    return position < block.series->length &&
           block.series->cells()[position].type == TypeCode::Refinement;
}

// Fills the refinements a path hands over and those written after the arguments, each with
// its flag set; their slots already hold none.
[[gnu::noinline]] void collect_refinements(const Callable* record, Value* slots, int slot_count,
                                           const Value& block, int32_t& position,
                                           Symbol* const* refinements, int refinement_count) {
    uint64_t used = 0;
    refinement_count = std::min(refinement_count, MAX_PATH_REFINEMENTS);
    for (int i = 0; i < refinement_count; ++i) {
        int r = find_refinement(record, refinements[i]);
        if (r < 0) continue;
        used |= uint64_t{1} << r;
        fill_refinement(record, r, slots, block, position, false);
    }
    while (position < block.series->length) {
        const Value& next = block.series->cells()[position];
        if (next.type != TypeCode::Refinement) break;
        int r = find_refinement(record, next.word.symbol);
        if (r < 0 || (used & (uint64_t{1} << r))) break;
        ++position;
        used |= uint64_t{1} << r;
        fill_refinement(record, r, slots, block, position, true);
    }
    // Only the used flags are set, walking the layout once (declarations give natives such
    // as find a dozen refinements).
    for (int r = 0, flag = record->arg_count; used != 0 && r < record->refinement_count;
         flag += record->refinement_arg_counts[r] + 1, ++r) {
        if ((used & (uint64_t{1} << r)) && flag < slot_count) {
            slots[flag] = make_logic(true);
            used &= ~(uint64_t{1} << r);
        }
    }
}

// Fills a call's slots from the block: the arguments, then the refinements, whose scan runs
// only when a path hands some over or one follows the arguments. Returns how many slots
// the call passes: only the arguments when no refinement is used, since handlers and
// functions read every slot past the count as none (as after `apply` with few values).
[[gnu::always_inline]] inline int collect_slots(Callable* record, Value* slots, int slot_count,
                                                const Value& block, int32_t& position,
                                                Symbol* const* refinements,
                                                int refinement_count) {
    collect_arguments(record, slots, block, position);
    if (record->refinement_count == 0 ||
        (refinement_count == 0 && !next_is_refinement(block, position)))
        return record->arg_count;
    for (int i = record->arg_count; i < slot_count; ++i) slots[i] = make_none();
    collect_refinements(record, slots, slot_count, block, position, refinements,
                        refinement_count);
    return slot_count;
}

// The table rows of `do` and `make`. The table is constant data, so these are known before
// any code runs.
const int DO_ROW = native_index("do");
const int MAKE_ROW = native_index("make");

// Natives with no refinements and at most this many arguments get their slots on the C
// stack.
constexpr int INLINE_NATIVE_ARGS = 4;
// Natives with refinements and at most this many slots in all get them there too.
constexpr int INLINE_NATIVE_SLOTS = 8;

// Every callable the kinds below do not cover: `do` and `make` (they take their arguments
// their own way, whichever handler runs them), routines, natives not yet resolved or with
// many slots, functions with refinements or without a frame of their own.
[[gnu::noinline]] Value collect_and_call_general(Callable* record, const Value& block,
                                                 int32_t& position, Symbol* const* refinements,
                                                 int refinement_count) {
    if (record->is_native) {
        if (record->native_index == DO_ROW) return call_do(record, block, position);
        if (record->native_index == MAKE_ROW) return call_make(record, block, position);
    }
    int slot_count = std::min<int>(record->slot_count, MAX_SLOTS);
    CellScope slots(slot_count);
    int passed = collect_slots(record, slots.data(), slot_count, block, position, refinements,
                               refinement_count);
    if (record->is_native) return call_callable(record, slots.data(), passed);
    try {
        return call_callable(record, slots.data(), passed);
    } catch (const RaisedError&) {
        // call_function noted the call; this is where it was made.
        error_trace_note_call_site(block, position);
        throw;
    }
}

// The body of both entry points, inlined into each so that the plain call (every word that
// names a function) carries no path-refinement work.
[[gnu::always_inline]] inline Value collect_and_call_with(Callable* record, const Value& block,
                                                          int32_t& position,
                                                          Symbol* const* refinements,
                                                          int refinement_count) {
    eval_check_stack();
    switch (record->call_kind) {
        case CallKind::Native: {
            Value args[INLINE_NATIVE_ARGS];
            collect_arguments(record, args, block, position);
            return run_native(record, record->handler, args, record->arg_count);
        }
        case CallKind::Conditional: {
            // The commonest natives: their branch runs from here.
            Value args[INLINE_NATIVE_ARGS];
            collect_arguments(record, args, block, position);
            const Value* branch = conditional_branch(record->handler, args, record->arg_count);
            // walk_body, with a plain value answered as it stands (no copy through a result).
            if (!branch) return make_none();
            if (branch->type != TypeCode::Block && branch->type != TypeCode::Paren) return *branch;
            Value result;
            walk_cells(*branch, 0, result);
            return result;
        }
        case CallKind::RefinedNative: {
            Value slots[INLINE_NATIVE_SLOTS];
            int passed = collect_slots(record, slots, record->slot_count, block, position,
                                       refinements, refinement_count);
            return run_native(record, record->handler, slots, passed);
        }
        case CallKind::Function: {
            // The arguments are evaluated straight into the call's frame cells. An error
            // leaving the body is noted in the error trace on its way out.
            FrameActivation activation(record->frame, record->slot_count);
            collect_arguments(record, activation.slots(), block, position);
            activation.enter();
            try {
                return run_function_body(record, record->frame);
            } catch (const RaisedError&) {
                error_trace_note_call(record);
                error_trace_note_call_site(block, position);
                throw;
            }
        }
        case CallKind::General:
            break;
    }
    return collect_and_call_general(record, block, position, refinements, refinement_count);
}

}  // namespace

Value collect_and_call(Callable* record, const Value& block, int32_t& position) {
    return collect_and_call_with(record, block, position, nullptr, 0);
}

Value collect_and_call_refined(Callable* record, const Value& block, int32_t& position,
                               Symbol* const* refinements, int refinement_count) {
    return collect_and_call_with(record, block, position, refinements, refinement_count);
}

void cell_stack_clear_spare() {
    for (int32_t c = cell_stack.chunk < 0 ? 0 : cell_stack.chunk;
         c < static_cast<int32_t>(cell_stack.chunks.size()); ++c) {
        int32_t from = c == cell_stack.chunk ? cell_stack.top : 0;
        std::memset(static_cast<void*>(cell_stack.chunks[c] + from), 0,
                    sizeof(Value) * static_cast<size_t>(chunk_capacity(c) - from));
    }
}

namespace {

IntegerOperator integer_operator_of(NativeHandler handler) {
    struct Row {
        NativeHandler handler;
        IntegerOperator code;
    };
    static const Row rows[] = {
        {native_add, IntegerOperator::Add},
        {native_subtract, IntegerOperator::Subtract},
        {native_multiply, IntegerOperator::Multiply},
        {native_remainder, IntegerOperator::Remainder},
        {native_lesser_q, IntegerOperator::Lesser},
        {native_greater_q, IntegerOperator::Greater},
        {native_equal_q, IntegerOperator::Equal},
        {native_not_equal_q, IntegerOperator::NotEqual},
        {native_lesser_or_equal_q, IntegerOperator::LesserOrEqual},
        {native_greater_or_equal_q, IntegerOperator::GreaterOrEqual},
    };
    for (const Row& row : rows)
        if (handler && row.handler == handler) return row.code;
    return IntegerOperator::None;
}

}  // namespace

void callable_classify(Callable* record) {
    record->call_kind = CallKind::General;
    record->integer_operator = IntegerOperator::None;
    if (record->is_routine) return;
    if (!record->is_native) {
        if (record->refinement_count == 0 && frame_takes_slots(record))
            record->call_kind = CallKind::Function;
        return;
    }
    NativeHandler handler = record->handler;
    int row = record->native_index;
    if (!handler || row < 0 || row == DO_ROW || row == MAKE_ROW) return;
    record->integer_operator = integer_operator_of(handler);
    if (record->refinement_count == 0 && record->arg_count <= INLINE_NATIVE_ARGS)
        record->call_kind = is_conditional(handler) ? CallKind::Conditional : CallKind::Native;
    else if (record->slot_count <= INLINE_NATIVE_SLOTS)
        record->call_kind = CallKind::RefinedNative;
}

Value call_callable(Callable* record, Value* args, int count) {
    switch (record->call_kind) {
        case CallKind::Native:
        case CallKind::Conditional:
        case CallKind::RefinedNative:
            return run_native(record, record->handler, args, count);
        default:
            break;
    }
    if (record->is_routine) {
        if (!routine_call_handler) raise_not_implemented(record);
        return routine_call_handler(record, args, count);
    }
    if (record->is_native) {
        if (record->native_index < 0) raise_not_implemented(record);
        NativeHandler handler = record->handler;
        if (!handler) {
            handler = record->handler = NATIVE_TABLE[record->native_index].handler;
            callable_classify(record);
        }
        return run_native(record, handler, args, count);
    }
    return call_function(record, args, count);
}
