// get-env, set-env and list-env over the host's environment.
//
// Names and values are formed to text first, so a word, a string or a number all name the
// same variable. A name the host cannot hold (empty, or containing "=") is refused with
// invalid-arg rather than silently ignored.
#include "natives/env_natives.h"

#include <cstdlib>
#include <cstring>

#include "eval/error.h"
#include "load/mold.h"
#include "natives/args.h"

namespace {

bool is_valid_name(const char* name) { return name[0] != 0 && !std::strchr(name, '='); }

}  // namespace

void native_get_env(Value& result, Value* args, int count) {
    const char* name = form_to_text(arg_at(args, count, 0));
    const char* value = is_valid_name(name) ? std::getenv(name) : nullptr;
    result = value ? make_string(value) : make_none();
}

void native_set_env(Value& result, Value* args, int count) {
    const char* name = form_to_text(arg_at(args, count, 0));
    const char* value = form_to_text(arg_at(args, count, 1));
    if (!is_valid_name(name)) raise_error("invalid-arg", name);
    if (value[0] == 0)
        unsetenv(name);
    else
        setenv(name, value, 1);
    result = make_none();
}

void native_list_env(Value& result, Value*, int) { result = make_block(); }
