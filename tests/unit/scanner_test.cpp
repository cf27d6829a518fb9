// The scanner: every literal form, the word and path rules, block nesting, the load
// drivers, and hostile input (unterminated forms, a caret at the very end, high bytes,
// random bytes, a million open brackets), read from texts that end at a guard page so
// that a read past the terminating NUL faults at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/calendar.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/error.h"
#include "load/mold.h"
#include "load/scanner.h"

namespace {

// ---- Describing values ---------------------------------------------------------------------

std::string quoted(const char* bytes, size_t length) {
    // Escapes the quote and the backslash, and writes bytes below 32 or from 127 up as `\xNN`. A
    // newline, for example, shows as `\x0a`, so expected texts name control and high bytes
    // plainly.
    std::string out = "\"";
    for (size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Declared ahead because describe_cells and describe call each other for nested lists and paths.
std::string describe(const Value& v);

// Describes cells from `from` up to the series length, separated by ", ". Blocks and parens pass
// their position, while paths always start at 0.
std::string describe_cells(const Series* series, int32_t from) {
    std::string out;
    for (int32_t i = from; i < series->length; ++i) {
        if (i > from) out += ", ";
        out += describe(series->cells()[i]);
    }
    return out;
}

// Short tags for the text, word and path kinds keep the expected strings brief. Every other type
// falls back to its datatype name.
const char* short_name(TypeCode type) {
    switch (type) {
        case TypeCode::String: return "str";
        case TypeCode::File: return "file";
        case TypeCode::Url: return "url";
        case TypeCode::Email: return "email";
        case TypeCode::Issue: return "issue";
        case TypeCode::Tag: return "tag";
        case TypeCode::Word: return "word";
        case TypeCode::SetWord: return "set";
        case TypeCode::GetWord: return "get";
        case TypeCode::LitWord: return "lit";
        case TypeCode::Refinement: return "ref";
        case TypeCode::Path: return "path";
        case TypeCode::SetPath: return "set-path";
        case TypeCode::GetPath: return "get-path";
        case TypeCode::LitPath: return "lit-path";
        default: return datatype_name(type);
    }
}

// A compact, complete text of a scanned value: its kind and every payload field the
// scanner fills.
std::string describe(const Value& v) {
    char buffer[160];
    switch (v.type) {
        case TypeCode::None: return "none";
        case TypeCode::Unset: return "unset";
        case TypeCode::Logic: return v.logic ? "true" : "false";
        case TypeCode::Integer:
            std::snprintf(buffer, sizeof buffer, "int %" PRId64, v.integer);
            return buffer;
        case TypeCode::Decimal:
            std::snprintf(buffer, sizeof buffer, "dec %.17g", v.decimal);
            return buffer;
        case TypeCode::Char:
            std::snprintf(buffer, sizeof buffer, "char %d", v.character);
            return buffer;
        case TypeCode::Tuple: {
            std::string out = "tuple ";
            for (int i = 0; i < v.tuple_count; ++i)
                out += (i ? "." : "") + std::to_string(v.tuple[i]);
            // A tuple with fewer than four parts still prints its fourth byte, so the tests also
            // check what the scanner leaves there. For example, `1.2.3` describes as `tuple 1.2.3
            // fourth=255`.
            if (v.tuple_count < 4) out += " fourth=" + std::to_string(v.tuple[3]);
            return out;
        }
        case TypeCode::Pair:
            std::snprintf(buffer, sizeof buffer, "pair %" PRId64 "x%" PRId64, v.pair.x, v.pair.y);
            return buffer;
        case TypeCode::Money:
            std::snprintf(buffer, sizeof buffer, "money %" PRId64, v.money);
            return buffer;
        case TypeCode::Time:
            std::snprintf(buffer, sizeof buffer, "time %" PRId64 " ns=%d", v.time.seconds,
                          v.time.nanoseconds);
            return buffer;
        case TypeCode::Date:
            // A date without DATE_HAS_TIME must have all three time fields at zero. Any leftover
            // value is reported rather than hidden.
            if (!(v.flags & DATE_HAS_TIME)) {
                if (v.time.seconds || v.time.nanoseconds || v.time.zone)
                    return "date with stray time";
                std::snprintf(buffer, sizeof buffer, "date %" PRId64, v.day);
            } else {
                std::snprintf(buffer, sizeof buffer, "date %" PRId64 " t=%" PRId64 " ns=%d z=%d",
                              v.day, v.time.seconds, v.time.nanoseconds, v.time.zone);
            }
            return buffer;
        case TypeCode::Binary: {
            std::string out = "bin #";
            // Reads from the value's position to the end of the series and writes two lowercase
            // hex digits per byte.
            for (int32_t i = v.position; i < v.series->length; ++i) {
                std::snprintf(buffer, sizeof buffer, "%02x", v.series->bytes()[i]);
                out += buffer;
            }
            return out;
        }
        case TypeCode::Block: return "[" + describe_cells(v.series, v.position) + "]";
        case TypeCode::Paren: return "(" + describe_cells(v.series, v.position) + ")";
        default: break;
    }
    if (is_text_kind(v.type)) {
        const Series* s = v.series;
        // Every text kind must keep a zero byte at `bytes()[length]`; describe checks that before
        // it quotes the text.
        if (s->bytes()[s->length] != 0) return "unterminated text";
        return std::string(short_name(v.type)) + " " + quoted(s->text(), s->length);
    }
    if (is_word_kind(v.type))
        return std::string(short_name(v.type)) + " " + std::string(v.word.symbol->view());
    if (is_path_kind(v.type))
        return std::string(short_name(v.type)) + "(" + describe_cells(v.series, 0) + ")";
    // Kinds that no branch above handles come out as "?" plus their datatype name, so an
    // unexpected kind shows up plainly in a mismatch.
    return std::string("?") + datatype_name(v.type);
}

// Texts that end exactly at an unreadable page, so that any read past the NUL faults.
class GuardedText {
public:
    GuardedText() {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // The mapping is readable except for its last page. Any byte read from that page stops the
        // process at once instead of quietly reading past the text.
        size_ = page_ * 2049;  // 8 MiB of readable room, one guard page
        base_ = static_cast<char*>(
            mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // Without the mapping no guarded test can run, so the process aborts.
        if (base_ == MAP_FAILED) std::abort();
        mprotect(base_ + size_ - page_, page_, PROT_NONE);
    }
    ~GuardedText() { munmap(base_, size_); }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    // A copy of `text` whose terminating NUL is the last readable byte.
    const char* place(const std::string& text) {
        // `room` is everything before the guard page. The copy starts at `room - size - 1`: a
        // 3-byte text starts 4 bytes before the guard, and its NUL is the last readable byte. Each
        // call writes into the same tail, so a pointer from an earlier call must not be read after
        // a later one.
        size_t room = size_ - page_;
        if (text.size() + 1 > room) std::abort();
        char* start = base_ + room - text.size() - 1;
        std::memcpy(start, text.data(), text.size());
        start[text.size()] = 0;
        return start;
    }

private:
    size_t page_;
    size_t size_;
    char* base_;
};

GuardedText& guarded() {
    // One mapping is shared by all tests and created on first use.
    static GuardedText text;
    return text;
}

// Loads `source` from a guarded copy and describes the top-level values.
std::string load_described(const std::string& source) {
    // Joins the top-level descriptions with " | ", so a case lists every value the source produced
    // in order.
    Value block = load_text(guarded().place(source));
    std::string out;
    for (int32_t i = 0; i < block.series->length; ++i)
        out += (i ? " | " : "") + describe(block.series->cells()[i]);
    return out;
}

struct Case {
    const char* source;
    const char* expected;
};

void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(load_described(c.source), c.expected) << "source: " << c.source;
}

// The day number the scanner gives for 1-Jan-2000. The Dates cases compare every spelling of that
// day against it.
constexpr int64_t DAY_2000_01_01 = 10957;

std::string date_text(int64_t day) { return "date " + std::to_string(day); }

}  // namespace

// ---- Blanks, comments, delimiters, escapes ---------------------------------------------------

TEST(Scanner, DelimiterSet) {
    const std::string delimiters = "\t\n\r \"()[]{};";
    // Checks every byte value. NUL ends a text but is not counted as a delimiter.
    for (int byte = 0; byte < 256; ++byte) {
        bool expected = byte != 0 && delimiters.find(static_cast<char>(byte)) != std::string::npos;
        EXPECT_EQ(is_delimiter(static_cast<unsigned char>(byte)), expected) << "byte " << byte;
    }
}

TEST(Scanner, SkipBlanksPassesCommentsButNotOtherControlBytes) {
    const char* text = " \t\r\n; comment [x]\n  ;another\n\v x";
    const char* cursor = text;
    // Spaces, tabs, CR, LF and `;` comments up to the end of the line are skipped; the vertical
    // tab is not.
    skip_blanks(cursor);
    EXPECT_EQ(*cursor, '\v');  // vertical tab is not a blank
    const char* end_comment = "  ; runs to the end";
    cursor = end_comment;
    skip_blanks(cursor);
    // A comment that runs to the end of the text leaves the cursor on the NUL and not beyond it.
    EXPECT_EQ(*cursor, 0);
}

TEST(Scanner, EscapesDecodeToOneByte) {
    struct EscapeCase {
        const char* text;
        int byte;
        size_t consumed;
    };
    // Each case gives the decoded byte and the number of bytes consumed. `^(...)` takes hex digits
    // or a name, in any case of letters. Fourteen hex digits keep their low byte; fifteen are too
    // many, so only `^(` is taken and yields `(`.
    const EscapeCase cases[] = {
        {"a", 'a', 1},
        {"^/", 10, 2},
        {"^-", 9, 2},
        {"^^", '^', 2},
        {"^\"", '"', 2},
        {"^{", '{', 2},
        {"^}", '}', 2},
        {"^@", 0, 2},
        {"^M", 13, 2},
        {"^_", 31, 2},
        {"^a", 1, 2},
        {"^z", 26, 2},
        {"^~", 127, 2},
        {"^!", '!', 2},
        {"^(41)", 'A', 5},
        {"^(141)", 0x41, 6},
        {"^(tab)", 9, 6},
        {"^(LINE)", 10, 7},
        {"^(Null)", 0, 7},
        {"^(back)", 8, 7},
        {"^(page)", 12, 7},
        {"^(esc)", 27, 6},
        {"^(del)", 127, 6},
        {"^(space)", 32, 8},
        {"^(cr)", 13, 5},
        {"^(xyz)", '(', 2},
        {"^()", '(', 2},
        {"^(41", '(', 2},
        {"^(0123456789abcd)", 0xcd, 17},
        {"^(0123456789abcde)", '(', 2},  // fifteen bytes is too long
        {"^", '^', 1},                   // a caret at the very end stands for itself
        {"", 0, 0},                      // the end of text is never consumed
    };
    for (const EscapeCase& c : cases) {
        // Each escape is placed against the guard page, so an unterminated form such as `^(41`
        // would trap if the scanner read past its NUL.
        const char* text = guarded().place(c.text);
        const char* cursor = text;
        EXPECT_EQ(scan_escape(cursor), c.byte) << c.text;
        EXPECT_EQ(static_cast<size_t>(cursor - text), c.consumed) << c.text;
    }
}

// ---- Literal forms ------------------------------------------------------------------------

TEST(Scanner, StringsAndChars) {
    // An unterminated string takes the rest of the text, and braces nest inside braced strings. In
    // `#"ab"` the char takes only `a`; then `b` is read as a word, and the last quote opens an
    // empty string.
    check_cases({
        {"\"abc\"", "str \"abc\""},
        {"\"abc", "str \"abc\""},
        {"\"a^\"b\" c", "str \"a\\\"b\" | word c"},
        {"\"line1\nline2\"", "str \"line1\\x0aline2\""},
        {"\"^(41)^(tab)^(LINE)^(xyz)\"", "str \"A\\x09\\x0a(xyz)\""},
        {"\"a^@b\"", "str \"a\\x00b\""},
        {"{a{b}c}", "str \"a{b}c\""},
        {"{a^}b}", "str \"a}b\""},
        {"{a^{b}", "str \"a{b\""},
        {"{x\"y\"}", "str \"x\\\"y\\\"\""},
        {"{a{b", "str \"a{b\""},
        {"{}", "str \"\""},
        {"\"\"", "str \"\""},
        {"#\"a\"", "char 97"},
        {"#\"^/\"", "char 10"},
        {"#\"\"", "char 0"},
        {"#\"^\"\"", "char 34"},
        {"#\"ab\"", "char 97 | word b | str \"\""},
        {"#\"a", "char 97"},
        {"#\"", "char 0"},
    });
}

TEST(Scanner, CaretAtTheVeryEndStopsAtTheEnd) {
    // A caret just before the NUL is kept as a plain `^`, and reading stops at the end.
    check_cases({
        {"\"abc^", "str \"abc^\""},
        {"{abc^", "str \"abc^\""},
        {"#\"^", "char 94"},
        {"\"^(4", "str \"(4\""},
        {"^", "word ^"},
    });
}

TEST(Scanner, Binaries) {
    // Whitespace inside hex is skipped, and a digit left alone before a break is padded to a byte,
    // so `c` becomes `0c`. `2#` is not a base prefix, so it reads as an integer followed by a
    // binary. Base 64 accepts braces or quotes and stops at the end of the text.
    check_cases({
        {"#{0a 1B c}", "bin #0a1b0c"},
        {"#{}", "bin #"},
        {"#{DEAD\nbeef}", "bin #deadbeef"},
        {"#{0a", "bin #0a"},
        {"#{0g1}", "bin #0001"},
        {"64#{SGVsbG8=}", "bin #48656c6c6f"},
        {"64#\"SGVsbG8=\"", "bin #48656c6c6f"},
        {"64#{SGVs\n bG8=}", "bin #48656c6c6f"},
        {"64#{SGVsbG8=\" x", "bin #48656c6c6f | word x"},
        {"64#{SGVsbG", "bin #48656c6c"},
        {"64#{QQ}", "bin #41"},
        {"2#{0101}", "int 2 | bin #0101"},
    });
}

TEST(Scanner, ConstructsIssuesAndColours) {
    // Only the lowercase names `none`, `true`, `false` and `unset` become values; any other
    // `#[...]` becomes an issue. That issue holds at most 30 bytes: 31 digits split into a 30-byte
    // issue and `int 1`. Exactly six hex digits make a three-byte colour tuple, while five or
    // seven stay issues.
    check_cases({
        {"#[none]", "none"},
        {"#[true]", "true"},
        {"#[false]", "false"},
        {"#[unset]", "unset"},
        {"#[None]", "issue \"None\""},
        {"#[a b]", "issue \"a b\""},
        {"#[none", "none"},
        {"#[123456789012345678901234567890]", "issue \"123456789012345678901234567890\""},
        {"#[1234567890123456789012345678901] x",
         "issue \"123456789012345678901234567890\" | int 1"},
        {"#abc", "issue \"abc\""},
        {"#c0ffee", "tuple 192.255.238 fourth=255"},
        {"#FF8000", "tuple 255.128.0 fourth=255"},
        {"#c0ffe", "issue \"c0ffe\""},
        {"#c0ffee1", "issue \"c0ffee1\""},
        {"#", "issue \"\""},
        {"# x", "issue \"\" | word x"},
        {"#a/b:c", "issue \"a/b:c\""},
    });
    // Sixty bytes of `a` fill the issue, and the ten `b` bytes after them are scanned as a
    // separate word.
    std::string long_issue = std::string("#").append(60, 'a').append(10, 'b');
    EXPECT_EQ(load_described(long_issue),
              "issue " + quoted(std::string(60, 'a').data(), 60) + " | word bbbbbbbbbb");
}

TEST(Scanner, FilesUrlsEmailsAndTags) {
    check_cases({
        {"%a/b.txt", "file \"a/b.txt\""},
        {"%", "file \"\""},
        {"%\"a b\"", "file \"\" | str \"a b\""},
        {"%a;c", "file \"a\""},
        {"http://x.com/a?b=1", "url \"http://x.com/a?b=1\""},
        {"a://b/c", "url \"a://b/c\""},
        {"ftp://u@h", "url \"ftp://u@h\""},
        {"a@b", "email \"a@b\""},
        {"john.doe@example.com", "email \"john.doe@example.com\""},
        {"1@b", "int 1 | word @b"},
        {"<b>", "tag \"b\""},
        {"<a href=\"x\">", "tag \"a href=\\\"x\\\"\""},
        {"<a\nb>", "tag \"a\\x0ab\""},
        {"<", "word <"},
        {"<=", "word <="},
        {"<>", "word <>"},
        {"< b>", "word < | word b>"},
        {"<a", "word <a"},
        {"<a <b", "word <a | word <b"},
        {"[a <] b > c", "[word a, word <] | word b | word > | word c"},
        {"(<) >", "(word <) | word >"},
        {"[<]> x", "[word <] | word > | word x"},
        {"a < b > c", "word a | word < | word b | word > | word c"},
    });
    // A file keeps its first 510 bytes. The ten bytes after that come out as a word.
    std::string long_file = std::string("%").append(520, 'f');
    EXPECT_EQ(load_described(long_file),
              "file " + quoted(std::string(510, 'f').data(), 510) + " | word ffffffffff");
    // A letter token of 500 bytes or more is no url, whatever it holds.
    std::string long_url = "a://" + std::string(496, 'u');
    EXPECT_EQ(load_described(long_url).substr(0, 4), "path");
}

TEST(Scanner, Numbers) {
    // Integers too large for 64 bits saturate at the nearest limit instead of wrapping. `1e` with
    // no exponent digits is an integer followed by a word, and a comma is not a decimal point.
    check_cases({
        {"0", "int 0"},
        {"-12", "int -12"},
        {"+7", "int 7"},
        {"123abc", "int 123 | word abc"},
        {"9223372036854775807", "int 9223372036854775807"},
        {"9223372036854775808", "int 9223372036854775807"},
        {"-9223372036854775808", "int -9223372036854775808"},
        {"-99999999999999999999999", "int -9223372036854775808"},
        {"1.5", "dec 1.5"},
        {"1.", "dec 1"},
        {"-2.25", "dec -2.25"},
        {".5", "dec 0.5"},
        {"-.5", "dec -0.5"},
        {"1e3", "dec 1000"},
        {"1.5e3", "dec 1500"},
        {"2E-2", "dec 0.02"},
        {"1e+2", "dec 100"},
        {"1e", "int 1 | word e"},
        {"1e+", "int 1 | word e+"},
        {"1e400", "dec inf"},
        {"-1e400", "dec -inf"},
        {"1e-400", "dec 0"},
        {"0.1", "dec 0.10000000000000001"},
        {"1.5x2", "dec 1.5 | word x2"},
        {"1,5", "int 1 | word ,5"},
        {"-", "word -"},
        {"+", "word +"},
        {"-a", "word -a"},
        {".", "word ."},
        {".a", "word .a"},
    });
}

TEST(Scanner, MoneyRoundsHalfAwayFromZero) {
    // Money is stored in ten-thousandths, so `$1.25` is 12500. Halves round away from zero:
    // 0.00005 gives 1 and 0.00015 gives 2, while 0.00004 gives 0. Huge amounts saturate. A leading
    // `-$` negates the amount, so `-$1e30` is the negated positive limit.
    check_cases({
        {"$1.25", "money 12500"},
        {"$-0.00005", "money -1"},
        {"$0.00005", "money 1"},
        {"$0.00004", "money 0"},
        {"$0.00015", "money 2"},
        {"$1.255", "money 12550"},
        {"$+3", "money 30000"},
        {"$1e2", "money 1000000"},
        {"$1.5e-4", "money 2"},
        {"$.5", "money 5000"},
        {"$1e30", "money 9223372036854775807"},
        {"$-1e30", "money -9223372036854775808"},
        {"$0e999999999999", "money 0"},
        {"$", "word $"},
        {"$abc", "word $abc"},
        {"$-", "word $-"},
        {"$inf", "word $inf"},
        // Negative amounts are written back with the sign first, so that form reads too.
        {"-$5", "money -50000"},
        {"-$0.50", "money -5000"},
        {"-$-5", "word -$-5"},
        {"-$", "word -$"},
        {"-$x", "word -$x"},
        {"-$1e30", "money -9223372036854775807"},
        {"$5x", "money 50000 | word x"},
    });
}

TEST(Scanner, TuplesAndPairs) {
    // Each part is clamped to 0..255, so -1 gives 0 and 300 gives 255. An empty part reads as 0. A
    // tuple keeps at most ten parts, and an eleventh is read as an integer. The second half of a
    // pair is rounded half away from zero: -2.5 gives -3 and .5 gives 1.
    check_cases({
        {"1.2.3", "tuple 1.2.3 fourth=255"},
        {"1.2.3.4", "tuple 1.2.3.4"},
        {"-1.300.7", "tuple 0.255.7 fourth=255"},
        {"1..2", "tuple 1.0.2 fourth=255"},
        {"1.2.", "tuple 1.2.0 fourth=255"},
        {"1.2.3.4.5.6.7.8.9.10", "tuple 1.2.3.4.5.6.7.8.9.10"},
        {"1.2.3.4.5.6.7.8.9.10.11", "tuple 1.2.3.4.5.6.7.8.9.10 | int 11"},
        {"1.2.3x", "tuple 1.2.3 fourth=255 | word x"},
        {"10x20", "pair 10x20"},
        {"10x-2.5", "pair 10x-3"},
        {"10X2.5", "pair 10x3"},
        {"-3x+4", "pair -3x4"},
        {"1x.5", "pair 1x1"},
        {"1x1e3", "pair 1x1000"},
        {"1x1e300", "pair 1x9223372036854775807"},
        {"99999999999999999999x1", "pair 9223372036854775807x1"},
        {"1x.", "pair 1x0 | word ."},
        {"1x", "int 1 | word x"},
        {"1xa", "int 1 | word xa"},
    });
}

TEST(Scanner, Times) {
    // Times are whole seconds plus nanoseconds, and fraction digits past the ninth are dropped, so
    // .1234567891 gives 123456789. With AM or PM, 12 counts as hour 0 or hour 12 respectively, so
    // 12:00pm is 43200.
    check_cases({
        {"12:30", "time 45000 ns=0"},
        {"12:30:15.5", "time 45015 ns=500000000"},
        {"0:00:00.29", "time 0 ns=290000000"},
        {"1:2:3.1234567891", "time 3723 ns=123456789"},
        {"12:00AM", "time 0 ns=0"},
        {"12:00pm", "time 43200 ns=0"},
        {"1:15pm", "time 47700 ns=0"},
        {"1:15Am", "time 4500 ns=0"},
        // The sign covers the whole time, as mold writes negative times.
        {"-1:30", "time -5400 ns=0"},
        {"-0:30", "time -1800 ns=0"},
        {"-0:00:01.5", "time -1 ns=-500000000"},
        {"+1:30", "time 5400 ns=0"},
        {"10:", "time 36000 ns=0"},
        {"1::5", "time 3605 ns=0"},
        {"0:0:1.5e1", "time 6 ns=0"},
        {"1:30.", "time 5400 ns=0 | word ."},
        {"1:30x", "time 5400 ns=0 | word x"},
        // Hours beyond 32-bit seconds keep their value.
        {"1000000:00", "time 3600000000 ns=0"},
    });
}

// The same day spelled day-month-year or year-month-day, with dashes or slashes, and the month
// name in any case, reads to the same number.
TEST(Scanner, Dates) {
    const std::string y2k = date_text(DAY_2000_01_01);
    check_cases({
        {"1-Jan-2000", y2k.c_str()},
        {"1/jan/2000", y2k.c_str()},
        {"2000-01-01", y2k.c_str()},
        {"2000/1-1", y2k.c_str()},
        {"1-JAN-2000", y2k.c_str()},
        {"1-Jan/2000", y2k.c_str()},
        {"1-Jan-2000/10:30+1:00", "date 10957 t=37800 ns=0 z=60"},
        {"2000-01-01T10:30Z", "date 10957 t=37800 ns=0 z=0"},
        {"2000-01-01T10:30z x", "date 10957 t=37800 ns=0 z=0 | word x"},
        {"1-Jan-2000/10:30:15.25-5:30", "date 10957 t=37815 ns=250000000 z=-330"},
        {"1-Jan-2000/10+0530", "date 10957 t=36000 ns=0 z=31800"},
        {"1-Jan-2000/x", "date 10957 | ref x"},
        {"2000-01-01T", "date 10957 | word T"},
        {"1-Jan-2000+1:00", y2k.c_str()},  // a zone without a time of day is not kept
        {"1-Jan-2000Z", y2k.c_str()},
        {"29-Feb-2000", "date 11016"},
        {"30-Feb-2000", "date 11017"},  // no range check: one day past the 29th
        {"1-January-2000", "date -719528 | word uary-2000"},
        {"1-Jan", "date -719528"},
        {"1-Foo-2000", "int 1 | word -Foo-2000"},
        {"1-Ja-2000", "int 1 | word -Ja-2000"},
        {"1/2/2000", "int 1 | word /2/2000"},
        {"1-2", "int 1 | int -2"},
        {"2000-01-x", "int 2000 | int -1 | word -x"},
        {"1-Jan-2000/10:30AM", "date 10957 t=37800 ns=0 z=0 | word AM"},
        {"13-Dec-2026", "date 20800"},
        {"2026-12-13/0:0:0.5", "date 20800 t=0 ns=500000000 z=0"},
    });
    // Absurd fields still give a date: the calendar inputs are bounded, never overflowed.
    EXPECT_EQ(load_described("99999999999999999999-99999999999-99999999999").substr(0, 5), "date ");
    EXPECT_EQ(
        load_described("1-Jan-99999999999999999999/99999999999999:99+999999999999").substr(0, 5),
        "date ");
}

// ---- Words, refinements and paths --------------------------------------------------------

TEST(Scanner, Words) {
    // A leading `'` makes a lit-word, a leading `:` a get-word, and a trailing `:` a set-word;
    // `'a:` gives a set-word. A lone `}` reads as none, and high bytes are ordinary word bytes.
    check_cases({
        {"a", "word a"},
        {"Foo-Bar?", "word Foo-Bar?"},
        {"'a", "lit a"},
        {"':", "lit :"},
        {"'a:", "set a"},
        {"'", "word '"},
        {"''", "lit '"},
        {":a", "get a"},
        {":", "word :"},
        {":a:", "set a"},
        {"::a", "word ::a"},
        {"::", "set :"},
        {"a:", "set a"},
        {"a:b", "word a:b"},
        {"/a", "ref a"},
        {"/_x", "ref _x"},
        {"/a/b", "ref a/b"},
        {"/", "word /"},
        {"//", "word //"},
        {"/1", "word /1"},
        {"/a:", "set /a"},
        {"+", "word +"},
        {"*", "word *"},
        {"?", "word ?"},
        {"a;b", "word a"},
        {"}", "none"},
        {"a } b", "word a | none | word b"},
        {"\xe9t\xe9", "word \xe9t\xe9"},
        {"!x", "word !x"},
    });
    // Interning keeps the case of each spelling.
    Value block = load_text("Foo foo");
    // The two spellings give different symbols, yet same_word treats them as the same word.
    EXPECT_NE(block.series->cells()[0].word.symbol, block.series->cells()[1].word.symbol);
    EXPECT_TRUE(
        same_word(block.series->cells()[0].word.symbol, block.series->cells()[1].word.symbol));
}

TEST(Scanner, LongWordsKeepTheirFirst510Bytes) {
    std::string word(600, 'w');
    // A word keeps 510 bytes and the rest of the token is dropped, not read as a new word; that
    // differs from issues and files, where the rest becomes a word.
    EXPECT_EQ(load_described(word + " x"), "word " + std::string(510, 'w') + " | word x");
    EXPECT_EQ(load_described(std::string(509, 's') + ":"), "set " + std::string(509, 's'));
    // The colon past the limit is dropped with the rest, so this is a plain word.
    EXPECT_EQ(load_described(std::string(510, 's') + ":"), "word " + std::string(510, 's'));
}

TEST(Scanner, Paths) {
    check_cases({
        {"a/b/1", "path(word a, word b, int 1)"},
        {":a/b", "get-path(word a, word b)"},
        {"a/b:", "set-path(word a, word b)"},
        {"'a/b", "lit-path(word a, word b)"},
        {"'a/b:", "lit-path(word a, word b)"},
        {"a//b", "path(word a, word b)"},
        {"a/b/", "path(word a, word b)"},
        {"a/", "path(word a)"},
        {"a/:b/'c", "path(word a, get b, lit c)"},
        {"a/'", "path(word a, word ')"},
        {"a/-1/+2", "path(word a, int -1, int 2)"},
        {"a/+/1.5", "path(word a, word +, word 1.5)"},
        {"a/b:c/d", "path(word a, word b:c, word d)"},
        {"::a/b", "get-path(get :a, word b)"},
        {"'/a", "lit /a"},
        {"a/99999999999999999999", "path(word a, int 9223372036854775807)"},
        {"x/y z", "path(word x, word y) | word z"},
    });
}

TEST(Scanner, PathSegments) {
    // A segment takes its get or lit prefix, a lone `'` stays a word, and a digit followed by
    // letters is a word, not a number.
    EXPECT_EQ(describe(scan_path_segment(":x")), "get x");
    EXPECT_EQ(describe(scan_path_segment("'x")), "lit x");
    EXPECT_EQ(describe(scan_path_segment("'")), "word '");
    EXPECT_EQ(describe(scan_path_segment("-42")), "int -42");
    EXPECT_EQ(describe(scan_path_segment("-")), "word -");
    EXPECT_EQ(describe(scan_path_segment("4a")), "word 4a");
}

// ---- Blocks, parens and the end marker ----------------------------------------------------

TEST(Scanner, BlocksAndParens) {
    check_cases({
        {"[]", "[]"},
        {"[a [b (c 1)] d]", "[word a, [word b, (word c, int 1)], word d]"},
        {"[a b) c]", "[word a, word b] | word c"},
        {"(a ]) b", "(word a) | word b"},
        {"(a ] ) b", "(word a)"},
        {"[a b", "[word a, word b]"},
        {"[[[", "[[[]]]"},
        {"a ] b", "word a"},
        {"a ) b", "word a"},
        {"[a;]\n b]", "[word a, word b]"},
        {"[#[unset] a]", "[unset, word a]"},
        {"#[unset] a", "unset | word a"},
    });
}

TEST(Scanner, ScanValueAdvancesTheCursorAndMarksTheEnd) {
    const char* text = "  12 [a b] ] x";
    const char* cursor = text;
    // Leading blanks are skipped, and the cursor stops on the blank after `12`, at offset 4.
    EXPECT_EQ(describe(scan_value(cursor)), "int 12");
    EXPECT_EQ(cursor - text, 4);
    EXPECT_EQ(describe(scan_value(cursor)), "[word a, word b]");
    EXPECT_EQ(cursor - text, 10);
    // A closer at this level gives unset and moves past it. At the end of the text unset comes
    // back too, but the cursor stays on the NUL.
    EXPECT_EQ(describe(scan_value(cursor)), "unset");  // the closer ends, and is consumed
    EXPECT_EQ(cursor - text, 12);
    EXPECT_EQ(describe(scan_value(cursor)), "word x");
    const char* end = cursor;
    EXPECT_EQ(describe(scan_value(cursor)), "unset");
    EXPECT_EQ(cursor, end);  // the NUL is never passed

    // scan_next tells a scanned unset! from the end.
    const char* constructs = "#[unset] ";
    cursor = constructs;
    Value value;
    // scan_next returns true for an unset made by `#[unset]` and false only when the text has
    // ended.
    ASSERT_TRUE(scan_next(cursor, value));
    EXPECT_EQ(value.type, TypeCode::Unset);
    EXPECT_FALSE(scan_next(cursor, value));
}

TEST(Scanner, AMillionOpenBracketsNestWithoutRecursion) {
#ifdef DAXEL_GC_STRESS
    const int depth = 20000;  // the stress collector makes a million too slow
#else
    const int depth = 1000000;
#endif
    // Brackets and parens are each tried, and the nesting is walked with a loop so the test itself
    // does not recurse.
    for (char opener : {'[', '('}) {
        std::string source(depth, opener);
        source += "x";
        Value block = load_text(guarded().place(source));
        ASSERT_EQ(block.series->length, 1);
        Value v = block.series->cells()[0];
        int levels = 0;
        while (v.type == (opener == '[' ? TypeCode::Block : TypeCode::Paren)) {
            ++levels;
            // An empty list has no first cell to descend into, so the walk stops there.
            if (v.series->length == 0) break;
            v = v.series->cells()[0];
        }
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(describe(v), "word x");
    }
    // Closed again: the text after the brackets is read at the top level.
    std::string balanced = std::string(depth, '[') + std::string(depth, ']') + " tail";
    Value block = load_text(guarded().place(balanced));
    ASSERT_EQ(block.series->length, 2);
    EXPECT_EQ(describe(block.series->cells()[1]), "word tail");
}

// ---- The load driver ------------------------------------------------------------------------

TEST(Scanner, LoadTextMarksOnlyTheTopLevelBlock) {
    // Blank or comment-only text still gives an empty top-level block with the loaded flag set.
    for (const char* text : {"", "   ", "; only a comment", " ;a\n;b\n"}) {
        Value block = load_text(text);
        EXPECT_EQ(block.type, TypeCode::Block);
        EXPECT_EQ(block.series->length, 0) << text;
        EXPECT_TRUE(block.series->loaded);
    }
    Value block = load_text("a: 1 ; note");
    EXPECT_EQ(describe(block), "[set a, int 1]");
    EXPECT_TRUE(block.series->loaded);
    Value nested = load_text("[a [b]]");
    Value inner = nested.series->cells()[0];
    // Only the top-level block is flagged as loaded; nested blocks, at any depth, are not.
    EXPECT_FALSE(inner.series->loaded);
    EXPECT_FALSE(inner.series->cells()[1].series->loaded);
}

TEST(Scanner, LoadTextSplitsTheHeader) {
    Value header = make_integer(99);
    // A leading `daxel` word, in any case, followed by a block is removed; that block is written
    // to `header`.
    Value block = load_text("daxel [title: \"t\"] x", &header);
    EXPECT_EQ(describe(block), "[word x]");
    EXPECT_EQ(describe(header), "[set title, str \"t\"]");

    block = load_text("  ; comment first\n DAXEL [] a b", &header);
    EXPECT_EQ(describe(block), "[word a, word b]");
    EXPECT_EQ(describe(header), "[]");

    // The header is taken only when that word comes first, as a plain word, followed by a block.
    // In every other case `header` is set to none and the tokens stay in the loaded block.
    for (const char* text : {"x daxel []", "daxel (x) y", "daxel", "'daxel []", "daxel: []"}) {
        header = make_integer(99);
        Value plain = load_text(text, &header);
        EXPECT_EQ(header.type, TypeCode::None) << text;
        EXPECT_GE(plain.series->length, 1) << text;
    }
    // Without a header output the header is still removed.
    EXPECT_EQ(describe(load_text("Daxel [a] 1")), "[int 1]");
}

// ---- load_file --------------------------------------------------------------------------------

namespace {

std::string temp_path(const char* name) {
    return std::string(::testing::TempDir()) + "daxel_scanner_" + name;
}

// The ASSERT returns only from this helper, so a failed open leaves the calling test running.
void write_file(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Runs `body`, which must raise; returns the error id and first argument.
template <typename Body>
std::string raised(Body body) {
    // The scope is held across the call. A raised error arrives as RaisedError, and its id and
    // first argument are read from error_state; a body that returns normally yields "nothing
    // raised".
    ErrorHandlerScope scope;
    try {
        body();
    } catch (const RaisedError&) {
        return std::string(error_state.id) + " " + (error_state.arg1 ? error_state.arg1 : "");
    }
    return "nothing raised";
}

}  // namespace

TEST(Scanner, LoadFileReadsTheWholeFileUpToANul) {
    std::string path = temp_path("whole.dx");
    // The 100000 blanks put `last` far from the start of the file, and it must still be read.
    std::string big(100000, ' ');
    big += "last";
    write_file(path, "daxel [t: 1] first" + big);
    Value header;
    Value block = load_file(path.c_str(), &header);
    EXPECT_EQ(describe(block), "[word first, word last]");
    EXPECT_EQ(describe(header), "[set t, int 1]");
    EXPECT_TRUE(block.series->loaded);

    // The file carries a zero byte after `a b`, and loading stops at it, so `c d` is never read.
    write_file(path, std::string("a b\0c d", 7));
    EXPECT_EQ(describe(load_file(path.c_str())), "[word a, word b]");
    write_file(path, "");
    EXPECT_EQ(describe(load_file(path.c_str())), "[]");
    std::remove(path.c_str());
}

TEST(Scanner, LoadFileReadsStreamsOfUnknownSize) {
    std::string path = temp_path("fifo");
    std::remove(path.c_str());
    // A FIFO has no size to query, so load_file has to read until the writer closes it. The writer
    // runs on its own thread because opening a FIFO blocks until both ends are open.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string words;
    for (int i = 0; i < 5000; ++i) words.append("w").append(std::to_string(i)).append(" ");
    std::thread writer([&] { write_file(path, words); });
    Value block = load_file(path.c_str());
    writer.join();
    ASSERT_EQ(block.series->length, 5000);
    EXPECT_EQ(describe(block.series->cells()[4999]), "word w4999");
    std::remove(path.c_str());
}

TEST(Scanner, LoadFileRaisesCannotOpenWithThePath) {
    std::string missing = temp_path("does-not-exist.dx");
    Value header = make_integer(1);
    // `header` is set to none even though loading fails, and the error's first argument is the
    // path as given.
    EXPECT_EQ(raised([&] { load_file(missing.c_str(), &header); }), "cannot-open " + missing);
    EXPECT_EQ(header.type, TypeCode::None);
    std::string directory = ::testing::TempDir();
    // A directory opens as a path but cannot be read as text, and it raises the same error.
    EXPECT_EQ(raised([&] { load_file(directory.c_str()); }), "cannot-open " + directory);
}

// ---- Hostile input ----------------------------------------------------------------------------

TEST(Scanner, UnterminatedFormsEndAtTheEndOfText) {
    check_cases({
        {"\"", "str \"\""},
        {"{", "str \"\""},
        {"#{", "bin #"},
        {"64#", "bin #"},
        {"#[", "issue \"\""},
        {"[", "[]"},
        {"(", "()"},
        {"[\"abc", "[str \"abc\"]"},
        {"[{a", "[str \"a\"]"},
        {"<a b", "word <a | word b"},
        {"1-Jan-2000/", "date 10957 | word /"},
        {"1:", "time 3600 ns=0"},
        {"12.", "dec 12"},
        {"1.2.", "tuple 1.2.0 fourth=255"},
        {"1x-", "int 1 | word x-"},
        {"$1e", "money 10000 | word e"},
        {"a/", "path(word a)"},
        {"'", "word '"},
    });
}

TEST(Scanner, HighBytesAreOrdinaryTokenBytes) {
    // High bytes and control bytes other than the blanks are word or text bytes. A char such as
    // `#"\xff"` keeps its full byte value, 255.
    check_cases({
        {"\xff", "word \xff"},
        {"\x80\x81 \xfe", "word \x80\x81 | word \xfe"},
        {"#\"\xff\"", "char 255"},
        {"\"\xc3\xa9\"", "str \"\\xc3\\xa9\""},
        {"#\xe9", "issue \"\\xe9\""},
        {"%\xe9.txt", "file \"\\xe9.txt\""},
        {"a\xa0@b", "email \"a\\xa0@b\""},
        {"1\xff", "int 1 | word \xff"},
        {"\x01\x02", "word \x01\x02"},
        {"\v\f", "word \v\f"},
    });
}

namespace {

// Checks what every scanned value must satisfy, down through nested lists.
void expect_well_formed(const Value& v, int depth = 0) {
    // Every type code must fall within the enum's range, up to Struct.
    ASSERT_LE(static_cast<int>(v.type), static_cast<int>(TypeCode::Struct));
    if (is_text_kind(v.type)) {
        ASSERT_EQ(v.series->bytes()[v.series->length], 0) << "text not terminated";
        ASSERT_EQ(v.position, 0);
    } else if (is_block_kind(v.type)) {
        ASSERT_LE(v.series->length, v.series->capacity);
        // Recursion stops below 10000 levels, so a deeply nested value cannot exhaust the stack of
        // this check.
        if (depth > 10000) return;
        for (int32_t i = 0; i < v.series->length; ++i)
            expect_well_formed(v.series->cells()[i], depth + 1);
    } else if (is_word_kind(v.type)) {
        ASSERT_NE(v.word.symbol, nullptr);
        ASSERT_EQ(v.binding, nullptr);
    } else if (v.type == TypeCode::Tuple) {
        // A tuple always has from three to ten parts, the same range the TuplesAndPairs cases
        // show.
        ASSERT_GE(v.tuple_count, 3);
        ASSERT_LE(v.tuple_count, 10);
    }
}

}  // namespace

TEST(Scanner, RandomBytesNeverCrash) {
    // A fixed seed makes every round repeatable, so a failing text can be reproduced.
    std::mt19937 random(20261213);
    // Bytes that start or end forms, so that the random texts reach deep into the rules.
    const std::string syntax = "\"{}[]()#^$%:;'/<>@-+.xXeE0123456789aAjJnNT \n\t64";
    for (int round = 0; round < 3000; ++round) {
        size_t length = random() % 200;
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            unsigned r = random() % 4;
            // Half the bytes come from the syntax set, so forms start and end often. The rest are
            // any byte from 1 to 255, never NUL, so place adds the only terminator.
            char c =
                r < 2 ? syntax[random() % syntax.size()] : static_cast<char>(1 + random() % 255);
            text += c;
        }
        Value block = load_text(guarded().place(text));
        ASSERT_TRUE(block.series->loaded);
        expect_well_formed(block);
        // An ASSERT failing inside expect_well_formed returns only from that helper, so the test
        // checks for it here and prints the offending text.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "text: " << quoted(text.data(), text.size());
            return;
        }
        // Every single-value read stops on or before the end.
        const char* start = guarded().place(text);
        const char* cursor = start;
        Value value;
        while (scan_next(cursor, value)) ASSERT_LE(cursor, start + text.size());
        ASSERT_LE(cursor, start + text.size());
    }
}

TEST(Scanner, LongHostileRunsStayLinear) {
    // A text full of `<` with no `>` after them must not be searched once per `<`.
    std::string angles;
    // Two hundred thousand `<a` tokens with no `>` must each stay a word without a forward search
    // per `<`, which would be quadratic.
    for (int i = 0; i < 200000; ++i) angles += "<a ";
    Value block = load_text(guarded().place(angles));
    EXPECT_EQ(block.series->length, 200000);
    // A `>` that does follow makes one tag of everything before it.
    Value tagged = load_text(guarded().place(angles + "<b>"));
    ASSERT_EQ(tagged.series->length, 1);
    EXPECT_EQ(tagged.series->cells()[0].type, TypeCode::Tag);
    // The tag runs from the first `<` to the final `>`. Its content is the text after that `<`,
    // which is one byte shorter than `angles`, plus `<b`, giving `angles.size() + 1`.
    EXPECT_EQ(tagged.series->cells()[0].series->length, static_cast<int32_t>(angles.size() + 1));
    EXPECT_EQ(load_described("<<b>"), "tag \"<b\"");
}

// ---- Round trips through mold -------------------------------------------------------------

namespace {

// Each top-level value of `source` molded, joined by single spaces.
std::string load_and_mold(const std::string& source) {
    // Each top-level value is molded on its own and joined with a single space, matching how the
    // source lists are written.
    Value block = load_text(guarded().place(source));
    std::string out;
    for (int32_t i = 0; i < block.series->length; ++i) {
        Value text = mold_to_string(block.series->cells()[i], MoldMode::Mold);
        if (i) out += ' ';
        out.append(text.series->text(), static_cast<size_t>(text.series->length));
    }
    return out;
}

}  // namespace

TEST(Scanner, CanonicalSourceMoldsBackUnchanged) {
    const char* sources[] = {
        "0",
        "-12",
        "1.5",
        "-2.25",
        "1.0",
        "1e+20",
        "$1.25",
        "-$0.50",
        "$0.00",
        "1.2.3",
        "1.2.3.4",
        "255.0.128.7.9.10.11.12.13.14",
        "10x20",
        "10x-3",
        "0:00",
        "12:30",
        "1:30:05",
        "0:00:01.25",
        "-0:30",
        "-1:30",
        "-100:00:01",
        "1-Jan-2000",
        "29-Feb-2000",
        "5-Feb-0099",
        "1-Jan-2000/10:30",
        "1-Jan-2000/10:30:15",
        "1-Jan-2000/10:30+1:00",
        "13-Dec-2026/23:59:59.5-5:30",
        "\"abc\"",
        "\"a^/b\"",
        "\"tab^-x\"",
        "\"^^\"",
        "{a\"b}",
        "{a\"{b}c}",
        "{a\"^{b}",
        "\"\"",
        "#\"a\"",
        "#\"^/\"",
        "#\"^\"\"",
        "#\"^@\"",
        "#\"^~\"",
        "#{0A1B}",
        "#{}",
        "%a/b.txt",
        "%",
        "http://x.com/a?b=1",
        "a@b.c",
        "#abc",
        "#",
        "<b>",
        "<a href=x>",
        "a",
        "a:",
        ":a",
        "'a",
        "/a",
        "/",
        "+",
        "<=",
        "a/b/1",
        "a/b:",
        ":a/b",
        "'a/b",
        "[]",
        "[a [b (c 1)] d]",
        "(1 2)",
        "[\"a\" #{FF} 1.2.3]",
    };
    // Each source is already in the form mold writes, so loading and molding it must give it back
    // byte for byte.
    for (const char* source : sources) EXPECT_EQ(load_and_mold(source), source);
}

TEST(Scanner, OtherSpellingsMoldToTheCanonicalForm) {
    const Case cases[] = {
        {"1/jan/2000", "1-Jan-2000"},
        {"2000-01-01", "1-Jan-2000"},
        {"2000-01-01T10:30Z", "1-Jan-2000/10:30"},
        {"#c0ffee", "192.255.238"},
        {"64#{SGVsbG8=}", "#{48656C6C6F}"},
        {"#{0a 1b}", "#{0A1B}"},
        {"12:00AM", "0:00"},
        {"1:15pm", "13:15"},
        {"+5", "5"},
        {"1.", "1.0"},
        {"1e3", "1000.0"},
        {"$1.255", "$1.25"},
        {"10X2.5", "10x3"},
        {"#[none] #[true]", "none true"},
        {"{a^}b}", "\"a}b\""},
        {"{a{b}c}", "\"a{b}c\""},
        {"\"^(41)^(tab)\"", "\"A^-\""},
        {"a//b", "a/b"},
        {"'a/b:", "'a/b"},
        {"daxel [x] y", "y"},
    };
    // Alternate spellings load to the same value, and that value molds to the canonical form. A
    // header is dropped, leaving only `y`.
    for (const Case& c : cases) EXPECT_EQ(load_and_mold(c.source), c.expected) << c.source;
}

namespace {

// Writes random well-formed source: every literal form, words, paths and nested lists.
class SourceGenerator {
public:
    // The seed fixes the whole sequence, so a failing script is rebuilt the same way on every run.
    explicit SourceGenerator(uint32_t seed) : random_(seed) {}

