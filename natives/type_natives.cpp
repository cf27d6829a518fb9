// type? and the type predicates.
//
// The set-of-codes predicates are generated from TYPE_PREDICATE_LIST: each is one mask test.
// Ports are objects, told apart by a `__port` field holding true, so both `type?` and
// `port?` look into the object's context.
#include "natives/type_natives.h"

#include "core/context.h"
#include "eval/callable.h"
#include "natives/args.h"

namespace {

// True when the type code of `value` is in the set `codes`.
bool type_in(uint64_t codes, const Value& value) {
    return (codes & type_bit(value.type)) != 0;
}

}  // namespace

bool is_port_object(const Value& value) {
    if (value.type != TypeCode::Object || !value.context) return false;
    static Symbol* const port_field = intern_symbol("__port");
    const Value* field = context_find(value.context, port_field);
    return field && field->type == TypeCode::Logic && field->logic;
}

void native_type_q(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    result = make_datatype(is_port_object(value) ? TypeCode::Port : value.type);
}

void native_op_q(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    result = make_logic(value.type == TypeCode::Native && value.callable &&
                        value.callable->is_infix);
}

void native_port_q(Value& result, Value* args, int count) {
    result = make_logic(is_port_object(arg_at(args, count, 0)));
}

#define DEFINE_TYPE_PREDICATE(suffix, name, codes)                   \
    void native_##suffix(Value& result, Value* args, int count) {    \
        result = make_logic(type_in(codes, arg_at(args, count, 0))); \
    }
TYPE_PREDICATE_LIST(DEFINE_TYPE_PREDICATE)
#undef DEFINE_TYPE_PREDICATE
