// The test reader, the test natives and the evaluator fixture (see eval_test_support.h).
#include "eval_test_support.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "eval/error.h"
#include "eval/error_natives.h"
#include "eval/function_natives.h"
#include "natives/args.h"
#include "natives/native_table.h"

// Filled only by the test print native, and cleared in SetUp before each test.
std::string printed_output;

// ---- Reader -------------------------------------------------------------------------------

namespace {

// A leading sign counts only when more characters follow, so "-" and "+" alone are not integers
// but "+5" is. An empty string is also rejected, because i equals the size.
bool is_integer_text(const std::string& t) {
    size_t i = (t[0] == '-' || t[0] == '+') && t.size() > 1 ? 1 : 0;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
}

Value read_atom(const std::string& t);

// A leading ':' makes a get-path, a leading quote a lit-path, and a trailing ':' a set-path. Each
// piece between slashes is then read as an atom, so "a/b:" becomes a set-path holding the words a
// and b.
Value read_path(const std::string& text) {
    std::string body = text;
    TypeCode kind = TypeCode::Path;
    if (body[0] == ':') {
        kind = TypeCode::GetPath;
        body.erase(0, 1);
    } else if (body[0] == '\'') {
        kind = TypeCode::LitPath;
        body.erase(0, 1);
    } else if (body.back() == ':') {
        kind = TypeCode::SetPath;
        body.pop_back();
    }
    Value path = make_block();
    path.type = kind;
    size_t start = 0;
    // The loop runs while start is at most the size, so the empty piece after a trailing slash is
    // still read.
    while (start <= body.size()) {
        size_t slash = body.find('/', start);
        std::string part = body.substr(start, slash == std::string::npos ? std::string::npos
                                                                          : slash - start);
        series_append_cell(path.series, read_atom(part));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return path;
}

// The order of the tests decides the type. A slash after the first character makes a path, which
// leaves "/r" as a refinement. Then come integers, pairs such as "3x4", then digits with dots: one
// dot gives a decimal ("1.5"), more give a tuple ("1.2.3"). The prefix forms follow, and
// everything else is a word. "-" and "/" fail every earlier test and read as words, which is how
// the operators are looked up.
Value read_atom(const std::string& t) {
    if (t.size() > 1 && t[0] != '/' && t.find('/', 1) != std::string::npos) return read_path(t);
    if (is_integer_text(t)) return make_integer(std::strtoll(t.c_str(), nullptr, 10));
    size_t x = t.find('x');
    if (x != std::string::npos && x > 0 && is_integer_text(t.substr(0, x)) &&
        is_integer_text(t.substr(x + 1)))
        return make_pair(std::strtoll(t.c_str(), nullptr, 10),
                         std::strtoll(t.c_str() + x + 1, nullptr, 10));
    if (std::isdigit(static_cast<unsigned char>(t[t[0] == '-' && t.size() > 1 ? 1 : 0])) &&
        t.find('.') != std::string::npos) {
        int dots = 0;
        for (char c : t) dots += c == '.';
        if (dots == 1) return make_decimal(std::strtod(t.c_str(), nullptr));
        Value tuple = make_of_type(TypeCode::Tuple);
        const char* p = t.c_str();
        // strtol advances p past each number, so every dotted part becomes one byte, with at most
        // 10 parts kept.
        while (*p && tuple.tuple_count < 10) {
            tuple.tuple[tuple.tuple_count++] = static_cast<uint8_t>(std::strtol(p, const_cast<char**>(&p), 10));
            if (*p == '.') ++p;
        }
        return tuple;
    }
    if (t[0] == '%') return make_text_value(TypeCode::File, t.substr(1));
    if (t.size() > 1 && t[0] == '/') return make_word(TypeCode::Refinement, t.substr(1));
    if (t.size() > 1 && t[0] == ':') return make_word(TypeCode::GetWord, t.substr(1));
    if (t.size() > 1 && t[0] == '\'') return make_word(TypeCode::LitWord, t.substr(1));
    if (t.size() > 1 && t.back() == ':') return make_word(TypeCode::SetWord, t.substr(0, t.size() - 1));
    return make_word(TypeCode::Word, t);
}

// Reaching the end of the text returns the block read so far, so an unclosed bracket just ends the
// block. Strings run to the next quote with no escapes. Any other token runs to whitespace or to
// one of []()" and is handed to read_atom.
Value read_series(const char*& p, char close, TypeCode kind) {
    Value block = make_block();
    block.type = kind;
    for (;;) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (!*p) return block;
        if (*p == close) {
            ++p;
            return block;
        }
        if (*p == '[') {
            ++p;
            series_append_cell(block.series, read_series(p, ']', TypeCode::Block));
        } else if (*p == '(') {
            ++p;
            series_append_cell(block.series, read_series(p, ')', TypeCode::Paren));
        } else if (*p == '"') {
            const char* end = std::strchr(p + 1, '"');
            series_append_cell(block.series, make_string(std::string(p + 1, end)));
            p = end + 1;
        } else {
            const char* start = p;
            while (*p && !std::isspace(static_cast<unsigned char>(*p)) && !std::strchr("[]()\"", *p)) ++p;
            series_append_cell(block.series, read_atom(std::string(start, p)));
        }
    }
}

}  // namespace

