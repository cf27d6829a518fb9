// Editing natives: insert, append, change, remove, clear, copy and reverse. Every edit is
// made in place on the shared series through the series primitives, so all cells on that
// series see it. Repeated insertions (/dup) are built once and inserted with a single
// move of the tail, and a repeated change is one removal and one insertion.
#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "core/memory.h"
#include "eval/error.h"
#include "load/mold.h"
#include "natives/args.h"
#include "natives/series_natives.h"

namespace {

// Slots of insert and change in their long layout; the /dup count follows its flag.
constexpr int EDIT_PART = 2, EDIT_RANGE = 3, EDIT_ONLY = 4, EDIT_DUP = 5;

// The /dup repeat count (1 without it; negative counts are 0), from the flag slot `dup`
// and the count slot after it.
int64_t repeat_count(const Value* args, int count, int dup = EDIT_DUP) {
    if (!refinement_set(args, count, dup) || !arg_is(args, count, dup + 1, TypeCode::Integer)) {
        return 1;
    }
    return std::max<int64_t>(args[dup + 1].integer, 0);
}

// Total size of `times` copies of `length` elements, refused when the target cannot grow so.
int64_t repeated_size(const Series* target, int64_t length, int64_t times) {
    int64_t total = 0;
    if (__builtin_mul_overflow(length, times, &total) ||
        total > SERIES_MAX_LENGTH - int64_t{target->length}) {
        raise_error("series-too-large");
    }
    return total;
}

// The cells a block edit puts in: a block!'s elements from its index (unless /only), else
// the value itself.
struct CellRun {
    const Value* cells;
    int64_t length;
};

CellRun cell_group(const Value& value, bool only) {
    if (value.type == TypeCode::Block && !only) {
        int64_t index = series_value_index(value);
        return {value.series->cells() + index, value.series->length - index};
    }
    return {&value, 1};
}

// `times` copies of a group in fresh scanned memory (also detaches it from the target).
const Value* repeat_cells(CellRun group, int64_t times) {
    int64_t total = group.length * times;
    auto* cells = static_cast<Value*>(
        memory_alloc(static_cast<size_t>(std::max<int64_t>(total, 1)) * sizeof(Value)));
    for (int64_t t = 0; t < times; ++t) {
        std::memcpy(static_cast<void*>(cells + t * group.length), group.cells,
                    static_cast<size_t>(group.length) * sizeof(Value));
    }
    return cells;
}

const uint8_t* repeat_bytes(ByteRun run, int64_t times) {
    int64_t total = run.length * times;
    auto* bytes =
        static_cast<uint8_t*>(memory_alloc_bytes(static_cast<size_t>(std::max<int64_t>(total, 1))));
    for (int64_t t = 0; t < times; ++t) {
        std::memcpy(bytes + t * run.length, run.bytes, static_cast<size_t>(run.length));
    }
    return bytes;
}

// Inserts `times` copies of the group at `at`; returns the number of cells inserted.
int64_t insert_cell_group(Series* target, int64_t at, CellRun group, int64_t times) {
    int64_t total = repeated_size(target, group.length, times);
    if (total == 0) return 0;
    const Value* source = times == 1 ? group.cells : repeat_cells(group, times);
    series_insert_cells(target, at, source, static_cast<size_t>(total));
    return total;
}

int64_t insert_byte_run(Series* target, int64_t at, ByteRun run, int64_t times) {
    int64_t total = repeated_size(target, run.length, times);
    if (total == 0) return 0;
    const uint8_t* source = times == 1 ? run.bytes : repeat_bytes(run, times);
    series_insert_bytes(target, at, source, static_cast<size_t>(total));
    return total;
}

bool is_editable_series(TypeCode type) {
    return is_text_kind(type) || type == TypeCode::Binary || type == TypeCode::Block;
}

// Copy without refinements: the one level /deep applies to each element.
Value copy_value(const Value& value, int64_t part, bool deep);

Value copy_object(const Value& object) {
    Context* source = object.context;
    Context* copy = context_new_child(source ? source->parent : nullptr);
    for (int32_t i = 0; source && i < source->count; ++i) {
        context_append(copy, source->names[i], source->values[i]);
    }
    return make_object(copy);
}

Value copy_value(const Value& value, int64_t part, bool deep) {
    if (value.type == TypeCode::Object) return copy_object(value);
    if (!is_positioned_series(value.type)) return value;
    int64_t index = series_value_index(value);
    int64_t length = std::min(part, value.series->length - index);
    Value copy = make_series_value(value.type, series_copy_range(value.series, index, length));
    if (deep && is_block_kind(value.type)) {
        Value* cells = copy.series->cells();
        for (int64_t i = 0; i < copy.series->length; ++i) {
            cells[i] = copy_value(cells[i], INT64_MAX, false);
        }
    }
    return copy;
}

// Forms a scalar (a number, a date, a logic value...) straight onto the tail of a text
// series instead of into a scratch string that is then copied; false, doing nothing, for
// chars (one byte, no scratch either) and every value with storage of its own.
bool form_scalar_at_tail(Series* target, const Value& value) {
    if (storage_kind(value.type) != StorageKind::Scalar || value.type == TypeCode::Char)
        return false;
    mold_value(target, value, MoldMode::Form);
    return true;
}

// Appends a string-like or char! value once to a text series without building a run;
// false (nothing done) when the value is of another kind or shares the target's storage.
bool append_text_directly(Series* target, const Value& value) {
    if (value.type == TypeCode::Char) {
        series_append_byte(target, value.character);
        return true;
    }
    if (!is_text_kind(value.type) || value.type == TypeCode::Tag || value.series == target) {
        return false;
    }
    ByteRange run = value_bytes_from_position(value);
    series_append_bytes(target, run.data, static_cast<size_t>(run.length));
    return true;
}

}  // namespace

