// The parse native called with slot arrays: rule forms over strings, binaries and blocks
// (tables of input, rule source and outcome), captures, split mode, the one error, the
// depth limit, rules that match empty inside repetitions, and the cost of a long input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "core/series.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "eval/function_natives.h"
#include "load/mold.h"
#include "load/scanner.h"
#include "natives/native_table.h"
#include "natives/parse.h"
#include "natives/registration.h"

namespace {

std::string molded(const Value& value) {
    Value text = mold_to_string(value, MoldMode::Mold);
    return std::string(text.series->text(), static_cast<size_t>(text.series->length));
}

Value make_bitset(const char* members) {
    uint8_t bits[32] = {};
    for (const char* p = members; *p; ++p) {
        auto byte = static_cast<uint8_t>(*p);
        bits[byte >> 3] |= static_cast<uint8_t>(1 << (byte & 7));
    }
    Value set = make_binary(bits, 32);
    set.type = TypeCode::Bitset;
    return set;
}

Value word_value(const char* name) {
    Value* slot = context_find(root_context, name);
    return slot ? *slot : make_unset();
}

// The words the rule texts below use, as the start-up and a script would define them.
class ParseTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const struct {
            const char* name;
            TypeCode code;
        } datatypes[] = {{"integer!", TypeCode::Integer}, {"string!", TypeCode::String},
                         {"word!", TypeCode::Word},       {"char!", TypeCode::Char},
                         {"number!", TypeCode::Integer},  {"any-type!", TypeCode::None},
                         {"block!", TypeCode::Block},     {"decimal!", TypeCode::Decimal}};
        for (const auto& d : datatypes) context_set(root_context, d.name, make_datatype(d.code));
        context_set(root_context, "digit", make_bitset("0123456789"));
        context_set(root_context, "alpha",
                    make_bitset("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        context_set(root_context, "comma", make_char(','));
        context_set(root_context, "greeting", make_string("hello"));
        context_set(root_context, "a-or-b", load_text("\"a\" | \"b\""));
        context_set(root_context, "a-word", make_word(TypeCode::LitWord, "a"));
        context_set(root_context, "count-of-three", make_integer(3));
    }

    static Value run(const Value& input, const Value& rules, bool all = false,
                     bool case_sensitive = false) {
        Value slots[4] = {input, rules, make_logic(all), make_logic(case_sensitive)};
        if (!all) slots[2] = make_none();
        if (!case_sensitive) slots[3] = make_none();
        Value result = make_unset();
        native_parse(result, slots, 4);
        return result;
    }

    static Value run_text(const char* input, const char* rules, bool all = false,
                          bool case_sensitive = false) {
        return run(make_string(input), load_text(rules), all, case_sensitive);
    }
};

struct ParseCase {
    const char* input;  // string input, or block source when `block_input`
    const char* rules;  // source of the rule block's contents
    bool all;
    bool case_sensitive;
    bool expected;
};

void run_cases(const std::vector<ParseCase>& cases, bool block_input,
               Value (*run)(const Value&, const Value&, bool, bool)) {
    for (const ParseCase& c : cases) {
        Value input = block_input ? load_text(c.input) : make_string(c.input);
        Value result = run(input, load_text(c.rules), c.all, c.case_sensitive);
        ASSERT_EQ(result.type, TypeCode::Logic) << c.input << " / " << c.rules;
        EXPECT_EQ(result.logic, c.expected)
            << "parse" << (c.all ? "/all" : "") << (c.case_sensitive ? "/case" : "") << " {"
            << c.input << "} [" << c.rules << "]";
    }
}

TEST_F(ParseTest, StringRules) {
    run_cases(
        {
            {"abc", "\"abc\"", false, false, true},
            {"ABC", "\"abc\"", false, false, true},
            {"ABC", "\"abc\"", false, true, false},
            {"abc", "\"ab\"", false, false, false},
            {"ab", "\"abc\"", false, false, false},
            {"", "\"\"", false, false, true},
            {"", "", false, false, true},
            {"a", "", false, false, false},
            {"a", "#\"A\"", false, false, true},
            {"a", "#\"A\"", false, true, false},
            {"a b", "\"a\" \"b\"", false, false, true},
            {"a b", "\"a\" \"b\"", true, false, false},
            {" \t\r\nab", "\"ab\"", false, false, true},
            {"a ", "\"a\"", false, false, false},
            {"a ", "\"a\" end", false, false, true},
            {"a ", "\"a\" none", false, false, true},
            {"abc", "skip skip skip end", false, false, true},
            {"", "skip", false, false, false},
            {"", "end end", false, false, true},
            {"a", "foo", false, false, false},
            {"a", "END", false, false, false},
        },
        false, run);
}

TEST_F(ParseTest, RepetitionAndAlternatives) {
    run_cases(
        {
            {"aaa", "some \"a\"", false, false, true},
            {"", "some \"a\"", false, false, false},
            {"", "any \"a\"", false, false, true},
            {"b", "opt \"a\" \"b\"", false, false, true},
            {"ab", "opt \"a\" \"b\"", false, false, true},
            {"a a a", "some \"a\"", false, false, true},
            {"a a a", "some \"a\"", true, false, false},
            {"aab", "some \"a\" \"b\"", false, false, true},
            // Greedy, no backtracking: `some` eats the last "a" the next item needs.
            {"aa", "some \"a\" \"a\"", false, false, false},
            {"aaa", "3 \"a\"", false, false, true},
            {"aa", "3 \"a\"", false, false, false},
            {"aaaa", "3 \"a\"", false, false, false},
            {"aaaaaa", "2 3 \"a\"", false, false, true},
            {"aaaaa", "2 3 \"a\"", false, false, false},
            {"a", "0 \"a\"", false, false, true},
            {"a", "-2 \"a\"", false, false, true},
            {"abab", "2 [\"a\" \"b\"]", false, false, true},
            // A count read from a word is a literal value, not a count.
            {"aaa", "count-of-three \"a\"", false, false, false},
            {"ab", "\"a\" | \"b\"", false, false, false},
            {"b", "\"a\" | \"b\"", false, false, true},
            {"c", "\"a\" | \"b\"", false, false, false},
            {"ac", "\"a\" [\"b\" | \"c\"]", false, false, true},
            {"abd", "\"a\" \"b\" \"c\" | \"a\" \"b\" \"d\"", false, false, true},
            {"ab", "a-or-b a-or-b", false, false, true},
            {"ab", "not \"b\" \"a\" \"b\"", false, false, true},
            {"ab", "not \"a\" skip skip", false, false, false},
            {"ab", "and \"a\" \"ab\"", false, false, true},
            {"ab", "and \"b\" \"ab\"", false, false, false},
            // A rule that fails inside `some` or `opt` still moves the rule position on.
            {"b", "any 2 \"a\" \"b\"", false, false, true},
            {"b", "opt copy x \"a\" \"b\"", false, false, true},
            {"b", "opt some \"a\" \"b\"", false, false, true},
        },
        false, run);
}

TEST_F(ParseTest, SearchAndCharsets) {
    run_cases(
        {
            {"xyz", "to \"z\" \"z\"", false, false, true},
            {"xyz", "thru \"y\" \"z\"", false, false, true},
            {"xyz", "to \"q\"", false, false, false},
            {"xyz", "thru \"z\"", false, false, true},
            {"abc", "to end", false, false, true},
            {"abc", "thru end", false, false, true},
            {"a b", "to \" \" \" \" \"b\"", true, false, true},
            {"12ab", "some digit some alpha", false, false, true},
            {"12ab", "some digit", false, false, false},
            {"1 2\n3", "some digit", false, false, true},
            {"1 2\n3", "some digit", true, false, false},
            {"1 2 ", "some digit", false, false, false},
            {"1 2 ", "some digit end", false, false, true},
            {"aAa", "some #\"a\"", false, false, true},
            {"aAa", "some #\"a\"", false, true, false},
            {"a,,b", "alpha any comma alpha", false, false, true},
            {"", "digit", false, false, false},
            {"a,b", "alpha comma alpha", false, false, true},
            {"say hello", "\"say\" greeting", false, false, true},
            {"say HELLO", "\"say\" greeting", false, true, false},
            {"ab", "char! integer!", false, false, true},
            {"a", "string!", false, false, false},
            {"a", "any-type!", false, false, true},
            {"", "char!", false, false, false},
            {"xyz", "to [\"y\" | \"z\"] 2 skip", false, false, true},
        },
        false, run);
}

TEST_F(ParseTest, BlockRules) {
    run_cases(
        {
            {"1 \"a\" x", "integer! string! 'x", false, false, true},
            {"a", "word!", false, false, true},
            {"1", "number!", false, false, true},
            {"1.5", "number!", false, false, false},
            {"1 \"x\" y", "3 any-type!", false, false, true},
            {"[1 2]", "into [2 integer!]", false, false, true},
            {"[1 2]", "into [integer!]", false, false, false},
            {"(1 2)", "into [2 integer!]", false, false, true},
            {"\"ab\"", "into [\"ab\"]", false, false, true},
            {"\"a b\"", "into [\"a\" \"b\"]", false, false, true},
            {"\"a b\"", "into [\"a\" \"b\"]", true, false, false},
            {"1", "into [skip]", false, false, false},
            {"[1]", "into block!", false, false, false},
            {"\"AB\"", "\"ab\"", false, false, true},
            {"\"AB\"", "\"ab\"", false, true, false},
            {"\"ab\"", "\"ab\"", false, true, true},
            {"#\"a\"", "#\"A\"", false, false, true},
            {"a", "#\"a\"", false, false, false},
            {"x", "x", false, false, true},
            {"x", "y", false, false, false},
            {"a: :a 'a a", "4 'a", false, false, true},
            {"a", ":a", false, false, true},
            {"a", "a-word", false, false, true},
            {"1.2.3 #{0102}", "1.2.3 #{0102}", false, false, true},
            {"a b c", "to 'c 'c", false, false, true},
            {"a b c", "thru 'b 'c", false, false, true},
            {"1 2 3", "some integer!", false, false, true},
            {"", "end", false, false, true},
            {"", "integer!", false, false, false},
            {"\"x\"", "alpha", false, false, false},
        },
        true, run);
}

TEST_F(ParseTest, InputsThatAreNotMatched) {
    EXPECT_FALSE(run(make_integer(123), load_text("skip")).logic);
    EXPECT_FALSE(run(make_string("a"), make_none()).logic);
    EXPECT_FALSE(run(make_string("a"), make_string("a")).logic);
    EXPECT_EQ(run(make_integer(1), load_text("skip")).type, TypeCode::Logic);
    // Splitting needs bytes: a block input fails.
    Value on_block = run(load_text("a b"), make_string(" "), true);
    EXPECT_EQ(on_block.type, TypeCode::Logic);
    EXPECT_FALSE(on_block.logic);
}

TEST_F(ParseTest, InputAndRuleStringsFromTheirIndex) {
    Value input = make_string("xxabc");
    input.position = 2;
    EXPECT_TRUE(run(input, load_text("\"abc\"")).logic);
    Value rule_text = make_string("--bc");
    rule_text.position = 2;
    Value rules = make_block();
    series_append_cell(rules.series, make_char('a'));
    series_append_cell(rules.series, rule_text);
    EXPECT_TRUE(run(make_string("abc"), rules).logic);
    // An index past a shrunk series counts as the end.
    Value past = make_string("ab");
    past.position = 5;
    EXPECT_TRUE(run(past, load_text("end")).logic);
}

TEST_F(ParseTest, BinaryInput) {
    const uint8_t bytes[] = {'a', 'b', ' ', 'c', 0};
    Value input = make_binary(bytes, sizeof bytes);
    EXPECT_TRUE(run(input, load_text("\"ab\" \"c\" skip")).logic);
    EXPECT_FALSE(run(input, load_text("\"ab\" \"c\" skip"), true).logic);
    EXPECT_TRUE(run(input, load_text("copy x 2 skip to end")).logic);
    Value x = word_value("x");
    ASSERT_EQ(x.type, TypeCode::Binary);
    EXPECT_EQ(x.series->length, 2);
    EXPECT_EQ(std::memcmp(x.series->bytes(), "ab", 2), 0);
}

// ---- Captures -----------------------------------------------------------------------------

TEST_F(ParseTest, CopyCapturesTheMatchedPart) {
    EXPECT_TRUE(run_text("hello world", "copy w to \" \" to end").logic);
    EXPECT_EQ(molded(word_value("w")), "\"hello\"");

    EXPECT_TRUE(run_text("abc", "copy w none to end").logic);
    EXPECT_EQ(word_value("w").type, TypeCode::None);

    EXPECT_TRUE(run_text("ab12", "copy letters some alpha copy digits some digit").logic);
    EXPECT_EQ(molded(word_value("letters")), "\"ab\"");
    EXPECT_EQ(molded(word_value("digits")), "\"12\"");

    Value input = load_text("1 2 3");
    EXPECT_TRUE(run(input, load_text("skip copy tail-part to end")).logic);
    Value tail_part = word_value("tail-part");
    EXPECT_EQ(molded(tail_part), "[2 3]");
    EXPECT_NE(tail_part.series, input.series);

    // A failed copy leaves the word alone.
    context_set(root_context, "untouched", make_integer(7));
    EXPECT_FALSE(run_text("a", "copy untouched \"b\"").logic);
    EXPECT_EQ(molded(word_value("untouched")), "7");
}

TEST_F(ParseTest, SetTakesTheFirstMatchedElement) {
    EXPECT_TRUE(run(load_text("1 2"), load_text("set n integer! integer!")).logic);
    EXPECT_EQ(molded(word_value("n")), "1");
    EXPECT_TRUE(run(load_text("x [a] 3"), load_text("skip set n [block! integer!]")).logic);
    EXPECT_EQ(molded(word_value("n")), "[a]");
}

TEST_F(ParseTest, SetOnTextInputRaisesInvalidArg) {
    for (const char* input : {"1", ""}) {
        ErrorHandlerScope scope;
        EXPECT_THROW(run_text(input, "set n skip"), RaisedError);
        EXPECT_STREQ(error_state.id, "invalid-arg");
        EXPECT_STREQ(error_state.arg1, "set");
    }
    // Never reached, never raised.
    EXPECT_FALSE(run_text("b", "\"a\" set n skip").logic);
}

TEST_F(ParseTest, SetWordMarksThePosition) {
    Value input = make_string("a  bc");
    EXPECT_TRUE(run(input, load_text("\"a\" here: \"bc\"")).logic);
    Value here = word_value("here");
    ASSERT_EQ(here.type, TypeCode::String);
    EXPECT_EQ(here.series, input.series);
    EXPECT_EQ(here.position, 3);  // after the blanks skipped before the set-word
    Value block_input = load_text("a b");
    EXPECT_TRUE(run(block_input, load_text("skip mark: skip")).logic);
    EXPECT_EQ(word_value("mark").position, 1);
    EXPECT_EQ(word_value("mark").type, TypeCode::Block);
}

// ---- Split mode ---------------------------------------------------------------------------

TEST_F(ParseTest, SplitMode) {
    const struct {
        const char* input;
        Value delimiter;
        const char* expected;
    } cases[] = {
        {"a,b,,c", make_string(","), "[\"a\" \"b\" \"\" \"c\"]"},
        {"a--b----", make_string("--"), "[\"a\" \"b\" \"\" \"\"]"},
        {"a-b", make_string("--"), "[\"a-b\"]"},
        {"ab", make_string("abc"), "[\"ab\"]"},
        {"", make_string(","), "[\"\"]"},
        {",", make_char(','), "[\"\" \"\"]"},
        {"aXbxc", make_char('x'), "[\"aXb\" \"c\"]"},
        {"a1b", make_binary(reinterpret_cast<const uint8_t*>("1"), 1), "[\"a\" \"b\"]"},
    };
    for (const auto& c : cases) {
        Value result = run(make_string(c.input), c.delimiter, true);
        EXPECT_EQ(molded(result), c.expected) << c.input;
    }

    Value input = make_string("abc");
    Value whole = run(input, make_string(""), true);
    ASSERT_EQ(whole.type, TypeCode::Block);
    ASSERT_EQ(whole.series->length, 1);
    EXPECT_EQ(whole.series->cells()[0].series, input.series);  // the input value itself

    Value pieces = run(input, make_string("b"), true);
    EXPECT_NE(pieces.series->cells()[0].series, input.series);  // new strings

    EXPECT_FALSE(run(make_string("a,b"), make_string(",")).logic);
}

// ---- Termination and limits ---------------------------------------------------------------

TEST_F(ParseTest, EmptyMatchesInsideRepetitionsEnd) {
    run_cases(
        {
            {"", "some [opt \"a\"]", false, false, true},
            {"b", "any [opt \"a\"] \"b\"", false, false, true},
            {"aaa", "any [any \"a\"]", false, false, true},
            {"", "some none", false, false, true},
            {"  ", "any [none]", false, false, true},
            {"ab", "some [to \"b\"] skip", false, false, true},
            {"ab", "any [here:] 2 skip", false, false, true},
        },
        false, run);
}

Value nested_block(int depth, const Value& innermost) {
    Value outer = make_block();
    series_append_cell(outer.series, innermost);
    for (int i = 1; i < depth; ++i) {
        Value wrap = make_block();
        series_append_cell(wrap.series, outer);
        outer = wrap;
    }
    return outer;
}

void expect_depth_error(const Value& input, const Value& rules) {
    ErrorHandlerScope scope;
    Value slots[4] = {input, rules, make_none(), make_none()};
    Value result;
    EXPECT_THROW(native_parse(result, slots, 4), RaisedError);
    EXPECT_STREQ(error_state.id, "stack-overflow");
    EXPECT_STREQ(error_state.arg1, "parse");
}

TEST_F(ParseTest, DeepRulesRaiseInsteadOfOverflowing) {
    // Moderate nesting works.
    EXPECT_TRUE(run(make_string("a"), nested_block(200, make_string("a"))).logic);
    // Nested blocks, a long chain of keywords, and a rule that recurses once per byte.
    expect_depth_error(make_string("a"), nested_block(10000, make_string("a")));

    std::string chain;
    for (int i = 0; i < 100000; ++i) chain += "opt ";
    expect_depth_error(make_string("a"), load_text((chain + "\"a\"").c_str()));

    context_set(root_context, "as", load_text("\"a\" as | end"));
    EXPECT_TRUE(run_text(std::string(100, 'a').c_str(), "as").logic);
    expect_depth_error(make_string(std::string(100000, 'a')), load_text("as"));

    // The counter is back to zero afterwards: ordinary parses still work.
    EXPECT_TRUE(run(make_string("a"), nested_block(200, make_string("a"))).logic);
}

TEST_F(ParseTest, LongInputIsMatchedInPlace) {
    const int size = 1 << 20;
    Value digits = make_string(std::string(size, '7'));
    Value mixed = make_string(std::string(size, 'x') + "7");
    Value some_digit = load_text("some digit");
    Value to_digit = load_text("to digit digit");
    Value words = load_text("any [some alpha | skip]");
    Value text = make_string(std::string(size / 2, 'w') + std::string(size / 2, ' '));

    size_t before = GC_get_total_bytes();
    EXPECT_TRUE(run(digits, some_digit).logic);
    EXPECT_TRUE(run(mixed, to_digit).logic);
    EXPECT_TRUE(run(text, words, true).logic);
    size_t allocated = GC_get_total_bytes() - before;
    EXPECT_LT(allocated, 64u * 1024) << "parse allocated per byte";
}

// ---- Paren actions ------------------------------------------------------------------------

// A root context holding the registered natives and operators, restored afterwards.
class ParseActionTest : public testing::Test {
protected:
    void SetUp() override {
        // Naming a handler that only the real native table defines links that table in
        // place of the evaluator tests' stand-in rows.
        volatile NativeHandler real_table_marker = native_not_implemented;
        (void)real_table_marker;
        saved_root = root_context;
        saved_current = current_context;
        root_context = context_new();
        current_context = root_context;
        register_natives();
        register_infix_operators();
        register_datatype_words();
        register_constants();
        // `break` by its handler, whether or not its table row is wired yet.
        Callable* record = make_native("break", "");
        record->handler = native_break;
        context_set(root_context, "break", make_native_value(record));
    }
    void TearDown() override {
        pending_exit.kind = PendingExit::None;
        root_context = saved_root;
        current_context = saved_current;
    }
    static Value run(const char* source) { return do_block(load_text(source)); }
    static std::string molded_word(const char* name) { return molded(word_value(name)); }

