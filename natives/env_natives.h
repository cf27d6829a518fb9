// The process environment: get-env, set-env and list-env.
#pragma once

#include "core/value.h"

// get-env name: the variable's value as a new string!, or none when it is not set.
void native_get_env(Value& result, Value* args, int count);
// set-env name value: sets the variable (an empty value removes it); none.
void native_set_env(Value& result, Value* args, int count);
// list-env: an empty block; the environment is read one name at a time.
void native_list_env(Value& result, Value* args, int count);