// The close character is '\0', which the end-of-text check always meets first, so the whole text
// becomes one top-level block.
Value read_test_source(const char* text) {
    const char* p = text;
    return read_series(p, '\0', TypeCode::Block);
}

namespace {

// Joins pieces without the temporaries of operator+ chains.
std::string join(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view piece : pieces) out.append(piece);
    return out;
}

std::string number(int64_t n) { return std::to_string(n); }

}  // namespace

// These forms exist only for test comparisons: a time shows as "time:3600.0", a date with a time
// as "date:N/secondszzone". Series show from their position onward, path pieces are joined with
// '/', and any other type shows as its datatype name in angle brackets, such as "<error!>".
std::string show(const Value& v) {
    switch (v.type) {
        case TypeCode::None: return "none";
        case TypeCode::Unset: return "unset";
        case TypeCode::Logic: return v.logic ? "true" : "false";
        case TypeCode::Integer: return number(v.integer);
        case TypeCode::Decimal: {
            char text[32];
            std::snprintf(text, sizeof text, "%g", v.decimal);
            return text;
        }
        case TypeCode::Char: {
            char c = static_cast<char>(v.character);
            return join({"#\"", std::string_view(&c, 1), "\""});
        }
        case TypeCode::Pair: return join({number(v.pair.x), "x", number(v.pair.y)});
        case TypeCode::Tuple: {
            std::string out;
            for (int i = 0; i < v.tuple_count; ++i) out.append(i ? "." : "").append(number(v.tuple[i]));
            return out;
        }
        case TypeCode::Time:
            return join({"time:", number(v.time.seconds), ".", number(v.time.nanoseconds)});
        case TypeCode::Date: {
            std::string out = join({"date:", number(v.day)});
            if (v.flags & DATE_HAS_TIME)
                out.append(join({"/", number(v.time.seconds), "z", number(v.time.zone)}));
            return out;
        }
        // The text is shown from the value's position with no escaping, so a string holding a
        // quote would be ambiguous.
        case TypeCode::String: return join({"\"", v.series->text() + v.position, "\""});
        case TypeCode::File: return join({"%", v.series->text() + v.position});
        case TypeCode::Word: return v.word.symbol->text;
        case TypeCode::SetWord: return join({v.word.symbol->text, ":"});
        case TypeCode::GetWord: return join({":", v.word.symbol->text});
        case TypeCode::LitWord: return join({"'", v.word.symbol->text});
        case TypeCode::Refinement: return join({"/", v.word.symbol->text});
        case TypeCode::Block:
        case TypeCode::Paren:
        case TypeCode::Path:
        case TypeCode::SetPath:
        case TypeCode::GetPath:
        case TypeCode::LitPath: {
            bool path = is_path_kind(v.type);
            std::string out = v.type == TypeCode::Block ? "[" : v.type == TypeCode::Paren ? "(" : "";
            if (v.type == TypeCode::GetPath) out.append(":");
            if (v.type == TypeCode::LitPath) out.append("'");
            for (int32_t i = v.position; i < v.series->length; ++i)
                out.append(i > v.position ? (path ? "/" : " ") : "").append(show(v.series->cells()[i]));
            if (v.type == TypeCode::SetPath) out.append(":");
            return out.append(v.type == TypeCode::Block ? "]" : v.type == TypeCode::Paren ? ")" : "");
        }
        case TypeCode::Datatype: return datatype_name(v.datatype);
        default: return join({"<", datatype_name(v.type), ">"});
    }
}

