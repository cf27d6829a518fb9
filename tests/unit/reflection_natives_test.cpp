// words-of, values-of, body-of and spec-of over objects, functions and other values, and the
// texts `help` writes for each kind of subject.
#include <gtest/gtest.h>

#include <string>

#include "core/context.h"
#include "core/memory.h"
#include "core/series.h"
#include "eval/callable.h"
#include "load/mold.h"
#include "natives/reflection_natives.h"

namespace {

using Handler = void (*)(Value&, Value*, int);
using T = TypeCode;

// Copies `argument` into a local and hands the native a pointer to it with a count of one, so the
// caller's value is never touched. `result` starts as unset, so a handler that writes nothing
// would come back unset rather than as a block.
Value call(Handler handler, Value argument) {
    Value result = make_unset();
    handler(result, &argument, 1);
    return result;
}

// Builds the std::string from the series length rather than stopping at a NUL, so a molded text
// holding a zero byte keeps its full length.
std::string mold(const Value& v) {
    Value text = mold_to_string(v, MoldMode::Mold);
    return std::string(text.series->text(), text.series->length);
}

// Appends the cells in the order given, so `block_of({word("x")})` molds as `[x]`.
Value block_of(std::initializer_list<Value> cells) {
    Value block = make_block();
    for (const Value& cell : cells) series_append_cell(block.series, cell);
    return block;
}

// The optional `kind` lets the same helper build refinements, lit-words and other word kinds from
// one spelling.
Value word(const char* text, TypeCode kind = T::Word) { return make_word(kind, text); }

// An object as `make object!` leaves it: `self` first, then the fields; `Self` and a
// repeated `a` are ordinary entries that must be kept.
Value sample_object() {
    Context* context = context_new();
    Value object = make_object(context);
    // `self` holds the object itself and sits in the first slot, so each field's value is one slot
    // later in `context->values` than its place in the reflected blocks.
    context_append(context, "self", object);
    context_append(context, "a", make_integer(1));
    context_append(context, "Self", make_string("kept"));
    context_append(context, "b", block_of({word("x")}));
    // A second `a` is appended as its own entry and does not replace the first; the expected `[a
    // Self b a]` relies on both staying.
    context_append(context, "a", make_integer(3));
    return object;
}

// Only `spec` and `body` are filled in; the value reaches the record through its `callable`
// pointer, and the reflectors are expected to hand those two blocks back as they are.
Value function_of(Value spec, Value body) {
    Callable* record = memory_new<Callable>();
    record->spec = spec;
    record->body = body;
    Value v = make_of_type(T::Function);
    v.callable = record;
    return v;
}

TEST(Reflectors, ObjectBlocksKeepEntryOrderAndLeaveOutSelf) {
    Value object = sample_object();
    // Four entries follow `self`, and all four appear in context order. Only the leading `self` is
    // dropped; `Self` differs in case and is kept.
    EXPECT_EQ(mold(call(native_words_of, object)), "[a Self b a]");
    EXPECT_EQ(mold(call(native_values_of, object)), "[1 \"kept\" [x] 3]");
    EXPECT_EQ(mold(call(native_body_of, object)), "[a: 1 Self: \"kept\" b: [x] a: 3]");
}

TEST(Reflectors, ObjectWordsAreUnboundAndValuesShareSeries) {
    Value object = sample_object();
    Value words = call(native_words_of, object);
    for (int32_t i = 0; i < words.series->length; ++i) {
        EXPECT_EQ(words.series->cells()[i].type, T::Word);
        EXPECT_EQ(words.series->cells()[i].binding, nullptr);
    }
    Value body = call(native_body_of, object);
    EXPECT_EQ(body.series->cells()[0].type, T::SetWord);
    EXPECT_EQ(body.series->cells()[0].binding, nullptr);
    // The block value in field b is copied as a cell, so it still shares its series.
    Value values = call(native_values_of, object);
    // `values` index 2 is field `b`, which lives in context slot 3 because slot 0 holds `self`.
    // Equal series pointers show the cell was copied without duplicating the block it refers to.
    EXPECT_EQ(values.series->cells()[2].series, object.context->values[3].series);
    // Each call builds a new block.
    EXPECT_NE(call(native_words_of, object).series, words.series);
}

// An object that holds nothing but `self` must still give a block from each reflector, with length
// 0 rather than unset or none.
TEST(Reflectors, EmptyObjectGivesEmptyBlocks) {
    Context* context = context_new();
    Value object = make_object(context);
    context_append(context, "self", object);
    for (Handler handler : {native_words_of, native_values_of, native_body_of}) {
        Value result = call(handler, object);
        ASSERT_EQ(result.type, T::Block);
        EXPECT_EQ(result.series->length, 0);
    }
}

TEST(Reflectors, FunctionAnswersItsOwnSpecAndBody) {
    Value spec = block_of({word("x"), word("only", T::Refinement)});
    Value body = block_of({word("x")});
    Value function = function_of(spec, body);
    // words-of on a function returns the spec series itself, refinement included, rather than a
    // filtered copy; spec-of returns the same series.
    EXPECT_EQ(call(native_words_of, function).series, spec.series);
    EXPECT_EQ(call(native_spec_of, function).series, spec.series);
    EXPECT_EQ(call(native_body_of, function).series, body.series);
    EXPECT_EQ(call(native_values_of, function).series->length, 0);
}

TEST(Reflectors, NativeAnswersOnlyItsDeclaredSpec) {
    Callable* record = memory_new<Callable>();
    record->spec = block_of({word("value")});
    // This record has a spec but no body. Spec-of hands back that spec series, while the other
    // three reflectors each give an empty block.
    Value native = make_native_value(record);
    EXPECT_EQ(call(native_spec_of, native).series, record->spec.series);
    for (Handler handler : {native_words_of, native_values_of, native_body_of}) {
        Value result = call(handler, native);
        ASSERT_EQ(result.type, T::Block);
        EXPECT_EQ(result.series->length, 0);
    }
}

TEST(Reflectors, EverythingElseGivesAFreshEmptyBlock) {
    const Value others[] = {make_integer(1), make_none(), block_of({word("a")}),
                            make_string("abc")};
    // Four reflectors times four non-callable values. A block argument must get a new empty block
    // back, never its own series.
    for (Handler handler : {native_words_of, native_values_of, native_body_of, native_spec_of}) {
        for (const Value& other : others) {
            Value result = call(handler, other);
            ASSERT_EQ(result.type, T::Block);
            EXPECT_EQ(result.series->length, 0) << mold(other);
            if (other.type == T::Block) {
                EXPECT_NE(result.series, other.series);
            }
        }
    }
}

TEST(Reflectors, ResultMayOverwriteTheArgumentSlot) {
    Value slot = sample_object();
    // `result` and the argument are the same slot, so body-of has to read the object before it
    // writes the block into that slot.
    native_body_of(slot, &slot, 1);
    EXPECT_EQ(mold(slot), "[a: 1 Self: \"kept\" b: [x] a: 3]");
}

// ---- help ---------------------------------------------------------------------------------

std::string help_output(Value subject, int count = 1) {
    // Captures everything help prints to stdout. `count` lets a test call help with zero
    // arguments, and each call also checks that help returns none.
    testing::internal::CaptureStdout();
    Value result = make_unset();
    native_help(result, &subject, count);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.type, T::None);
    return out;
}

