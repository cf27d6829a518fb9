// Building the global word space: the natives of the table, the infix operators, the
// datatype words, the constants and charsets, the `system` object and the face and feel
// prototypes. Start-up calls these in its fixed order.
#pragma once

#include "core/value.h"

// Sets a root word to a native for every table row, in table order.
void register_natives();
// Sets the root word `token` to an infix copy of the native held by the root word `action`.
void register_infix(const char* token, const char* action);
// The fifteen operators, in their order.
void register_infix_operators();
// Sets the root word `name` to the datatype of `code`.
void register_datatype(const char* name, TypeCode code);
// The datatype and pseudo-type words, in their order.
void register_datatype_words();
// The root word `datatypes`: a block of the datatypes none! to struct!, in code order.
void register_datatype_list();
// true, false, none, the character constants, crlf and the charsets.
void register_constants();
// The minimal `system` object that the boot script replaces.
void register_native_system();
// Sets the root word `name` to a fresh native from its table row; nothing for other names.
void reregister_native(const char* name);
// Fills in the `system` object after boot: words, script, options, version identity and
// the root words copied from system/standard.
void complete_system_after_boot();
// The face and feel prototypes, also stored in system/standard when it is an object.
void register_face_prototypes();

// A bitset! holding the bits of every byte of `chars`.
Value make_charset(std::string_view chars);

// infix op 'function: binds an infix copy of a native under the text `op`.
void native_infix(Value& result, Value* args, int count);
