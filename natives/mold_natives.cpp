// The mold, form, join, rejoin and reform natives.
//
// Each builds one new string and lets mold_value append every piece to it.
#include "natives/mold_natives.h"

#include <algorithm>

#include "core/context.h"
#include "core/scoped_global.h"
#include "core/series.h"
#include "eval/evaluator.h"
#include "load/mold.h"
#include "natives/args.h"
#include "natives/series_natives.h"

namespace {

// Slot of mold's /only flag in both layouts that declare it.
constexpr int MOLD_ONLY_FLAG = 1;

// The formed elements of a block from its head, `separator` between them (0 for none);
// an empty string for any other value.
Value join_formed(const Value& block, char separator) {
    Series* out = series_new(SeriesKind::Text, SERIES_SMALL_TEXT_CAPACITY);
    if (block.type == TypeCode::Block) {
        const Series* cells = block.series;
        for (int32_t i = 0; i < cells->length; ++i) {
            if (separator && i > 0) series_append_byte(out, static_cast<uint8_t>(separator));
            mold_value(out, cells->cells()[i], MoldMode::Form);
        }
    }
    return make_series_value(TypeCode::String, out);
}

// The kinds `series?` answers true for: join copies these and forms everything else.
bool joins_as_copy(TypeCode type) {
    return is_text_kind(type) || type == TypeCode::Binary || type == TypeCode::Block ||
           type == TypeCode::Paren || type == TypeCode::Image;
}

// Bytes a value adds when formed onto text, where that is known without forming it, and a
// guess for the other scalars (a number's digits); 0 for the rest.
int64_t formed_room(const Value& value) {
    if (is_text_kind(value.type)) return value_bytes_from_position(value).length + 2;
    if (storage_kind(value.type) == StorageKind::Scalar) return 12;
    return 0;
}

// The most room a join's copy is given ahead: a guess, never a limit.
constexpr int64_t MAX_ROOM_AHEAD = 4096;

// What join adds to: a copy of a series value, any other value formed into a string. A
// text copy gets `room` more bytes of capacity, so that what is added next does not
// reallocate it.
Value join_target(const Value& value, int64_t room) {
    if (!joins_as_copy(value.type)) return mold_to_string(value, MoldMode::Form);
    if (is_text_kind(value.type)) {
        ByteRange bytes = value_bytes_from_position(value);
        Series* copy = series_new(SeriesKind::Text,
                                  static_cast<int32_t>(bytes.length + std::min(room, MAX_ROOM_AHEAD)));
        series_append_bytes(copy, bytes.data, static_cast<size_t>(bytes.length));
        return make_series_value(value.type, copy);
    }
    Value copy_slots[1] = {value};
    Value target;
    native_copy(target, copy_slots, 1);
    return target;
}

// join value rest, as the library defines it: `rest` added to join_target's result the
// way `append` adds it.
Value join_onto_copy(const Value& value, const Value& rest) {
    Value target = join_target(value, formed_room(rest));
    if (is_text_kind(target.type) && rest.type != TypeCode::Block) {
        // One value onto text: formed straight onto the copy's tail, as append forms it.
        series_append_formed(target.series, rest);
        return target;
    }
    Value append_slots[2] = {target, rest};
    Value appended;
    native_append(appended, append_slots, 2);
    return target;
}

// The values of a block's expressions, evaluated as `reduce` evaluates them: a word no
// context was bound to means what the contexts around the caller give it (a loop word of
// the calling function included; a native has no words of its own to stand in for the
// caller's). Up to INLINE values stay in the caller's cells on the stack; more go to a
// block, which then holds all of them.
class ReducedParts {
public:
    static constexpr int INLINE = 16;

    explicit ReducedParts(const Value& block) {
        int32_t position = block.position < 0 ? 0 : block.position;
        while (position < block.series->length) add(eval_next(block, position));
    }

    int64_t count() const { return count_; }
    const Value* values() const { return spill_.series ? spill_.series->cells() : inline_; }

    // All the values as one block (a new one unless they were spilled already).
    Value as_block() {
        if (!spill_.series) spill();
        return spill_;
    }

private:
    void add(const Value& value) {
        if (!spill_.series && count_ == INLINE) spill();
        if (spill_.series) {
            series_append_cell(spill_.series, value);
        } else {
            inline_[count_] = value;
        }
        ++count_;
    }

    void spill() {
        spill_ = make_block(static_cast<int32_t>(count_ < INLINE ? INLINE : 2 * count_));
        for (int64_t i = 0; i < count_; ++i) series_append_cell(spill_.series, inline_[i]);
    }

    Value inline_[INLINE];
    Value spill_{};
    int64_t count_ = 0;
};

// rejoin of something other than a block, step by step as the library's definition took
// it: the value evaluated as an expression at the top level and reduced there, then the
// first of the result joined with the rest (an empty string when it is empty).
Value rejoin_other(const Value& value) {
    Value reduced;
    {
        ScopedGlobal<Context*> at_root(current_context, root_context);
        reduced = reduce_block(eval_value(value));
    }
    Value empty;
    Value slot[1] = {reduced};
    native_empty_q(empty, slot, 1);
    if (is_truthy(empty)) return make_string("");
    Value first;
    Value rest;
    native_first(first, slot, 1);
    native_next(rest, slot, 1);
    return join_onto_copy(first, rest);
}

}  // namespace

void native_mold(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    // Read every slot before writing `result`, which may be one of the argument cells.
    bool only = refinement_set(args, count, MOLD_ONLY_FLAG) &&
                (value.type == TypeCode::Block || value.type == TypeCode::Paren);
    result = mold_to_string(value, MoldMode::Mold);
    Series* text = result.series;
    if (only && text->length > 1) {
        series_remove(text, text->length - 1, 1);
        series_remove(text, 0, 1);
    }
}

void native_form(Value& result, Value* args, int count) {
    result = mold_to_string(arg_at(args, count, 0), MoldMode::Form);
}

void native_join(Value& result, Value* args, int count) {
    if (count < 2) {
        result = join_formed(arg_at(args, count, 0), 0);
        return;
    }
    Value value = args[0];
    Value rest = args[1];
    result = join_onto_copy(value, rest);
}

void native_rejoin(Value& result, Value* args, int count) {
    const Value block = arg_at(args, count, 0);
    if (block.type != TypeCode::Block) {
        result = rejoin_other(block);
        return;
    }
    // Every expression is evaluated before anything is copied or formed: a later one may
    // change a value an earlier one gave.
    ReducedParts parts(block);
    if (parts.count() == 0) {
        result = make_string("");
        return;
    }
    const Value* values = parts.values();
    const Value& first = values[0];
    if (is_text_kind(first.type) || !joins_as_copy(first.type)) {
        // Text from text: each later value formed straight onto the copy's tail, as
        // appending the rest of the block to it would.
        int64_t room = 0;
        for (int64_t i = 1; i < parts.count() && room < MAX_ROOM_AHEAD; ++i)
            room += formed_room(values[i]);
        Value target = join_target(first, room);
        for (int64_t i = 1; i < parts.count(); ++i) series_append_formed(target.series, values[i]);
        result = target;
        return;
    }
    Value reduced = parts.as_block();
    result = join_onto_copy(first, series_value_at(reduced, 1));
}

void native_reform(Value& result, Value* args, int count) {
    result = join_formed(arg_at(args, count, 0), ' ');
}
