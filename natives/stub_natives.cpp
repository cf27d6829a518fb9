// Fixed-answer natives: each ignores its arguments apart from the first-argument echo.
#include "natives/stub_natives.h"

#include "natives/args.h"

void native_stub_return_first(Value& result, Value* args, int count) {
    result = arg_at(args, count, 0);
}

void native_stub_return_none(Value& result, Value*, int) { result = make_none(); }

void native_stub_return_false(Value& result, Value*, int) { result = make_logic(false); }

void native_stub_return_empty_block(Value& result, Value*, int) { result = make_block(); }
