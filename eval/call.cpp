// Calls: collecting arguments from the block being evaluated, invoking natives, and running
// user functions in their frame.
//
// Only the slots a callable uses are initialised; a user function's frame is saved before
// the call and put back after it, copying only the frame's used cells. Both live on a
// stack of cells that allocates nothing per call.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "natives/native_table.h"

Callable* current_native = nullptr;
RoutineCallHandler routine_call_handler = nullptr;

namespace {

// Argument slots and frame snapshots come from one stack of cells held in fixed chunks.
// Taking cells bumps an index; chunks never move, so a native keeps its `args` pointer
// while nested calls take more; a scope gives its cells back when it ends, also when an
// error unwinds through it. Deep recursion then costs little C stack per call.
constexpr int32_t CELL_CHUNK = 8192;

struct CellStack {
    std::vector<Value*, gc_allocator<Value*>> chunks;
    int32_t chunk = -1;
    int32_t top = CELL_CHUNK;
};

CellStack cell_stack;

[[gnu::noinline]] Value* cell_stack_next_chunk(int32_t count) {
    ++cell_stack.chunk;
    if (cell_stack.chunk == static_cast<int32_t>(cell_stack.chunks.size()))
        cell_stack.chunks.push_back(static_cast<Value*>(memory_alloc(sizeof(Value) * CELL_CHUNK)));
    cell_stack.top = count;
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
        else if (cell_stack.top + count > CELL_CHUNK)
            cells_ = cell_stack_next_chunk(count);
        else {
            cells_ = cell_stack.chunks[cell_stack.chunk] + cell_stack.top;
            cell_stack.top += count;
        }
    }
    ~CellScope() {
        cell_stack.chunk = saved_chunk_;
        cell_stack.top = saved_top_;
    }
    Value* data() { return cells_; }
    Value& operator[](int i) { return cells_[i]; }
    CellScope(const CellScope&) = delete;
    CellScope& operator=(const CellScope&) = delete;

private:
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
        case TypeCode::LitWord: {
            Value word = *cell;
            word.type = TypeCode::Word;
            return word;
        }
        case TypeCode::GetWord: {
            Value* slot = eval_lookup_word(*cell);
            return slot ? *slot : make_unset();
        }
        default:
            return *cell;
    }
}

inline Value take_argument(ArgKind kind, const Value& block, int32_t& position) {
    if (kind == ArgKind::Evaluated) return eval_next(block, position);
    if (kind == ArgKind::Literal) return take_literal(block, position);
    Series* series = block.series;
    if (position >= series->length) return make_unset();
    return series->cells()[position++];
}

int native_row(const char* name) { return native_index(name); }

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

// The body of both entry points, inlined into each so that the plain call (every word that
// names a function) carries no path-refinement work.
[[gnu::always_inline]] inline Value collect_and_call_with(Callable* record, const Value& block,
                                                          int32_t& position,
                                                          Symbol* const* refinements,
                                                          int refinement_count) {
    eval_check_stack();
    if (record->is_native && record->native_index >= 0) {
        static const int do_row = native_row("do");
        static const int make_row = native_row("make");
        if (record->native_index == do_row) return call_do(record, block, position);
        if (record->native_index == make_row) return call_make(record, block, position);
    }
    int slot_count = std::min<int>(record->slot_count, MAX_SLOTS);
    CellScope slots(slot_count);
    // Without refinements every slot is an argument and is filled below.
    if (record->refinement_count != 0 || slot_count == 0)
        std::memset(static_cast<void*>(slots.data()), 0, sizeof(Value) * std::max(slot_count, 1));

    // Each argument is built in its slot (no temporary copy); nested calls take cells
    // above these, so the slot stays put while the argument is evaluated.
    for (int i = 0; i < record->arg_count; ++i)
        new (&slots[i]) Value(take_argument(record->arg_kinds[i], block, position));
    if (record->refinement_count == 0) return call_callable(record, slots.data(), slot_count);

    uint64_t used = 0;
    refinement_count = std::min(refinement_count, MAX_PATH_REFINEMENTS);
    for (int i = 0; i < refinement_count; ++i) {
        int r = find_refinement(record, refinements[i]);
        if (r < 0) continue;
        used |= uint64_t{1} << r;
        fill_refinement(record, r, slots.data(), block, position, false);
    }
    while (position < block.series->length) {
        const Value& next = block.series->cells()[position];
        if (next.type != TypeCode::Refinement) break;
        int r = find_refinement(record, next.word.symbol);
        if (r < 0 || (used & (uint64_t{1} << r))) break;
        ++position;
        used |= uint64_t{1} << r;
        fill_refinement(record, r, slots.data(), block, position, true);
    }
    // Flag slots start as none with the rest; only the used ones are set, walking the
    // layout once (declarations give natives such as find a dozen refinements).
    for (int r = 0, flag = record->arg_count; used != 0 && r < record->refinement_count;
         flag += record->refinement_arg_counts[r] + 1, ++r) {
        if ((used & (uint64_t{1} << r)) && flag < slot_count) {
            slots[flag] = make_logic(true);
            used &= ~(uint64_t{1} << r);
        }
    }
    return call_callable(record, slots.data(), slot_count);
}

}  // namespace