// Interning the spelling gives the symbol pointers the native record stores for its argument and
// refinement names.
Symbol* sym(const char* text) { return intern_symbol(text); }

// A native record as the table builds it for "value /part length /only".
Value sample_native() {
    Callable* record = memory_new<Callable>();
    record->is_native = true;
    record->arg_count = 2;
    // The arrays are static because the record keeps pointers to them after this function returns.
    static Symbol* args[2];
    args[0] = sym("series");
    args[1] = sym("value");
    record->arg_names = args;
    record->refinement_count = 3;
    static Symbol* refinements[3];
    refinements[0] = sym("part");
    refinements[1] = sym("only");
    refinements[2] = sym("dup");
    record->refinement_names = refinements;
    // Per-refinement argument counts: `part` takes one (`length`), `only` none, and `dup` two
    // (`count`, `filler`). The total of 3 equals their sum and is the length of `refinement_args`.
    static int32_t refinement_counts[3] = {1, 0, 2};
    record->refinement_arg_counts = refinement_counts;
    record->refinement_arg_total = 3;
    static Symbol* refinement_args[3];
    refinement_args[0] = sym("length");
    refinement_args[1] = sym("count");
    refinement_args[2] = sym("filler");
    record->refinement_arg_names = refinement_args;
    return make_native_value(record);
}

