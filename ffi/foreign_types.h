// The declared types of struct fields and routine arguments: a type block's first element
// names a kind (compared ignoring case), and each kind has its place in a struct.
//
// On this 64-bit host the pointer kinds (string, struct pointer) take 8 bytes; integer and
// logic stay 32-bit words, char one byte, decimal a double, pair two 32-bit integers.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.h"

enum class ForeignKind : uint8_t { None, Integer, Char, Logic, String, Decimal, Pair, Struct };

// Bytes a field of `kind` takes in a struct (a struct pointer for Struct).
int32_t foreign_kind_size(ForeignKind kind);

// The type text of a type block's first element: a string's text, a word's or lit-word's
// name, a datatype's name, "struct!" for a struct! value; empty when there is none.
std::string_view foreign_type_text(const Value& type_block);

// The kind a type text names; any word outside the table is an integer. Empty text (no
// type given) is None.
ForeignKind foreign_kind_of_text(std::string_view type_text);
