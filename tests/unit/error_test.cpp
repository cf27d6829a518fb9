// Error traps, the category table, disarm, catch and throw, and the guarded runners.
#include "eval_test_support.h"

#include <cstdlib>

#include "eval/error.h"
#include "eval/error_natives.h"
#include "eval/top_level.h"

namespace {

using ErrorTest = EvalTest;

// Field `name` of the object `value` shown.
std::string field(const Value& object, const char* name) {
    // A missing field gives "missing", which stays distinct from a field that exists and shows as
    // "none".
    Value* slot = context_find(object.context, name);
    return slot ? show(*slot) : "missing";
}

// The rows pair each raised id with the code, type and id that the error object shows. Some ids
// have their category name copied into id (divide-by-zero becomes zero-divide, not-defined becomes
// no-value). For no-arg, out-of-range, no-field and my-own, the raised id is shown as a string in
// arg1 and the given arguments move along. An unknown id falls into user 800, and a null id gives
// user/error.
TEST_F(ErrorTest, TryBuildsClassifiedErrors) {
    struct Case {
        const char* id;
        const char* arg1;
        const char* arg2;
        const char* code;
        const char* type;
        const char* error_id;
        const char* args;  // arg1 arg2 arg3 shown
    } cases[] = {
        {"divide-by-zero", nullptr, nullptr, "400", "math", "zero-divide", "none none none"},
        {"not-defined", "foo", nullptr, "300", "script", "no-value", "foo none none"},
        {"not-defined", nullptr, nullptr, "300", "script", "no-value", "not-defined none none"},
        {"cannot-use", "add", "date!", "312", "script", "cannot-use", "add date! none"},
        {"past-end", nullptr, nullptr, "315", "script", "past-end", "none none none"},
        {"invalid-arg", "date", nullptr, "305", "script", "invalid-arg", "date none none"},
        {"no-arg", "x", nullptr, "302", "script", "no-arg", "\"no-arg\" \"x\" none"},
        {"out-of-range", nullptr, nullptr, "300", "script", "out-of-range", "\"out-of-range\" none none"},
        {"no-field", "q", nullptr, "305", "script", "no-field", "\"no-field\" \"q\" none"},
        {"cannot-open", "%x", nullptr, "500", "access", "cannot-open", "\"%x\" none none"},
        {"my-own", "a", "b", "800", "user", "my-own", "\"my-own\" \"a\" \"b\""},
        {nullptr, nullptr, nullptr, "800", "user", "error", "none none none"},
    };
    for (const auto& c : cases) {
        // error_state is a single shared global. Assigning the whole struct also resets its fourth
        // member, the type list, to null for each case.
        error_state = {c.id, c.arg1, c.arg2, nullptr};
        // The near block passed in is empty, so near shows "[]". Nothing sets where, so it shows
        // none.
        Value near = make_block();
        ErrorRecord* record = error_record_from_state(near.series);
        Value object = disarm_error(record);
        std::string label = c.id ? c.id : "(none)";
        EXPECT_EQ(field(object, "code"), c.code) << label;
        EXPECT_EQ(field(object, "type"), c.type) << label;
        EXPECT_EQ(field(object, "id"), c.error_id) << label;
        EXPECT_EQ(field(object, "arg1") + " " + field(object, "arg2") + " " + field(object, "arg3"),
                  c.args)
            << label;
        EXPECT_EQ(field(object, "near"), "[]") << label;
        EXPECT_EQ(field(object, "where"), "none") << label;
    }
}

TEST_F(ErrorTest, ExpectArgCarriesTheTypeList) {
    // The fourth member is the expected-type list. It comes out in arg3 as a block of datatypes,
    // and bogus! does not appear among them.
    error_state = {"expect-arg", "checksum", "data", "any-string! word! bogus! series!"};
    Value object = disarm_error(error_record_from_state(nullptr));
    EXPECT_EQ(field(object, "code"), "303");
    EXPECT_EQ(field(object, "arg3"), "[string! word! block!]");
    // A null near series makes near none instead of a block.
    EXPECT_EQ(field(object, "near"), "none");
    EXPECT_EQ(error_state.expected_types, nullptr);  // cleared after building
}

TEST_F(ErrorTest, TryAndAttempt) {
    // try answers the error value itself, shown as <error!>. attempt answers none in its place.
    // Both pass normal results straight through.
    EXPECT_EQ(eval_text("try [1 / 0]"), "<error!>");
    Value object = run("disarm try [1 / 0]");
    EXPECT_EQ(field(object, "id"), "zero-divide");
    EXPECT_EQ(field(object, "near"), "[1 / 0]");
    EXPECT_EQ(eval_text("attempt [1 / 0]"), "none");
    EXPECT_EQ(eval_text("attempt [1 + 1]"), "2");
    EXPECT_EQ(eval_text("try [1 + 1]"), "2");
    // The undefined word also prints a diagnostic to stderr, so stderr is captured to keep the
    // output quiet and to check it.
    testing::internal::CaptureStderr();
    object = run("disarm try [foo]");
    std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_EQ(field(object, "arg1"), "foo");
    EXPECT_EQ(field(object, "code"), "300");
    EXPECT_NE(diagnostic.find("** not-defined 'foo'"), std::string::npos);
}

TEST_F(ErrorTest, TrapsRestoreTheCurrentContext) {
    // The error is raised while eval_block runs in a child context, so the trap has to restore
    // current_context as it unwinds.
    Context* inner = context_new_child(root_context);
    context_append(inner, "q", make_integer(0));
    define("inner-block", read_test_source("q 1 / 0"));
    Value block = read_test_source("try [do-inner]");
    // do-inner evaluates a block in another context, then fails there.
    static Context* target;
    target = inner;
    // Copying print's record supplies valid native fields. Only the handler and the arity are
    // replaced.
    Callable* record = memory_new<Callable>();
    *record = *context_find(root_context, "print")->callable;
    record->handler = [](Value& result, Value*, int) {
        result = eval_block(*context_find(root_context, "inner-block"), 0, target);
    };
    record->arg_count = 0;
    record->slot_count = 0;
    define("do-inner", make_native_value(record));
    EXPECT_EQ(show(do_block(block)), "<error!>");
    EXPECT_EQ(current_context, root_context);
    EXPECT_EQ(active_error_handlers, 0);
}

TEST_F(ErrorTest, CatchAndThrow) {
    // throw leaves the block at once, so print 1 never runs and nothing is printed. A try between
    // a throw and its catch does not stop the throw.
    EXPECT_EQ(eval_text("catch [throw 5 print 1]"), "5");
    EXPECT_EQ(printed_output, "");
    EXPECT_EQ(eval_text("catch [1 + 1]"), "2");
    EXPECT_EQ(eval_text("catch [(catch [throw 1]) + 10]"), "11");
    EXPECT_EQ(eval_text("catch [try [throw 1]]"), "1");
    EXPECT_EQ(active_error_handlers, 0);
    EXPECT_EQ(active_catch, nullptr);
    // A throw with no catch around it becomes a raised no-catch error.
    try {
        run("throw 5");
        FAIL() << "no error";
    } catch (const RaisedError&) {
        EXPECT_STREQ(error_state.id, "no-catch");
    }
    // An error inside a catch passes through it and leaves the catch chain as it was.
    EXPECT_EQ(eval_text("attempt [catch [1 / 0]]"), "none");
    EXPECT_EQ(active_catch, nullptr);
    // error 1 makes an error value; disarming it gives user/error with code 0. disarm passes a
    // non-error value through unchanged.
    EXPECT_EQ(eval_text("disarm error 1"), "<object!>");
    Value object = run("disarm error 1");
    EXPECT_EQ(field(object, "type") + " " + field(object, "id") + " " + field(object, "code"),
              "user error 0");
    EXPECT_EQ(eval_text("disarm 5"), "5");
}

TEST_F(ErrorTest, TopLevelRunnerReportsAndForgetsExits) {
    // run_top_level traps errors itself: the first print runs, the error is reported on stderr,
    // the rest is skipped, and the handler count returns to its earlier value.
    int handlers = active_error_handlers;
    testing::internal::CaptureStderr();
    Value result = run_top_level(read_test_source("print 1 nosuch print 2"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.type, TypeCode::None);
    EXPECT_EQ(printed_output, "1\n");
    EXPECT_NE(err.find("** Script error: not-defined nosuch \n"), std::string::npos);
    EXPECT_EQ(active_error_handlers, handlers);

    printed_output.clear();
    // A return at top level stops evaluation and answers none. The pending exit is then cleared,
    // so it cannot carry into the next run.
    EXPECT_EQ(show(run_top_level(read_test_source("print 1 return 3 print 2"))), "none");
    EXPECT_EQ(printed_output, "1\n");
    EXPECT_EQ(pending_exit.kind, PendingExit::None);
    EXPECT_EQ(show(run_top_level(read_test_source("1 + 1"))), "2");
}

TEST_F(ErrorTest, ModuleRunner) {
    testing::internal::CaptureStderr();
    // run_module answers false after an error and names the module in its message. For break it
    // answers true and clears the pending exit.
    EXPECT_FALSE(run_module(read_test_source("1 / 0"), "mezz"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "** module mezz stopped: divide-by-zero  \n");
    EXPECT_TRUE(run_module(read_test_source("break"), "mezz"));
    EXPECT_EQ(pending_exit.kind, PendingExit::None);
}

TEST_F(ErrorTest, TraceListing) {
    // DX_TRACE turns on the listing of elements around the failing step. It is unset after
    // capturing so later tests stay silent.
    setenv("DX_TRACE", "1", 1);
    testing::internal::CaptureStderr();
    run("attempt [a: 1 b: 2 c: 3 d: 4 1 / 0 e: 5 f: 6 g: 7]");
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("DX_TRACE");
    // The step last started is the right operand `0`, index 10: the listing runs from
    // six elements before it to five after it.
    EXPECT_EQ(err, "** error 'divide-by-zero  ' near: c: 3 d: 4 1 / 0 e: 5 f: 6 g:\n");
}

}  // namespace