// Runs help with a child of the root context current, restoring it afterwards.
class Help : public testing::Test {
protected:
    // Each test gets a fresh child of the root context, so names set with `context_set` vanish
    // when TearDown puts the saved context back.
    void SetUp() override {
        saved_ = current_context;
        current_context = context_new_child(root_context);
    }
    void TearDown() override { current_context = saved_; }
    Context* saved_ = nullptr;
};

TEST_F(Help, NoArgumentOrNoneGivesTheGeneralText) {
    const std::string general =
        "Daxel 2 clone -- help\n"
        "  help word        show information about a word\n"
        "  help             this message\n"
        "  Type  help print  to try it.\n";
    // Unset, none and a call with no arguments at all must all print exactly the same general
    // text.
    EXPECT_EQ(help_output(make_unset()), general);
    EXPECT_EQ(help_output(make_none()), general);
    EXPECT_EQ(help_output(make_none(), 0), general);
}

TEST_F(Help, UndefinedWord) {
    EXPECT_EQ(help_output(word("no-such-word-anywhere")), "no-such-word-anywhere: undefined\n");
}

TEST_F(Help, NativeUsageListsArgumentsAndRefinements) {
    context_set(current_context, "demo-native", sample_native());
    // Usage lists the positional arguments, then each refinement followed by its own arguments in
    // record order.
    EXPECT_EQ(help_output(word("demo-native")),
              "USAGE:\n\tdemo-native series value /part length /only /dup count filler\n"
              "DESCRIPTION:\n\tdemo-native is a native value.\n");
}

TEST_F(Help, NativeWithoutArguments) {
    Callable* record = memory_new<Callable>();
    record->is_native = true;
    context_set(current_context, "bare", make_native_value(record));
    // A native record left at its defaults gives a usage line with the bare name and nothing after
    // it.
    EXPECT_EQ(help_output(word("bare")), "USAGE:\n\tbare\nDESCRIPTION:\n\tbare is a native value.\n");
}

TEST_F(Help, FunctionAndOtherValues) {
    context_set(current_context, "f", function_of(block_of({}), block_of({})));
    context_set(current_context, "n", make_integer(42));
    context_set(current_context, "s", make_string("hi"));
    context_set(current_context, "t", make_datatype(T::Integer));
    context_set(current_context, "u", make_unset());
    // A function prints only its kind. Other values print their datatype name and their molded
    // form, so a datatype shows as `integer!` and unset shows as `unset`.
    EXPECT_EQ(help_output(word("f")), "f is a function value.\n");
    EXPECT_EQ(help_output(word("n")), "n is a integer! value: 42\n");
    EXPECT_EQ(help_output(word("s")), "s is a string! value: \"hi\"\n");
    EXPECT_EQ(help_output(word("t")), "t is a integer! value: integer!\n");
    EXPECT_EQ(help_output(word("u")), "u is a unset! value: unset\n");
}

TEST_F(Help, LooksUpFromTheCurrentContextIgnoringTheBinding) {
    context_set(root_context, "help-probe-root", make_integer(1));
    context_set(current_context, "help-probe-local", make_integer(2));
    Context* elsewhere = context_new();
    context_set(elsewhere, "help-probe-local", make_integer(99));
    Value bound = word("help-probe-local");
    bound.binding = elsewhere;
    // The word is bound to `elsewhere`, where it holds 99, yet help shows 2: lookup goes by name
    // from the current context and ignores the binding.
    EXPECT_EQ(help_output(bound), "help-probe-local is a integer! value: 2\n");
    EXPECT_EQ(help_output(word("help-probe-root")), "help-probe-root is a integer! value: 1\n");
    Value only_elsewhere = word("help-probe-elsewhere");
    context_set(elsewhere, "help-probe-elsewhere", make_integer(5));
    only_elsewhere.binding = elsewhere;
    // A name defined only in the bound context is reported undefined, which shows that help never
    // consults the binding.
    EXPECT_EQ(help_output(only_elsewhere), "help-probe-elsewhere: undefined\n");
}

TEST_F(Help, OtherSubjectsAreMolded) {
    // A subject that is not a plain word is molded and printed with a newline; a lit-word is
    // printed as `'print` and is not looked up.
    EXPECT_EQ(help_output(make_string("text")), "\"text\"\n");
    EXPECT_EQ(help_output(word("print", T::LitWord)), "'print\n");
    EXPECT_EQ(help_output(make_integer(7)), "7\n");
}

}  // namespace
