// Path reads, writes and quiet reads over every datatype paths reach.
#include "eval_test_support.h"

#include "core/calendar.h"
#include "eval/error.h"

namespace {

class PathTest : public EvalTest {
protected:
    void SetUp() override {
        EvalTest::SetUp();
        Context* object = context_new_child(root_context);
        context_append(object, "a", make_integer(1));
        Context* inner = context_new_child(root_context);
        context_append(inner, "z", make_integer(26));
        context_append(object, "in", make_object(inner));
        define("obj", make_object(object));
        define("d", make_date(0));
        define("dt", make_date_time(days_from_civil(2024, 2, 29), 3600 + 120 + 3, 500000000, 330));
        define("t", make_time(5415, 500000000));  // 1:30:15.5
        define("neg-t", make_time(-5415, 0));
        Value image = make_image(2, 2);
        image.image->pixels[4] = 9;  // pixel 2, first byte
        define("img", image);
    }

    // The id and first argument of the error `source` raises.
    std::string error_of(const char* source) {
        try {
            run(source);
        } catch (const RaisedError&) {
            return std::string(error_state.id) + " " + (error_state.arg1 ? error_state.arg1 : "");
        }
        return "no error";
    }
};

struct Case {
    const char* source;
    const char* expected;
};

TEST_F(PathTest, Reads) {
    const Case cases[] = {
        {"obj/a", "1"},
        {"obj/in/z", "26"},
        {"b: [x 1 y 2] b/y", "2"},
        {"b: [x 1 y 2] b/2", "1"},
        {"b: [x 1 y 2] b/:obj", "[x 1 y 2]"},       // other kinds leave a block unchanged
        {"s: \"abc\" s/2", "#\"b\""},
        {"f: %a f/b", "%a/b"},
        {"f: %a/ f/b", "%a/b"},
        {"f: %a f/3", "%a/3"},
        {"f: %\"\" f/b", "%b"},
        {"1.2.3/2", "2"},
        {"p: 1x2 p/y", "2"},
        {"p: 1x2 p/1", "1"},
        {"p: 1x2 p/7", "0"},
        {"d/weekday", "4"},
        {"d/year", "1970"},
        {"dt/month", "2"},
        {"dt/day", "29"},
        {"dt/yearday", "60"},
        {"dt/time", "time:3723.500000000"},
        {"d/time", "none"},
        {"dt/zone", "time:19800.0"},
        {"dt/date", "date:19782"},
        {"t/hour", "1"},
        {"t/minute", "30"},
        {"t/second", "15.5"},
        {"neg-t/hour", "-1"},
        {"neg-t/minute", "-30"},
        {"img/size", "2x2"},
        {"img/WIDTH", "2"},
        {"img/2", "9.0.0.0"},
        {"k: 'a obj/:k", "1"},
        {"negate/nothing 3", "-3"},
        {"obj2: obj obj2/in/z", "26"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_text(c.source), c.expected) << c.source;
}

TEST_F(PathTest, ReadErrors) {
    const Case cases[] = {
        {"nosuch/x", "not-defined nosuch"},
        {"obj/nosuch", "no-field nosuch"},
        {"b: [x 1] b/1/2", "invalid-path path"},
        {"b: [x 1] b/3", "out-of-range "},
        {"b: [x 1] b/0", "out-of-range "},
        {"b: [x 1] b/1 b/x/y", "invalid-path y"},
        {"b: [x 1] b/nosuch", "no-field nosuch"},
        {"b: [x 1 y] b/y", "no-field y"},           // a match in last place
        {"p: 1x2 p/z", "no-field z"},
        {"p: 1x2 p/1.5", "invalid-path path"},
        {"d/nosuch", "no-field nosuch"},
        {"d/1", "invalid-path path"},
        {"t/day", "no-field day"},
        {"t/1", "invalid-path path"},
        {"1.2.3/4", "out-of-range "},
        {"img/5", "out-of-range "},
        {"img/depth", "no-field depth"},
        {"f: %a f/1.5", "invalid-path path"},
        {"5/a", "invalid-path a"},
        {"obj/1", "invalid-path path"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.source), c.expected) << c.source;
}

TEST_F(PathTest, CallsThroughObjectFields) {
    run("f: func [a /r] [either r [a + 100] [a]]");
    Context* object = context_find(root_context, "obj")->context;
    context_append(object, "f", *context_find(root_context, "f"));
    EXPECT_EQ(eval_text("obj/f 1"), "1");
    EXPECT_EQ(eval_text("obj/f/r 1"), "101");
    EXPECT_EQ(eval_text("f/r 2"), "102");
}

TEST_F(PathTest, Writes) {
    const Case cases[] = {
        {"obj/a: 5 obj/a", "5"},
        {"obj/new-field: 6 obj/new-field", "6"},
        {"obj/in/z: 7 obj/in/z", "7"},
        {"b: [a 1] b/x: 1 b", "[a 1 x 1]"},
        {"b: [x 0] b/x: 1 b", "[x 1]"},
        {"b: [x] b/x: 1 b", "[x x 1]"},            // a match in last place appends
        {"b: [1 2] b/2: 9 b", "[1 9]"},
        {"p: 1x2 p/y: 5 p", "1x5"},
        {"p: 1x2 p/x: 2.5 p", "3x2"},
        {"p: 1x2 p/x: -2.5 p", "-3x2"},
        {"p: 1x2 p/x: \"q\" p", "0x2"},
        {"obj/p: 1x2 obj/p/x: 4 obj/p", "4x2"},
        {"c: 1.2.3 c/2: 300 c", "1.44.3"},
        {"c: 1.2.3 c/5: 7 c", "1.2.3"},           // count unchanged, byte written
        {"s: \"abc\" s/1: 'zq s", "\"zbc\""},           // first byte of the formed value
        {"s: \"abc\" s/3: 65 s", "\"abA\""},
        {"x: d x/year: 2000 x/month: 3 x", "date:11017"},
        {"x: d x/day: 32 x", "date:31"},
        {"x: d x/time: t x", "date:0/5415z0"},
        {"x: dt x/time: none x", "date:19782"},
        {"x: d x/time: 1.25 x/time", "time:1.250000000"},
        {"x: dt x/zone: 2 x/zone", "time:7200.0"},
        {"x: d x/date: dt x", "date:19782"},
        {"img/1: 1.2.3 img/1", "1.2.3.0"},
        {"img/1: 1.2.3.4 img/1", "1.2.3.4"},
        {"nosuch/x: 5", "5"},                       // unknown head: nothing stored
        {"v: obj/a: 8 v", "8"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_text(c.source), c.expected) << c.source;
    EXPECT_EQ(context_find(root_context, "nosuch"), nullptr);
}

TEST_F(PathTest, WriteErrors) {
    const Case cases[] = {
        {"obj/nosuch/x: 1", "no-field nosuch"},
        {"obj/1/x: 1", "no-field ?"},
        {"b: [1] b/2: 1", "out-of-range "},
        {"c: 1.2.3 c/11: 1", "out-of-range "},
        {"p: 1x2 p/z: 1", "no-field z"},
        {"x: d x/date: 5", "invalid-arg date"},
        {"x: d x/zone: \"a\"", "invalid-arg zone"},
        {"x: d x/time: \"a\"", "invalid-arg time"},
        {"x: d x/era: 1", "no-field era"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.source), c.expected) << c.source;
}

TEST_F(PathTest, QuietReads) {
    const Case cases[] = {
        {":nosuch/x", "none"},
        {":obj/nosuch", "none"},
        {":obj/a", "1"},
        {"b: [x 1] :b/9", "[x 1]"},
        {"b: [x 1] :b/y", "[x 1]"},
        {"b: [x 1] :b/x", "1"},
        {"s: \"ab\" :s/1", "\"ab\""},
        {":negate/x", "<native!>"},                  // never calls
    };
    for (const Case& c : cases) EXPECT_EQ(eval_text(c.source), c.expected) << c.source;
}

}  // namespace
