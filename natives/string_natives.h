// Handlers of the natives that work on text as text: trimming, ASCII case conversion,
// cutting at a byte, the shared string and binary views, hex text of numbers, and the
// place holders the boot modules may redefine.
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
// Place holders: new-line, entab and detab give their first argument; new-line? false.
void native_new_line(Value& result, Value* args, int count);
void native_new_line_q(Value& result, Value* args, int count);
void native_entab(Value& result, Value* args, int count);
void native_detab(Value& result, Value* args, int count);