    static Context* saved_root;  // static: the collector does not scan the fixture object
    static Context* saved_current;
};

Context* ParseActionTest::saved_root = nullptr;
Context* ParseActionTest::saved_current = nullptr;

TEST_F(ParseActionTest, ActionsRunWhereTheyAreReached) {
    EXPECT_EQ(molded(run("n: 0 parse \"a a a\" [some [\"a\" (n: n + 1)]]")), "true");
    EXPECT_EQ(molded_word("n"), "3");
    // An action already run in a failing alternative is not undone.
    EXPECT_EQ(molded(run("seen: 0 parse \"a\" [(seen: seen + 1) \"b\" | (x: 2) \"a\"]")),
              "true");
    EXPECT_EQ(molded_word("seen"), "1");
    EXPECT_EQ(molded_word("x"), "2");
    // Actions may parse again; the inner parse has its own input.
    EXPECT_EQ(molded(run("inner: none parse \"ab\" [copy c skip (inner: parse c [\"a\"]) "
                         "\"b\"]")),
              "true");
    EXPECT_EQ(molded_word("inner"), "true");
}

TEST_F(ParseActionTest, APendingBreakStopsMatching) {
    run("n: 0 rest: 0 loop 3 [n: n + 1 parse \"ab\" [skip (break) copy rest skip]]");
    EXPECT_EQ(molded_word("n"), "1");
    EXPECT_EQ(molded_word("rest"), "0");  // nothing after the action was matched
}

TEST_F(ParseActionTest, ErrorsInActionsPassThrough) {
    {
        ErrorHandlerScope scope;
        EXPECT_THROW(run("parse \"aaa\" [some [\"a\" [\"a\" (1 / 0)]]]"), RaisedError);
        EXPECT_STREQ(error_state.id, "divide-by-zero");
    }
    // The depth counter unwound with the error: a rule near the limit still works.
    Value deep = nested_block(PARSE_DEPTH_LIMIT / 2 - 10, make_string("a"));
    Value slots[4] = {make_string("a"), deep, make_none(), make_none()};
    Value result;
    native_parse(result, slots, 4);
    EXPECT_EQ(molded(result), "true");
}

}  // namespace

// An evaluation being unwound from outside (a return set while rules run, as a time budget
// does) stops the parse at the next rule item: none, and nested count loops that would
// match for minutes, with or without blocks between them, are left at once.
TEST_F(ParseTest, PendingExitStopsTheParseAtTheNextItem) {
    for (const char* rules : {"1000000 [1000000 [1000000 [\"a\" | none]]]",
                              "1000000 1000000 1000000 none"}) {
        pending_exit.kind = PendingExit::Return;
        Value result = run_text("aaaa", rules);
        EXPECT_EQ(result.type, TypeCode::None) << rules;
        EXPECT_EQ(pending_exit.kind, PendingExit::Return);
        clear_pending_exit();
    }
    EXPECT_EQ(run_text("aaaa", "some [\"a\"]").type, TypeCode::Logic);
}
