// The type test `type?` and the type predicates (`integer?`, `series?`, `op?`, ...).
//
// Most predicates answer whether the argument's type code is in a fixed set; those sets are
// one list below, from which the handlers are generated. The two that look inside the value
// (`op?` at a native's infix mark, `port?` at an object's `__port` field) are written out.
// `bitset?` lives with the other bitset natives.
#pragma once

#include <cstdint>

#include "core/value.h"

// The bit of one type code in a set of type codes.
constexpr uint64_t type_bit(TypeCode code) { return uint64_t{1} << static_cast<int>(code); }

// True when the value is a port: an object! whose `__port` field holds true.
bool is_port_object(const Value& value);

// type? value: the value's datatype (port! for a port object).
void native_type_q(Value& result, Value* args, int count);
// op? value: true for a native! that carries the infix mark.
void native_op_q(Value& result, Value* args, int count);
// port? value: true for a port object.
void native_port_q(Value& result, Value* args, int count);

// Shorthand for the list below: the bit of the named type code.
#define TYPE_BIT(name) type_bit(TypeCode::name)
// Predicates over type-code sets: handler suffix, native name, the codes that answer true.
#define TYPE_PREDICATE_LIST(X) \
    X(none_q, "none?", TYPE_BIT(None))                                                            \
    X(unset_q, "unset?", TYPE_BIT(Unset))                                                         \
    X(logic_q, "logic?", TYPE_BIT(Logic))                                                         \
    X(integer_q, "integer?", TYPE_BIT(Integer))                                                   \
    X(decimal_q, "decimal?", TYPE_BIT(Decimal))                                                   \
    X(char_q, "char?", TYPE_BIT(Char))                                                            \
    X(tuple_q, "tuple?", TYPE_BIT(Tuple))                                                         \
    X(pair_q, "pair?", TYPE_BIT(Pair))                                                            \
    X(string_q, "string?", TYPE_BIT(String))                                                      \
    X(binary_q, "binary?", TYPE_BIT(Binary))                                                      \
    X(block_q, "block?", TYPE_BIT(Block))                                                         \
    X(word_q, "word?", TYPE_BIT(Word))                                                            \
    X(set_word_q, "set-word?", TYPE_BIT(SetWord))                                                 \
    X(get_word_q, "get-word?", TYPE_BIT(GetWord))                                                 \
    X(lit_word_q, "lit-word?", TYPE_BIT(LitWord))                                                 \
    X(refinement_q, "refinement?", TYPE_BIT(Refinement))                                          \
    X(paren_q, "paren?", TYPE_BIT(Paren))                                                         \
    X(path_q, "path?", TYPE_BIT(Path))                                                            \
    X(file_q, "file?", TYPE_BIT(File))                                                            \
    X(url_q, "url?", TYPE_BIT(Url))                                                               \
    X(email_q, "email?", TYPE_BIT(Email))                                                         \
    X(issue_q, "issue?", TYPE_BIT(Issue))                                                         \
    X(tag_q, "tag?", TYPE_BIT(Tag))                                                               \
    X(object_q, "object?", TYPE_BIT(Object))                                                      \
    X(native_q, "native?", TYPE_BIT(Native))                                                      \
    X(datatype_q, "datatype?", TYPE_BIT(Datatype))                                                \
    X(error_q, "error?", TYPE_BIT(Error))                                                         \
    X(time_q, "time?", TYPE_BIT(Time))                                                            \
    X(date_q, "date?", TYPE_BIT(Date))                                                            \
    X(money_q, "money?", TYPE_BIT(Money))                                                         \
    X(image_q, "image?", TYPE_BIT(Image))                                                         \
    X(vector_q, "vector?", TYPE_BIT(Vector))                                                      \
    X(set_path_q, "set-path?", TYPE_BIT(SetPath))                                                 \
    X(get_path_q, "get-path?", TYPE_BIT(GetPath))                                                 \
    X(lit_path_q, "lit-path?", TYPE_BIT(LitPath))                                                 \
    X(number_q, "number?", TYPE_BIT(Integer) | TYPE_BIT(Decimal))                                 \
    X(function_q, "function?", TYPE_BIT(Function) | TYPE_BIT(Native))                             \
    X(any_function_q, "any-function?",                                                            \
      TYPE_BIT(Function) | TYPE_BIT(Native) | TYPE_BIT(Routine))                                  \
    X(any_block_q, "any-block?", TYPE_BIT(Block) | TYPE_BIT(Paren))                               \
    X(any_string_q, "any-string?",                                                                \
      TYPE_BIT(String) | TYPE_BIT(File) | TYPE_BIT(Url) | TYPE_BIT(Email) | TYPE_BIT(Issue) |     \
          TYPE_BIT(Tag))                                                                          \
    X(any_word_q, "any-word?",                                                                    \
      TYPE_BIT(Word) | TYPE_BIT(SetWord) | TYPE_BIT(GetWord) | TYPE_BIT(LitWord) |                \
          TYPE_BIT(Refinement))                                                                   \
    X(any_path_q, "any-path?",                                                                    \
      TYPE_BIT(Path) | TYPE_BIT(SetPath) | TYPE_BIT(GetPath) | TYPE_BIT(LitPath))                 \
    X(series_q, "series?",                                                                        \
      TYPE_BIT(String) | TYPE_BIT(Binary) | TYPE_BIT(Block) | TYPE_BIT(Paren) |                   \
          TYPE_BIT(File) | TYPE_BIT(Url) | TYPE_BIT(Email) | TYPE_BIT(Issue) | TYPE_BIT(Tag) |    \
          TYPE_BIT(Image))                                                                        \
    X(symbol_q, "symbol?", TYPE_BIT(Word))                                                        \
    X(hash_q, "hash?", TYPE_BIT(Block))                                                           \
    X(list_q, "list?", TYPE_BIT(Block))

// One handler per row: `native_integer_q` and so on, each answering a logic!.
#define DECLARE_TYPE_PREDICATE(suffix, name, codes) \
    void native_##suffix(Value& result, Value* args, int count);
TYPE_PREDICATE_LIST(DECLARE_TYPE_PREDICATE)
#undef DECLARE_TYPE_PREDICATE