void native_insert(Value& result, Value* args, int count) {
    const Value& target = arg_at(args, count, 0);
    const Value& value = arg_at(args, count, 1);
    int64_t times = repeat_count(args, count);
    result = target;
    if (target.type == TypeCode::Block || target.type == TypeCode::Paren) {
        int64_t at = series_value_index(target);
        CellRun group = cell_group(value, refinement_set(args, count, EDIT_ONLY));
        int64_t inserted = insert_cell_group(target.series, at, group, times);
        result = series_value_at(target, at + inserted);
    } else if (is_text_kind(target.type)) {
        int64_t at = series_value_index(target);
        // At the tail, once: text and chars copied, scalars formed, straight onto the end.
        if (times == 1 && at == target.series->length &&
            (append_text_directly(target.series, value) ||
             form_scalar_at_tail(target.series, value))) {
            result = series_value_at(target, target.series->length);
            return;
        }
        int64_t inserted = insert_byte_run(target.series, at, value_formed_run(value), times);
        result = series_value_at(target, at + inserted);
    } else if (target.type == TypeCode::Binary) {
        int64_t at = series_value_index(target);
        insert_byte_run(target.series, at, value_bytes(value), times);
        result = series_value_at(target, at);
    }
}

// Slots of append in its declared layout: series, value, /only, /dup, count.
constexpr int APPEND_ONLY = 2, APPEND_DUP = 3;

namespace {

// Every append the two single-value shortcuts in native_append leave: /dup, a block's
// elements, formed values, binaries. Out of line so that the shortcuts' caller stays small.
[[gnu::noinline]] void append_general(const Value& target, const Value& value, const Value* args,
                                      int count) {
    int64_t times = repeat_count(args, count, APPEND_DUP);
    if (target.type == TypeCode::Block || target.type == TypeCode::Paren) {
        CellRun group = cell_group(value, refinement_set(args, count, APPEND_ONLY));
        insert_cell_group(target.series, target.series->length, group, times);
    } else if (is_text_kind(target.type)) {
        if (times == 1 && form_scalar_at_tail(target.series, value)) return;
        insert_byte_run(target.series, target.series->length, value_formed_run(value), times);
    } else if (target.type == TypeCode::Binary) {
        insert_byte_run(target.series, target.series->length, value_bytes(value), times);
    }
}

}  // namespace

