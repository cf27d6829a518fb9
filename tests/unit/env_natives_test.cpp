// get-env, set-env and list-env against the real process environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/series.h"
#include "eval/error.h"
#include "natives/env_natives.h"

namespace {

using T = TypeCode;

// Starts from unset rather than none, so a native that never writes its result shows as unset and
// cannot pass for a none answer. The name sits in the single argument slot the native reads.
Value get_env(Value name) {
    Value result = make_unset();
    native_get_env(result, &name, 1);
    return result;
}

// Name and value go into two adjacent slots, in the order native_set_env reads them by index.
Value set_env(Value name, Value value) {
    Value args[2] = {name, value};
    Value result = make_unset();
    native_set_env(result, args, 2);
    return result;
}

// Inside the ErrorHandlerScope a raised error arrives here as RaisedError, and its id is read from
// the shared error_state. A nullptr result means set_env returned normally.
const char* raised_by_set_env(Value name, Value value) {
    ErrorHandlerScope scope;
    try {
        set_env(name, value);
    } catch (const RaisedError&) {
        return error_state.id;
    }
    return nullptr;
}

TEST(Environment, UnsetVariableIsNone) {
    // Cleared first, so the check cannot depend on a variable the surrounding environment happens
    // to hold.
    unsetenv("DAXEL_TEST_UNSET_VARIABLE");
    EXPECT_EQ(get_env(make_string("DAXEL_TEST_UNSET_VARIABLE")).type, T::None);
}

TEST(Environment, SetThenGetFormsNamesAndValues) {
    // A word name and an integer value are both accepted: the integer 1 is stored as the text "1",
    // and set-env answers none.
    EXPECT_EQ(set_env(make_word(T::Word, "DAXEL_TEST_VAR"), make_integer(1)).type, T::None);
    EXPECT_STREQ(std::getenv("DAXEL_TEST_VAR"), "1");
    Value got = get_env(make_string("DAXEL_TEST_VAR"));
    ASSERT_EQ(got.type, T::String);
    EXPECT_STREQ(got.series->text(), "1");
    // The length is exactly 1, so no terminator or padding is counted in the series.
    EXPECT_EQ(got.series->length, 1);

    set_env(make_string("DAXEL_TEST_VAR"), make_string("two words"));
    EXPECT_STREQ(get_env(make_word(T::Word, "DAXEL_TEST_VAR")).series->text(), "two words");
}

TEST(Environment, EachGetIsANewString) {
    set_env(make_string("DAXEL_TEST_FRESH"), make_string("v"));
    Value first = get_env(make_string("DAXEL_TEST_FRESH"));
    Value second = get_env(make_string("DAXEL_TEST_FRESH"));
    // Each get builds its own series. Appending to the first copy leaves both the second copy and
    // the environment unchanged.
    EXPECT_NE(first.series, second.series);
    series_append_byte(first.series, 'x');
    EXPECT_STREQ(std::getenv("DAXEL_TEST_FRESH"), "v");
}

TEST(Environment, EmptyValueRemovesTheVariable) {
    set_env(make_string("DAXEL_TEST_REMOVED"), make_string("x"));
    // Setting an empty value removes the variable; it does not store an empty string.
    set_env(make_string("DAXEL_TEST_REMOVED"), make_string(""));
    EXPECT_EQ(std::getenv("DAXEL_TEST_REMOVED"), nullptr);
    EXPECT_EQ(get_env(make_string("DAXEL_TEST_REMOVED")).type, T::None);
}

TEST(Environment, NamesTheHostCannotHoldAreRefused) {
    // Empty names and names holding '=' raise invalid-arg on set. On get, the same names answer
    // none rather than raising.
    EXPECT_STREQ(raised_by_set_env(make_string(""), make_string("x")), "invalid-arg");
    EXPECT_STREQ(raised_by_set_env(make_string("A=B"), make_string("x")), "invalid-arg");
    EXPECT_EQ(get_env(make_string("")).type, T::None);
    EXPECT_EQ(get_env(make_string("PATH=")).type, T::None);
}

TEST(Environment, ListIsAnEmptyBlock) {
    // list-env takes no arguments, so it is called with a null slot array and a count of zero.
    Value result = make_unset();
    native_list_env(result, nullptr, 0);
    ASSERT_EQ(result.type, T::Block);
    EXPECT_EQ(result.series->length, 0);
}

}  // namespace
