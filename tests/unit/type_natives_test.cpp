// type? and the type predicates: every predicate against a value of every type code, and
// the checks that look inside a value (port objects, infix natives).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/context.h"
#include "core/memory.h"
#include "eval/callable.h"
#include "load/mold.h"
#include "natives/bitset_natives.h"
#include "natives/type_natives.h"

namespace {

using Handler = void (*)(Value&, Value*, int);

// The argument is passed by value, so whatever the handler writes into its slot never reaches the
// caller's copy.
Value call(Handler handler, Value argument) {
    Value result = make_unset();
    handler(result, &argument, 1);
    return result;
}

// A result that is not logic is recorded as a test failure, but its logic field is still returned,
// so the loop goes on.
bool answers(Handler handler, Value argument) {
    Value result = call(handler, argument);
    EXPECT_EQ(result.type, TypeCode::Logic);
    return result.logic;
}

// The object gets a self field and a __port field holding the given value. The port checks below
// look at __port.
Value object_with_port_field(Value field) {
    Context* context = context_new();
    context_append(context, "self", make_none());
    context_append(context, "__port", field);
    return make_object(context);
}

// A Callable record is allocated with is_native set and is_infix as given, then wrapped in a
// native cell. op? decides from that record.
Value native_value(bool infix) {
    Callable* record = memory_new<Callable>();
    record->is_native = true;
    record->is_infix = infix;
    return make_native_value(record);
}

using T = TypeCode;

// The codes each predicate must accept, written out from the language's definition rather
// than from the masks in the implementation.
struct PredicateCase {
    const char* name;
    Handler handler;
    // These are the codes that must answer true. Every code not listed must answer false.
    std::initializer_list<TypeCode> accepted;
};

// symbol? accepts only word!, and hash? and list? only block!. series! includes image! but not
// bitset!.
const PredicateCase PREDICATES[] = {
    {"none?", native_none_q, {T::None}},
    {"unset?", native_unset_q, {T::Unset}},
    {"logic?", native_logic_q, {T::Logic}},
    {"integer?", native_integer_q, {T::Integer}},
    {"decimal?", native_decimal_q, {T::Decimal}},
    {"char?", native_char_q, {T::Char}},
    {"tuple?", native_tuple_q, {T::Tuple}},
    {"pair?", native_pair_q, {T::Pair}},
    {"string?", native_string_q, {T::String}},
    {"binary?", native_binary_q, {T::Binary}},
    {"block?", native_block_q, {T::Block}},
    {"word?", native_word_q, {T::Word}},
    {"set-word?", native_set_word_q, {T::SetWord}},
    {"get-word?", native_get_word_q, {T::GetWord}},
    {"lit-word?", native_lit_word_q, {T::LitWord}},
    {"refinement?", native_refinement_q, {T::Refinement}},
    {"paren?", native_paren_q, {T::Paren}},
    {"path?", native_path_q, {T::Path}},
    {"file?", native_file_q, {T::File}},
    {"url?", native_url_q, {T::Url}},
    {"email?", native_email_q, {T::Email}},
    {"issue?", native_issue_q, {T::Issue}},
    {"tag?", native_tag_q, {T::Tag}},
    {"object?", native_object_q, {T::Object}},
    {"native?", native_native_q, {T::Native}},
    {"datatype?", native_datatype_q, {T::Datatype}},
    {"error?", native_error_q, {T::Error}},
    {"time?", native_time_q, {T::Time}},
    {"date?", native_date_q, {T::Date}},
    {"money?", native_money_q, {T::Money}},
    {"image?", native_image_q, {T::Image}},
    {"vector?", native_vector_q, {T::Vector}},
    {"bitset?", native_bitset_q, {T::Bitset}},
    {"set-path?", native_set_path_q, {T::SetPath}},
    {"get-path?", native_get_path_q, {T::GetPath}},
    {"lit-path?", native_lit_path_q, {T::LitPath}},
    {"number?", native_number_q, {T::Integer, T::Decimal}},
    {"function?", native_function_q, {T::Function, T::Native}},
    {"any-function?", native_any_function_q, {T::Function, T::Native, T::Routine}},
    {"any-block?", native_any_block_q, {T::Block, T::Paren}},
    {"any-string?", native_any_string_q, {T::String, T::File, T::Url, T::Email, T::Issue, T::Tag}},
    {"any-word?", native_any_word_q,
     {T::Word, T::SetWord, T::GetWord, T::LitWord, T::Refinement}},
    {"any-path?", native_any_path_q, {T::Path, T::SetPath, T::GetPath, T::LitPath}},
    {"series?", native_series_q,
     {T::String, T::Binary, T::Block, T::Paren, T::File, T::Url, T::Email, T::Issue, T::Tag,
      T::Image}},
    {"symbol?", native_symbol_q, {T::Word}},
    {"hash?", native_hash_q, {T::Block}},
    {"list?", native_list_q, {T::Block}},
};

// Each predicate is tried on a bare cell of every type code, so each case fixes both what it
// accepts and what it rejects.
TEST(TypePredicates, EachAcceptsExactlyItsCodes) {
    for (const PredicateCase& predicate : PREDICATES) {
        for (int code = 0; code < TYPE_CODE_COUNT; ++code) {
            TypeCode type = static_cast<TypeCode>(code);
            bool expected = false;
            // The expected answer is true only if this code appears in the predicate's list.
            for (TypeCode accepted : predicate.accepted) expected |= accepted == type;
            EXPECT_EQ(answers(predicate.handler, make_of_type(type)), expected)
                << predicate.name << " of a " << datatype_name(type);
        }
    }
}

// A port object keeps the object type code, so object? stays true while port? is also true.
TEST(TypePredicates, PortObjectIsStillAnObject) {
    Value port = object_with_port_field(make_logic(true));
    EXPECT_TRUE(answers(native_object_q, port));
    EXPECT_TRUE(answers(native_port_q, port));
}

// Only logic true in __port makes a port. Logic false, an integer, the word true, an object with
// no __port field, and a bare logic value all answer false.
TEST(TypePredicates, OnlyObjectsWithPortFieldTrueArePorts) {
    EXPECT_FALSE(answers(native_port_q, object_with_port_field(make_logic(false))));
    EXPECT_FALSE(answers(native_port_q, object_with_port_field(make_integer(1))));
    EXPECT_FALSE(answers(native_port_q, object_with_port_field(make_word(T::Word, "true"))));
    EXPECT_FALSE(answers(native_port_q, make_object(context_new())));
    EXPECT_FALSE(answers(native_port_q, make_logic(true)));
}

// Appending __port a second time adds a newer field with the same name. port? follows that newest
// one, so the later false overrides the earlier true.
TEST(TypePredicates, NewestPortFieldDecides) {
    Value port = object_with_port_field(make_logic(true));
    context_append(port.context, "__port", make_logic(false));
    EXPECT_FALSE(answers(native_port_q, port));
}

// op? needs a native cell whose record has is_infix set. A bare op! or function! cell answers
// false.
TEST(TypePredicates, OpAnswersForInfixNativesOnly) {
    EXPECT_TRUE(answers(native_op_q, native_value(true)));
    EXPECT_FALSE(answers(native_op_q, native_value(false)));
    EXPECT_FALSE(answers(native_op_q, make_of_type(T::Op)));
    EXPECT_FALSE(answers(native_op_q, make_of_type(T::Function)));
    // A native cell without a record is not an operator, and must not be read.
    EXPECT_FALSE(answers(native_op_q, make_of_type(T::Native)));
}

// For every code, type? answers a datatype whose code equals the argument's type code.
TEST(TypeOf, AnswersTheCodeOfEveryType) {
    for (int code = 0; code < TYPE_CODE_COUNT; ++code) {
        Value result = call(native_type_q, make_of_type(static_cast<TypeCode>(code)));
        ASSERT_EQ(result.type, T::Datatype);
        EXPECT_EQ(static_cast<int>(result.datatype), code);
    }
}

TEST(TypeOf, DatatypeOfDatatypeAndPseudoTypes) {
    // The argument is a datatype value, so its own type, datatype!, is the answer.
    Value result = call(native_type_q, make_datatype(T::Block));  // as series! is bound
    EXPECT_EQ(result.datatype, T::Datatype);
}

// A port object answers datatype code 41, which molds as "port!". With none in __port the object
// answers object!.
TEST(TypeOf, PortObjectAnswersPortDatatype) {
    Value result = call(native_type_q, object_with_port_field(make_logic(true)));
    ASSERT_EQ(result.type, T::Datatype);
    EXPECT_EQ(static_cast<int>(result.datatype), 41);
    Value text = mold_to_string(result, MoldMode::Mold);
    EXPECT_EQ(std::string(text.series->text(), text.series->length), "port!");
    EXPECT_EQ(call(native_type_q, object_with_port_field(make_none())).datatype, T::Object);
}

// Result and argument here are the same slot, so each native must read the argument before it
// writes the result.
TEST(TypeOf, ResultMayOverwriteTheArgumentSlot) {
    Value slot = object_with_port_field(make_logic(true));
    native_type_q(slot, &slot, 1);
    EXPECT_EQ(slot.datatype, T::Port);
    slot = native_value(true);
    native_op_q(slot, &slot, 1);
    EXPECT_TRUE(slot.logic);
}

// With a null argument array and a count of 0, type? answers none! and does not read a slot.
TEST(TypeOf, MissingArgumentReadsAsNone) {
    Value result = make_unset();
    native_type_q(result, nullptr, 0);
    EXPECT_EQ(result.datatype, T::None);
}

}  // namespace
