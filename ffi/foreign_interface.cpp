// The hooks the evaluator and `make` call for routine! and struct! values.
#include "ffi/foreign_interface.h"

#include "eval/callable.h"
#include "eval/evaluator.h"
#include "ffi/routine.h"
#include "ffi/structure.h"
#include "natives/args.h"
#include "natives/convert.h"

namespace {

// make's slots: the datatype, the spec, then the library and name, or the initial values.
Value make_routine_from_slots(Value* args, int count) {
    return routine_make(arg_at(args, count, 1), arg_at(args, count, 2), arg_at(args, count, 3));
}

Value make_struct_from_slots(Value* args, int count) {
    return struct_make(arg_at(args, count, 1), arg_at(args, count, 2));
}

}  // namespace

void foreign_interface_install() {
    foreign_make_routine = make_routine_from_slots;
    foreign_make_struct = make_struct_from_slots;
    routine_call_handler = routine_call;
    struct_field_read = struct_field_get;
    struct_field_write = struct_field_set;
}