    std::string script(int values) {
        std::string out;
        for (int i = 0; i < values; ++i) {
            if (i) out += pick({" ", "\n", "\t", "  ", " ; note\n"});
            out += value(0);
        }
        return out;
    }

private:
    // A draw taken modulo `n`, which is always in the range 0 to n-1.
    unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }
    std::string number(unsigned n) { return std::to_string(below(n)); }
    std::string two_digits(unsigned n) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02u", below(n));
        return digits;
    }
    // Picks an element of the list at a random index.
    const char* pick(std::initializer_list<const char*> options) {
        return options.begin()[below(static_cast<unsigned>(options.size()))];
    }

    std::string name() {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        static const char rest[] = "abcxyzXYZ0123456789-?!*_.~";
        // A name always starts with a letter, so it can never be read as a number, and up to seven
        // more bytes follow.
        std::string out(1, letters[below(sizeof letters - 1)]);
        for (unsigned i = below(8); i > 0; --i) out += rest[below(sizeof rest - 1)];
        return out;
    }

    std::string text_bytes(bool for_tag) {
        std::string out;
        for (unsigned i = below(for_tag ? 10 : 70); i > 0; --i) {
            // Bytes run from 1 to 255, so a text never contains a NUL that would end the source
            // early.
            auto c = static_cast<char>(1 + below(255));
            if (c == 30) continue;  // mold writes byte 30 as `^^`, which reads as `^`
            if (for_tag && (c == '>' || c == '^' || static_cast<unsigned char>(c) < 32 ||
                            c == 127 || (i > 1 && out.empty() && (c == '=' || c == ' '))))
                continue;
            out += c;
        }
        return out;
    }

