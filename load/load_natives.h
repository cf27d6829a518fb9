// The natives that join source text to files and evaluation: load, save and script?.
//
// `do` lives with the control natives; it shares the same loading rules (header dropped,
// file names resolved against the running script's folder).
#pragma once

#include "core/value.h"

// The value a loaded block stands for: its only element when it holds exactly one.
Value load_single_value(const Value& block);

// Loads the file a file! or string! names, relative names taken from the running script's
// folder; the header is dropped. Raises cannot-open with the name as written on failure.
Value load_named_file(const Value& name);

// load source /header /next /library /markup /all: values from text, bytes, a file, a
// folder listing or a URL; other values unchanged.
void native_load(Value& result, Value* args, int count);
// save where value /header header-data /bmp /png /all: writes the value as source text
// (an image as PNG where that is asked for); always answers `where`.
void native_save(Value& result, Value* args, int count);
// script? value: true.
void native_script_q(Value& result, Value* args, int count);