// An insert at the tail that answers the series as it was passed.
void native_append(Value& result, Value* args, int count) {
    const Value& target = arg_at(args, count, 0);
    const Value& value = arg_at(args, count, 1);
    result = target;
    if (!refinement_set(args, count, APPEND_DUP)) {
        // The common text append, once: its own bytes go straight onto the tail.
        if (is_text_kind(target.type) && append_text_directly(target.series, value)) return;
        // Likewise one value that is not a block (or comes with /only) onto a block: one cell.
        if ((target.type == TypeCode::Block || target.type == TypeCode::Paren) &&
            (value.type != TypeCode::Block || refinement_set(args, count, APPEND_ONLY))) {
            series_append_cell(target.series, value);
            return;
        }
    }
    append_general(target, value, args, count);
}

void native_change(Value& result, Value* args, int count) {
    const Value& target = arg_at(args, count, 0);
    const Value& value = arg_at(args, count, 1);
    int64_t removal = refinement_set(args, count, EDIT_PART)
                          ? part_range_count(target, arg_at(args, count, EDIT_RANGE), 1)
                          : 1;
    result = target;
    if (is_text_kind(target.type)) {
        int64_t at = series_value_index(target);
        ByteRun run = value_formed_run(value);
        if (run.owner == target.series) {
            run = {repeat_bytes(run, 1), run.length, nullptr};
        }
        series_remove(target.series, at, removal);
        int64_t inserted = insert_byte_run(target.series, at, run, 1);
        result = series_value_at(target, at + inserted);
    } else if (target.type == TypeCode::Block || target.type == TypeCode::Paren) {
        int64_t times = repeat_count(args, count);
        int64_t at = series_value_index(target);
        if (times == 0) {
            result = series_value_at(target, at);
            return;
        }
        CellRun group = cell_group(value, refinement_set(args, count, EDIT_ONLY));
        // The group is read after the removal: detach it when it lives on the target.
        if (group.cells != &value && value.series == target.series) {
            group.cells = repeat_cells(group, 1);
        }
        // Each repetition removes at the point just past the previous group, so together
        // they remove one run from the original tail and insert the groups side by side.
        int64_t removed_total = 0;
        if (__builtin_mul_overflow(removal, times, &removed_total)) removed_total = INT64_MAX;
        series_remove(target.series, at, removed_total);
        int64_t inserted = insert_cell_group(target.series, at, group, times);
        result = series_value_at(target, at + inserted);
    }
}

void native_remove(Value& result, Value* args, int count) {
    const Value& target = arg_at(args, count, 0);
    result = target;
    if (!is_editable_series(target.type)) return;
    int64_t removal =
        refinement_set(args, count, 1) ? part_range_count(target, arg_at(args, count, 2), 1) : 1;
    int64_t at = series_value_index(target);
    series_remove(target.series, at, removal);
    result = series_value_at(target, at);
}

void native_clear(Value& result, Value* args, int count) {
    const Value& target = arg_at(args, count, 0);
    result = target;
    if (!is_editable_series(target.type)) return;
    int64_t at = series_value_index(target);
    if (at < target.series->length) series_set_length(target.series, at);
}

void native_copy(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    int64_t part = refinement_set(args, count, 1)
                       ? part_range_count(value, arg_at(args, count, 2), INT64_MAX)
                       : INT64_MAX;
    result = copy_value(value, part, refinement_set(args, count, 3));
}

void native_reverse(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    result = value;
    if (value.type == TypeCode::Pair) {
        result = make_pair(value.pair.y, value.pair.x);
        return;
    }
    if (!is_editable_series(value.type)) return;
    int64_t length = value.series->length;
    int64_t start = series_value_index(value);
    int64_t end = length;
    if (refinement_set(args, count, 1)) {
        const Value& range = arg_at(args, count, 2);
        if (range.type == TypeCode::Integer) {
            end = range.integer < length - start ? start + range.integer : length;
        } else if (is_series_type(range.type)) {
            end = std::min(series_value_index(range), length);
        }
    }
    if (end <= start) return;
    series_changed(value.series);
    if (value.type == TypeCode::Block) {
        std::reverse(value.series->cells() + start, value.series->cells() + end);
    } else {
        std::reverse(value.series->bytes() + start, value.series->bytes() + end);
    }
}