// ---- Test natives -------------------------------------------------------------------------

namespace {

// arg_at answers none for a slot past the count, so a handler can read optional slots without
// checking n.
const Value& arg(Value* args, int count, int i) { return arg_at(args, count, i); }

// The arithmetic natives read .integer with no type checks, so they are meaningful only for
// integer arguments.
void test_add(Value& r, Value* a, int n) { r = make_integer(arg(a, n, 0).integer + arg(a, n, 1).integer); }
void test_subtract(Value& r, Value* a, int n) { r = make_integer(arg(a, n, 0).integer - arg(a, n, 1).integer); }
void test_multiply(Value& r, Value* a, int n) { r = make_integer(arg(a, n, 0).integer * arg(a, n, 1).integer); }
void test_divide(Value& r, Value* a, int n) {
    // The zero check raises divide-by-zero before any division happens; the error tests depend on
    // that id.
    if (arg(a, n, 1).integer == 0) raise_error("divide-by-zero");
    r = make_integer(arg(a, n, 0).integer / arg(a, n, 1).integer);
}
// Values are equal when their shown forms match. With "%g", the decimal 1.0 shows as "1", so it
// equals the integer 1.
void test_equal(Value& r, Value* a, int n) { r = make_logic(show(arg(a, n, 0)) == show(arg(a, n, 1))); }
void test_lesser(Value& r, Value* a, int n) { r = make_logic(arg(a, n, 0).integer < arg(a, n, 1).integer); }
void test_negate(Value& r, Value* a, int n) { r = make_integer(-arg(a, n, 0).integer); }
void test_print(Value& r, Value* a, int n) {
    // print appends the shown form and a newline, and answers unset so that nothing further is
    // printed for it.
    printed_output += show(arg(a, n, 0)) + "\n";
    r = make_unset();
}
void test_if(Value& r, Value* a, int n) {
    r = is_truthy(arg(a, n, 0)) ? do_block(arg(a, n, 1)) : make_none();
}
void test_either(Value& r, Value* a, int n) {
    r = do_block(is_truthy(arg(a, n, 0)) ? arg(a, n, 1) : arg(a, n, 2));
}
void test_loop(Value& r, Value* a, int n) {
    r = make_none();
    // The count is read again on every pass. A break is cleared here and stops the loop. A return
    // is left pending, so it stops the loop and also reaches the enclosing function.
    for (int64_t i = 0; i < arg(a, n, 0).integer; ++i) {
        r = do_block(arg(a, n, 1));
        if (pending_exit.kind == PendingExit::Break) {
            clear_pending_exit();
            break;
        }
        if (pending_exit.kind == PendingExit::Return) break;
    }
}
void test_reduce(Value& r, Value* a, int n) { r = reduce_block(arg(a, n, 0)); }
void test_do(Value& r, Value* a, int n) {
    const Value& v = arg(a, n, 0);
    r = v.type == TypeCode::Block ? do_block(v) : eval_value(v);
}
// Answers the slots it was given, to show how many `make` collected.
void test_make(Value& r, Value* a, int n) {
    r = make_block();
    for (int i = 0; i < n; ++i) series_append_cell(r.series, a[i]);
}
// Answers every slot of its layout as the handler reads it (a slot past the count passed
// reads as none), for checking argument collection of natives.
void test_slots(Value& r, Value* a, int n) {
    r = make_block();
    // The loop runs to the layout's slot count rather than n, so slots the caller did not pass
    // show up as none.
    for (int i = 0; i < current_native->slot_count; ++i)
        series_append_cell(r.series, arg_at(a, n, i));
}
void test_not_implemented(Value&, Value*, int) {
    // The message names the running native, or "?" when there is no current native or it has no
    // name.
    raise_error("native-not-implemented", current_native && current_native->name ? current_native->name->text : "?");
}

// The natives the tests register, under their usual names. Each record takes the row that
// the native table has for its name (so that `do` and `make` get their special arities),
// but runs the handler given here.
const NativeEntry TEST_NATIVES[] = {
    {"add", "value1 value2", test_add},
    {"subtract", "value1 value2", test_subtract},
    {"multiply", "value1 value2", test_multiply},
    {"divide", "value1 value2", test_divide},
    {"equal?", "value1 value2", test_equal},
    {"lesser?", "value1 value2", test_lesser},
    {"negate", "number", test_negate},
    {"print", "value", test_print},
    {"if", "condition block", test_if},
    {"either", "condition true-block false-block", test_either},
    {"loop", "count block", test_loop},
    {"reduce", "block", test_reduce},
    {"do", "value", test_do},
    {"make", "type spec", test_make},
    {"slots", "a 'b :c /r x /s y z", test_slots},
    {"func", "spec body", native_func},
    {"does", "body", native_does},
    {"native", "spec", native_native},
    {"apply", "func block /only", native_apply},
    {"return", "value", native_return},
    {"exit", "", native_exit},
    {"break", "", native_break},
    {"try", "block", native_try},
    {"attempt", "block", native_attempt},
    {"catch", "block", native_catch},
    {"throw", "value", native_throw},
    {"disarm", "error", native_disarm},
    {"error", "value", native_error},
    {"unimplemented", "", test_not_implemented},
};

}  // namespace

