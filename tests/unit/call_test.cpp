// Argument collection, refinements, the frame discipline of user functions, the callable
// makers, apply and the pending exits.
#include <string>

#include "eval_test_support.h"

#include "eval/error.h"

namespace {

using CallTest = EvalTest;

struct Case {
    const char* source;
    const char* expected;
};

TEST_F(CallTest, RefinementsFromPathsAndAfterArguments) {
    run("f: func [a /b c] [reduce [a b c]]");
    const Case cases[] = {
        {"f 1", "[1 none none]"},
        {"f/b 1 2", "[1 true 2]"},
        {"f 1 /b 2", "[1 true 2]"},          // refinement written after the arguments
        {"f/B 1 2", "2"},                     // names are case-sensitive: 2 is left over
        {"f/nosuch 1", "[1 none none]"},
        {"f 1 /b 2 /b", "/b"},                // a refinement is taken once
    };
    for (const Case& c : cases) EXPECT_EQ(eval_text(c.source), c.expected) << c.source;
}

TEST_F(CallTest, ArgumentKindsOfNatives) {
    // slots: a 'b :c /r x /s y z
    define("x", make_integer(10));
    const Case cases[] = {
        {"slots 1 + 1 x x", "[2 x x none none none none none]"},
        {"slots 1 x: :x", "[1 x :x none none none none none]"},
        {"slots 1 'x (1 + 1)", "[1 x (1 + 1) none none none none none]"},
        {"slots 1 :x 3", "[1 10 3 none none none none none]"},   // literal get-word: value
        {"slots 1 :nosuch 3", "[1 unset 3 none none none none none]"},
        {"slots 1 2 3 /s 'q 1 + 1", "[1 2 3 none none true q 2]"},
        {"slots/s/r 1 2 3 4 + 1 5 6", "[1 2 3 true 6 true 5 5]"},  // path order fills
    };
    for (const Case& c : cases) EXPECT_EQ(eval_text(c.source), c.expected) << c.source;
}

TEST_F(CallTest, PathRefinementArgumentsAreAlwaysEvaluated) {
    run("g: func [/r 'w] [w] v: 5");
    EXPECT_EQ(eval_text("g/r v"), "5");
    EXPECT_EQ(eval_text("g /r v"), "v");
}

TEST_F(CallTest, RecursionSeesOuterValuesAndRestoresThem) {
    run("g: func [n /local x] [either n = 0 [x] [x: n g n - 1]]");
    EXPECT_EQ(eval_text("g 3"), "1");
    // The outer call gets its own values back after the inner call returns.
    run("h: func [n /local x] [x: n if 0 < n [h n - 1] x]");
    EXPECT_EQ(eval_text("h 3"), "3");
    // A non-recursive call starts with the frame as it was before any call.
    run("k: func [/local y] [r: y y: 1 r]");
    EXPECT_EQ(eval_text("k"), "none");
    EXPECT_EQ(eval_text("k"), "none");
}

TEST_F(CallTest, FrameIsRestoredWhenAnErrorUnwindsThroughACall) {
    // The inner call fails and the outer call traps it: the outer call's local survives.
    run("f: func [n /local r] [r: n attempt [if 0 < n [f n - 1]] if n = 0 [1 / 0] r]");
    EXPECT_EQ(eval_text("f 1"), "1");
    run("p: func [a] [1 / 0]");
    EXPECT_EQ(eval_text("attempt [p 5]"), "none");
    EXPECT_EQ(eval_text("q: func [] [] :p"), "<function!>");
    Callable* p = context_find(root_context, "p")->callable;
    EXPECT_EQ(p->frame->values[0].type, TypeCode::None);
}

TEST_F(CallTest, EntriesAddedToAFrameDuringACallAreDropped) {
    run("f: func [a] [set-in: a]");
    Callable* f = context_find(root_context, "f")->callable;
    // Bind the body's set-word to the frame so that the call appends a frame entry.
    f->body.series->cells()[0].binding = f->frame;
    run("f 1");
    EXPECT_EQ(f->frame->count, 1);
    EXPECT_EQ(context_find(f->frame, "set-in"), nullptr);
    // Frames big enough for a lookup index keep finding their entries afterwards.
    run("big: func [a b c d e f g h i j] [extra: j a + j]");
    Callable* big = context_find(root_context, "big")->callable;
    big->body.series->cells()[0].binding = big->frame;
    EXPECT_EQ(eval_text("big 1 2 3 4 5 6 7 8 9 10"), "11");
    EXPECT_EQ(big->frame->count, 10);
    EXPECT_EQ(eval_text("big 2 2 3 4 5 6 7 8 9 20"), "22");
}

TEST_F(CallTest, FramesThatGrowDuringCallsKeepEachCallsValues) {
    // Every level of the recursion appends to the frame (which is made exactly as large as
    // its entries, so it moves to larger arrays); each level still finds its own `n`.
    run("g: func [n] [extra: n either 0 < n [(g n - 1) + n] [n]]");
    Callable* g = context_find(root_context, "g")->callable;
    g->body.series->cells()[0].binding = g->frame;
    EXPECT_EQ(eval_text("g 5"), "15");
    // Afterwards the frame holds its values from before the call again.
    EXPECT_EQ(g->frame->count, 1);
    EXPECT_EQ(g->frame->values[0].type, TypeCode::None);
    EXPECT_EQ(eval_text("g 3"), "6");
    // The frame grows while a call's arguments are evaluated (before the call takes it):
    // the call's arguments and the frame's entries survive.
    run("h: func [a b] [reduce [a b]]");
    Callable* h = context_find(root_context, "h")->callable;
    define("grow-h", make_native_value(make_native("negate", "value")));
    Callable* grow = context_find(root_context, "grow-h")->callable;
    grow->handler = [](Value& result, Value* args, int) {
        Callable* target = context_find(root_context, "h")->callable;
        for (int i = 0; i < 20; ++i)
            context_append(target->frame, intern_symbol("added-" + std::to_string(i)),
                           make_integer(i));
        result = args[0];
    };
    EXPECT_EQ(eval_text("h 1 grow-h 2"), "[1 2]");
    EXPECT_EQ(h->frame->count, 22);
    EXPECT_EQ(eval_text("h 3 4"), "[3 4]");
    EXPECT_EQ(context_find(h->frame, "added-19")->integer, 19);
}

TEST_F(CallTest, RepeatedNamesGoToTheNewestFrameEntry) {
    // The body finds the newest entry of a name; the argument is written there.
    EXPECT_EQ(eval_text("f: func [a a] [a] f 1 2"), "2");
    EXPECT_EQ(eval_text("g: func [a /local a] [a] g 5"), "5");
    EXPECT_EQ(eval_text("h: func [a /r a] [a] h/r 1 2"), "2");
}

TEST_F(CallTest, DefinitionContextAndBinding) {
    run("f: func [a] [a + b] b: 10");
    EXPECT_EQ(eval_text("f 1"), "11");
    Callable* f = context_find(root_context, "f")->callable;
    EXPECT_EQ(f->definition_context, root_context);
    EXPECT_EQ(f->frame->parent, root_context);
    EXPECT_EQ(f->body.series->cells()[0].binding, f->frame);   // a: bound to the frame
    EXPECT_EQ(f->body.series->cells()[2].binding, nullptr);    // b: untouched
}

TEST_F(CallTest, FunctionsMadeFromOneBodyDoNotChainTheirFrames) {
    // Each `func` binds the shared literal body to its new frame; the next one made from
    // that body is still defined in the root context, not inside the previous frame (which
    // would keep every earlier function alive through the chain).
    run("loop 3 [f: func [x] [x + 1]]");
    Callable* f = context_find(root_context, "f")->callable;
    EXPECT_EQ(f->definition_context, root_context);
    EXPECT_EQ(f->frame->parent, root_context);
    EXPECT_EQ(eval_text("f 4"), "5");
    // A function made inside another one's body is still defined in that one's frame.
    run("outer: func [a] [func [b] [a + b]] inner: outer 10");
    Callable* outer = context_find(root_context, "outer")->callable;
    Callable* inner = context_find(root_context, "inner")->callable;
    EXPECT_EQ(inner->definition_context, outer->frame);
}

TEST_F(CallTest, ReturnExitAndBreak) {
    run("f: func [] [loop 3 [return 7] 8]");
    EXPECT_EQ(eval_text("f"), "7");
    run("e: func [] [exit 8]");
    EXPECT_EQ(eval_text("e"), "none");
    run("h: func [] [break]");
    EXPECT_EQ(eval_text("loop 3 [h print 1] 5"), "5");
    EXPECT_EQ(printed_output, "");
    EXPECT_EQ(pending_exit.kind, PendingExit::None);
}

TEST_F(CallTest, Makers) {
    EXPECT_EQ(eval_text("d: does [1] d"), "1");
    Callable* d = context_find(root_context, "d")->callable;
    EXPECT_EQ(d->spec.series->length, 0);
    EXPECT_EQ(d->name, intern_symbol("d"));  // a nameless function takes the word's name
    run("a: func [] [1] b: :a");
    EXPECT_EQ(context_find(root_context, "b")->callable->name, intern_symbol("a"));
}

TEST_F(CallTest, NativeValuesResolveTheirRowWhenNamed) {
    // A native assigned to a table name runs that row's handler.
    EXPECT_EQ(eval_text("negate: native [number] negate 4"), "-4");
    // Under another name it stays unresolved.
    try {
        run("mine: native [a] mine 1");
        FAIL() << "no error";
    } catch (const RaisedError&) {
        EXPECT_STREQ(error_state.id, "native-not-implemented");
        EXPECT_STREQ(error_state.arg1, "mine");
    }
    try {
        run("do native [] ");
        FAIL() << "no error";
    } catch (const RaisedError&) {
        EXPECT_STREQ(error_state.arg1, "?");
    }
}

TEST_F(CallTest, NativesNamedLaterRunAsTheirRowsDo) {
    // A native value takes its row when a set-word names it, and from then on the call
    // path that row needs: a conditional's branch, a native with refinements (passed by
    // path, written after the arguments, or not at all).
    const Case cases[] = {
        {"either: native [c a b] either 1 < 2 [3] [4]", "3"},
        {"either: native [c a b] either 2 < 1 [3] [4]", "4"},
        {"append: native [series value /only] append [1] [2]", "[1 2]"},
        {"append: native [series value /only] append/only [1] [2]", "[1 [2]]"},
        {"append: native [series value /only] append [1] [2] /only", "[1 [2]]"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_text(c.source), c.expected) << c.source;
}

TEST_F(CallTest, Apply) {
    define("a", make_integer(1));
    const Case cases[] = {
        {"apply :add [1 2]", "3"},
        // Elements are not evaluated; the slots not given read as none.
        {"apply :slots [a b]", "[a b none none none none none none]"},
        {"apply func [x y] [reduce [x y]] [1]", "[1 none]"},
        {"apply 5 [1]", "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_text(c.source), c.expected) << c.source;
}

TEST_F(CallTest, SpecialArities) {
    run("f: func [a b] [a - b]");
    EXPECT_EQ(eval_text("do :f 5 1"), "4");           // do calls a function value in place
    EXPECT_EQ(eval_text("do 1 + 1"), "2");
    define("function!", make_datatype(TypeCode::Function));
    define("struct!", make_datatype(TypeCode::Struct));
    define("integer!", make_datatype(TypeCode::Integer));
    const Case cases[] = {
        {"make integer! 5", "[integer! 5]"},
        {"make 1 2", "[1 2]"},
        {"make function! [a] [b]", "[function! [a] [b]]"},
        {"make function! [a] [b] (1)", "[function! [a] [b] 1]"},
        {"make struct! [a]", "[struct! [a] none]"},
        {"make struct! [a] 3", "[struct! [a] 3]"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_text(c.source), c.expected) << c.source;
}

TEST_F(CallTest, SpecsBeyondTheLimitsAreRefused) {
    std::string spec = "func [";
    for (int i = 0; i < 256; ++i) spec.append("a").append(std::to_string(i)).append(" ");
    spec += "] []";
    EXPECT_THROW(run(spec.c_str()), RaisedError);
    EXPECT_STREQ(error_state.id, "invalid-arg");
}

TEST_F(CallTest, ParseSpecLayout) {
    Callable record{};
    parse_spec(&record, read_test_source("\"doc\" a [integer!] 'b :c /r x 'y /LOCAL l1 /s /local l2"));
    EXPECT_EQ(record.arg_count, 3);
    EXPECT_EQ(record.arg_kinds[1], ArgKind::Literal);
    EXPECT_EQ(record.arg_kinds[2], ArgKind::Raw);
    EXPECT_EQ(record.refinement_count, 2);
    EXPECT_EQ(record.refinement_arg_counts[0], 2);
    EXPECT_EQ(record.refinement_arg_counts[1], 0);
    EXPECT_EQ(record.refinement_arg_kinds[1], ArgKind::Literal);
    EXPECT_EQ(record.local_count, 2);
    EXPECT_EQ(record.slot_count, 3 + 3 + 1);
}

TEST_F(CallTest, CloneFunctionRebindsToTheNewObject) {
    Context* old_object = context_new_child(root_context);
    context_append(old_object, "v", make_integer(1));
    Context* new_object = context_new_child(root_context);
    context_append(new_object, "v", make_integer(2));
    Value body = read_test_source("reduce [a v]");
    bind_known(body.series, old_object);
    Value function = make_function_value(make_function(read_test_source("a"), body));
    Value clone = clone_function(function, old_object, new_object);
    define("old-f", function);
    define("new-f", clone);
    EXPECT_EQ(eval_text("old-f 5"), "[5 1]");
    EXPECT_EQ(eval_text("new-f 6"), "[6 2]");
    EXPECT_EQ(eval_text("old-f 7"), "[7 1]");
    EXPECT_NE(clone.callable->frame, function.callable->frame);
    EXPECT_EQ(clone.callable->definition_context, new_object);
    EXPECT_EQ(show(clone_function(make_integer(3), old_object, new_object)), "3");
}

}  // namespace
