// Reflection: the words, values, body and spec of objects and functions, and the native
// `help`.
//
// Blocks built from an object leave out its `self` entry and hold unbound words; a
// function's spec and body are answered as the very blocks it was made from.
#pragma once

#include "core/value.h"

// words-of value: an object's entry names as words; a function's spec; else an empty block.
void native_words_of(Value& result, Value* args, int count);
// values-of value: copies of an object's entry values; else an empty block.
void native_values_of(Value& result, Value* args, int count);
// body-of value: a function's body; an object's entries as set-word/value pairs; else [].
void native_body_of(Value& result, Value* args, int count);
// spec-of value: a function's spec; else an empty block.
void native_spec_of(Value& result, Value* args, int count);
// help 'word: a usage summary, a word's kind and value, or the general help text; none.
void native_help(Value& result, Value* args, int count);