// ---- Fixture ------------------------------------------------------------------------------

Context* EvalTest::saved_root_ = nullptr;
// These statics hold the real interpreter globals while a test runs with its own root.
Context* EvalTest::saved_current_ = nullptr;

// Each test gets a fresh root context, so definitions cannot leak between tests. Natives are
// registered first, because the infix operators below copy their records by action name. Each
// operator copy is marked infix and renamed to its token, so 1 + 2 runs test_add.
void EvalTest::SetUp() {
    saved_root_ = root_context;
    saved_current_ = current_context;
    root_context = context_new();
    current_context = root_context;
    printed_output.clear();
    clear_pending_exit();
    for (const NativeEntry& row : TEST_NATIVES) {
        Callable* record = make_native(row.name, row.spec);
        // A name the table lacks still needs a resolved row: borrow one without a special
        // arity.
        if (record->native_index < 0) record->native_index = native_index("negate");
        record->handler = row.handler;
        // Classification runs only after the table index and handler have their final values.
        callable_classify(record);
        context_set(root_context, row.name, make_native_value(record));
    }
    static const struct {
        const char* token;
        const char* action;
    } operators[] = {{"+", "add"}, {"-", "subtract"}, {"*", "multiply"}, {"/", "divide"},
                     {"=", "equal?"}, {"<", "lesser?"}};
    for (const auto& op : operators) {
        Callable* copy = memory_new<Callable>();
        *copy = *context_find(root_context, op.action)->callable;
        copy->is_infix = true;
        copy->name = intern_symbol(op.token);
        context_set(root_context, op.token, make_native_value(copy));
    }
    define("true", make_logic(true));
    define("false", make_logic(false));
    define("none", make_none());
}

// The saved globals are put back, and a break or return left pending is dropped so it cannot reach
// the next test.
void EvalTest::TearDown() {
    root_context = saved_root_;
    current_context = saved_current_;
    clear_pending_exit();
}

Value EvalTest::run(const char* text) {
    Value block = read_test_source(text);
    // The scope makes a raised error arrive as RaisedError, which tests catch around run, as
    // CatchAndThrow does.
    ErrorHandlerScope scope;
    return do_block(block);
}

// Writes into the root_context that SetUp created, which TearDown then discards.
void EvalTest::define(const char* name, const Value& value) { context_set(root_context, name, value); }
