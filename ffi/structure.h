// struct!: named, typed fields over one block of bytes that routines receive by address.
//
// Fields follow one another in declaration order with no gaps (a packed layout), so the
// bytes match a C struct declared with packing 1. The bytes are the collector's unscanned
// memory; what a pointer field points at (a string field's private copy of its text, the
// struct a struct-pointer field refers to) is held alive by the field's side reference in
// `keep`, and a struct-pointer field reads back as that struct! value, never as an address.
#pragma once

#include <cstdint>

#include "core/series.h"
#include "core/symbol.h"
#include "core/value.h"

// How a field is read and written.
enum class FieldType : uint8_t { Logic, Integer, Decimal, Char, Pair, String, StructPointer };

struct StructField {
    Symbol* name;
    const char* type_text;  // as declared; "integer!" when none was given
    FieldType type;
    int32_t offset;
    int32_t size;
};

struct StructRecord {
    int32_t field_count;
    StructField* fields;
    int32_t size;     // sum of the field sizes
    uint8_t* data;    // at least one byte, zeroed when made
    Value* keep;      // per field: what its pointer points into, or none
};

inline StructRecord* struct_of(const Value& value) {
    return static_cast<StructRecord*>(value.record);
}

// make struct! spec init: the fields the spec declares, set from a block of values or
// copied from a binary of exactly the struct's size (pointer fields then zeroed). Raises
// invalid-arg "struct!" for a spec that is not a block or that holds itself.
Value struct_make(const Value& spec, const Value& init);
// An uninitialised struct of `spec` (a routine's result struct).
StructRecord* struct_record_from_spec(const Value& spec);
inline Value struct_value(StructRecord* record) {
    return make_cell(TypeCode::Struct, 0, reinterpret_cast<uint64_t>(record));
}

// The field named `name` (ignoring case); raises no-field when there is none.
Value struct_field_get(const Value& structure, Symbol* name);
void struct_field_set(const Value& structure, Symbol* name, const Value& value);

// Replaces the bytes with `size` bytes at `from` (a routine's returned struct); the side
// references no longer match and are dropped.
void struct_fill_from(StructRecord* record, const void* from);

// "make struct! [a [int]] [5]".
void struct_mold(Series* out, const Value& structure);
