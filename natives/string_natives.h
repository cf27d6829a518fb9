// Handlers of the natives that work on text as text: trimming, ASCII case conversion,
// cutting at a byte, the shared string and binary views, and hex text of numbers. The place
// holders new-line, new-line?, entab and detab are rows of the native table's shared stubs.
#pragma once

#include "core/value.h"

// trim series (slots: series, head, tail, auto, lines, all, with, str): a new string.
void native_trim(Value& result, Value* args, int count);
// uppercase and lowercase (slots: string, part, range): a new string, or a converted char.
void native_uppercase(Value& result, Value* args, int count);
void native_lowercase(Value& result, Value* args, int count);
// split series delimiter: a block of the pieces between delimiter bytes.
void native_split(Value& result, Value* args, int count);
// as-binary and as-string: the other view of the same storage, at its head.
void native_as_binary(Value& result, Value* args, int count);
void native_as_string(Value& result, Value* args, int count);
// to-hex value: eight upper-case hex digits of the low 32 bits, as an issue!.
void native_to_hex(Value& result, Value* args, int count);
