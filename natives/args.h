// Reading a native's argument slots.
//
// A handler receives `args` and `count`; a slot at or past `count` was not passed (the
// shorter table layout, or `apply` with few values) and reads as none. These helpers are
// the one way handlers read optional slots and refinement flags.
#pragma once

#include "core/value.h"

// What an unpassed slot reads as: a zeroed cell (none), constant-initialised, so reading it
// costs no initialisation check the way a function-local static would on every call.
inline constexpr Value ARG_NOT_PASSED{};

// The slot, or a none cell when it was not passed.
inline const Value& arg_at(const Value* args, int count, int index) {
    return index < count ? args[index] : ARG_NOT_PASSED;
}

// True when a refinement's flag slot was passed and is set.
inline bool refinement_set(const Value* args, int count, int flag_index) {
    return flag_index < count && is_truthy(args[flag_index]);
}

// True when the slot was passed and holds a value of `type`.
inline bool arg_is(const Value* args, int count, int index, TypeCode type) {
    return index < count && args[index].type == type;
}

// The slot's integer, or `fallback` when it was not passed or is not an integer!.
inline int64_t integer_arg_or(const Value* args, int count, int index, int64_t fallback) {
    return arg_is(args, count, index, TypeCode::Integer) ? args[index].integer : fallback;
}