    // Mold leaves balanced braces unescaped, which reads back only when each `}` closes
    // an earlier `{`.
    static bool braces_survive_mold(const std::string& bytes) {
        // Returns false only when the numbers of `{` and `}` are equal and some `}` comes before
        // its `{`. For `}{`, both counts are 1 and the depth goes negative, so the text is
        // replaced.
        int depth = 0;
        int opened = 0;
        int closed = 0;
        bool negative = false;
        for (char c : bytes) {
            if (c == '{') ++depth, ++opened;
            if (c == '}') negative = negative || --depth < 0, ++closed;
        }
        return opened != closed || !negative;
    }

    std::string value(int depth) {
        // At depth below three the draw covers 0..25, and 24 and 25 reach the nested list default.
        // From depth three the draw stops at 23, so nesting never goes deeper.
        switch (below(depth < 3 ? 26 : 24)) {
            case 0: return (below(2) ? "-" : "") + number(1000000);
            case 1: return std::string(below(2) ? "-" : "") + number(1000) + "." + number(1000);
            case 2: return number(10) + "e" + pick({"", "-", "+"}) + number(30);
            case 3:
                // The sign follows the `$`, a form the MoneyRoundsHalfAwayFromZero cases read; the
                // cents are always two digits.
                return std::string(below(2) ? "$-" : "$") + number(100000) + "." + two_digits(100);
            case 4: {
                std::string out = number(256);
                for (unsigned i = 2 + below(9); i > 0; --i) out += "." + number(256);
                return out;
            }
            case 5:
                return (below(2) ? "-" : "") + number(1000) + "x" + (below(2) ? "-" : "") +
                       number(1000);
            case 6: {
                // Mold writes a fraction only on a positive time.
                bool negative = below(3) == 0;
                std::string out =
                    std::string(negative ? "-" : "") + number(200) + ":" + two_digits(60);
                if (below(2)) out += ":" + two_digits(60);
                if (!negative && below(2)) out += "." + std::to_string(1 + below(999));
                return out;
            }
            case 7: {
                // Days run from 1 to 28, which is valid in every month. The months come in mixed
                // case to exercise case-free reading, and years run from 1 to 3000.
                std::string out = std::to_string(1 + below(28)) + "-" +
                                  pick({"Jan", "feb", "MAR", "Apr", "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"}) +
                                  "-" + std::to_string(1 + below(3000));
                if (below(2)) {
                    out += "/" + number(24) + ":" + two_digits(60);
                    if (below(2)) out += ":" + two_digits(60);
                    if (below(2))
                        out +=
                            std::string(below(2) ? "+" : "-") + number(14) + ":" + two_digits(60);
                }
                return out;
            }
            case 8:
            case 9: {
                // Any bytes: mold picks the quoted or braced form and escapes what it must.
                std::string bytes = text_bytes(false);
                // Texts whose braces mold but would not read back are replaced with a fixed word.
                if (!braces_survive_mold(bytes)) bytes = "braces";
                Value text = mold_to_string(make_string(bytes), MoldMode::Mold);
                return std::string(text.series->text(), text.series->length);
            }
            case 10: {
                auto byte = static_cast<uint8_t>(below(256));
                // Byte 30 is changed to 31 for the same reason text_bytes skips it.
                Value c = mold_to_string(make_char(byte == 30 ? 31 : byte), MoldMode::Mold);
                return std::string(c.series->text(), c.series->length);
            }
            case 11: {
                std::string out = "#{";
                for (unsigned i = below(12); i > 0; --i) out += "0123456789abcdef"[below(16)];
                // An odd number of digits gets a trailing `0`, so every byte is whole.
                return out + (out.size() % 2 ? "0}" : "}");
            }
            case 12: return "%" + name() + pick({"", ".txt", "/", "/x.r"});
            case 13: return "http://" + name() + ".com/" + name();
            case 14: return name() + "@" + name() + ".org";
            case 15: return "#" + name() + "-" + name();  // never six hex digits alone
            case 16: return "<" + std::string(1, "abcxyz"[below(6)]) + text_bytes(true) + ">";
            case 17: return name() + ":";
            case 18: return ":" + name();
            case 19: return "'" + name();
            case 20: return "/" + name();
            case 21: {
                std::string out = pick({"", ":", "'"}) + name();
                for (unsigned i = 1 + below(3); i > 0; --i)
                    out += "/" + (below(3) ? name() : number(100));
                return out;
            }
            case 22: return pick({"+", "-", "*", "/", "<", ">", "<=", ">=", "<>", "=", "==", "?"});
            // Decimals with no digit before the point, with or without a sign.
            case 23: return std::string(below(2) ? "-" : "") + "." + std::to_string(1 + below(999));
            default: {
                bool block = below(2);
                std::string out = block ? "[" : "(";
                for (unsigned i = below(5); i > 0; --i) out += value(depth + 1) + " ";
                return out + (block ? "]" : ")");
            }
        }
    }

    std::mt19937 random_;
};

}  // namespace

TEST(Scanner, MoldedValuesLoadBackEqual) {
    // Well-formed random source: its values, molded and loaded again, are the same values.
    SourceGenerator generator(2026);
    for (int round = 0; round < 1500; ++round) {
        std::string source = generator.script(8);
        std::string values = load_described(source);
        std::string molded = load_and_mold(source);
        // Describing both loads compares every scanned field, so molding and loading again must
        // reproduce the original values exactly.
        ASSERT_EQ(load_described(molded), values)
            << "source: " << quoted(source.data(), source.size()) << "\nmolded: " << molded;
    }
}