Value collect_and_call(Callable* record, const Value& block, int32_t& position) {
    return collect_and_call_with(record, block, position, nullptr, 0);
}

Value collect_and_call_refined(Callable* record, const Value& block, int32_t& position,
                               Symbol* const* refinements, int refinement_count) {
    return collect_and_call_with(record, block, position, refinements, refinement_count);
}

namespace {

// Sets `current_native` for the duration of a handler.
class CurrentNativeScope {
public:
    explicit CurrentNativeScope(Callable* record) : saved_(current_native) {
        current_native = record;
    }
    ~CurrentNativeScope() { current_native = saved_; }
    CurrentNativeScope(const CurrentNativeScope&) = delete;
    CurrentNativeScope& operator=(const CurrentNativeScope&) = delete;

private:
    Callable* saved_;
};

// Drops frame entries appended during a call, re-appending the kept ones so that the
// lookup index and the shadowing marks describe only them.
[[gnu::noinline]] void truncate_frame(Context* frame, int32_t count) {
    frame->count = 0;
    frame->index = nullptr;
    frame->index_capacity = 0;
    std::memset(frame->shadowed, 0, static_cast<size_t>(frame->capacity));
    for (int32_t i = 0; i < count; ++i) context_append(frame, frame->names[i], frame->values[i]);
}

// The frame's used cells, saved when a call starts and put back when it ends, also when an
// error unwinds through the call: an outer call of the same function (recursion) must find
// its own values again, whether the inner call returned or failed.
class FrameSnapshot {
public:
    explicit FrameSnapshot(Context* frame)
        : frame_(frame), count_(frame->count), cells_(frame->count) {
        std::memcpy(static_cast<void*>(cells_.data()), frame->values, sizeof(Value) * count_);
    }
    ~FrameSnapshot() {
        if (frame_->count != count_) truncate_frame(frame_, count_);
        std::memcpy(static_cast<void*>(frame_->values), cells_.data(), sizeof(Value) * count_);
    }
    FrameSnapshot(const FrameSnapshot&) = delete;
    FrameSnapshot& operator=(const FrameSnapshot&) = delete;

private:
    Context* frame_;
    int32_t count_;
    CellScope cells_;
};

// Writes slot `slot` into the frame entry of that name; the frame's first entries follow
// the slot layout, so the entry is found by index unless a later entry shadows the name.
inline void set_frame_entry(Context* frame, bool own_frame, int slot, Symbol* name,
                            const Value& value) {
    if (own_frame && slot < frame->count && !frame->shadowed[slot] &&
        frame->names[slot] == name) {
        frame->values[slot] = value;
        return;
    }
    context_set(frame, name, value);
}

Value call_function(Callable* record, Value* args, int count) {
    Context* frame = record->frame;
    bool own_frame = frame != nullptr;
    if (!frame) frame = context_new_child(current_context);
    Value result;
    {
        FrameSnapshot snapshot(frame);
        int passed = std::min(count, static_cast<int>(record->arg_count));
        for (int i = 0; i < passed; ++i)
            set_frame_entry(frame, own_frame, i, record->arg_names[i], args[i]);
        int slot = record->arg_count;
        int argument = 0;
        for (int r = 0; r < record->refinement_count; ++r) {
            set_frame_entry(frame, own_frame, slot, record->refinement_names[r],
                            slot < count ? args[slot] : make_none());
            ++slot;
            for (int k = 0; k < record->refinement_arg_counts[r]; ++k, ++slot, ++argument)
                set_frame_entry(frame, own_frame, slot, record->refinement_arg_names[argument],
                                slot < count ? args[slot] : make_none());
        }
        result = eval_block(record->body, 0, frame);
    }
    if (pending_exit.kind == PendingExit::Return) {
        result = pending_exit.value;
        clear_pending_exit();
    }
    return result;
}

}  // namespace

Value call_callable(Callable* record, Value* args, int count) {
    if (record->is_routine) {
        if (!routine_call_handler) raise_not_implemented(record);
        return routine_call_handler(record, args, count);
    }
    if (record->is_native) {
        if (record->native_index < 0) raise_not_implemented(record);
        NativeHandler handler = record->handler;
        if (!handler) handler = record->handler = NATIVE_TABLE[record->native_index].handler;
        CurrentNativeScope scope(record);
        Value result = make_none();
        handler(result, args, count);
        return result;
    }
    return call_function(record, args, count);
}
