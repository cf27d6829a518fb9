// The scanner's dispatch, words and paths, blocks and parens, and the load drivers.
//
// Blocks nest without recursion: the lists still open are kept on an explicit stack, so a
// text of a million `[` loads as a million nested blocks instead of exhausting the C
// stack, and their values gather in one scratch area until each list closes and is
// allocated at its exact size. The end of input is reported apart from the values read,
// so `#[unset]` is an ordinary element and never cuts a block short.
#include "load/scanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/autoload.h"
#include "core/memory.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/error.h"
#include "load/scan_internal.h"
#include "load/scanner_lines.h"

namespace {

// Word texts longer than this keep only their first bytes.
constexpr size_t WORD_TEXT_LIMIT = 510;

struct DelimiterTable {
    bool is[256] = {};
    constexpr DelimiterTable() {
        for (unsigned char c : {'\t', '\n', '\r', ' ', '"', '(', ')', '[', ']', '{', '}', ';'})
            is[c] = true;
    }
};
constexpr DelimiterTable DELIMITERS;

bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What one step at the cursor met.
enum class ScanStep : uint8_t { Value, End, OpenBlock, OpenParen };

// A list still being read: where its values start in the scratch area, its kind, the byte
// that closes it (none for the top level), where its line runs start and the line of its
// opener.
struct OpenList {
    size_t base;
    TypeCode kind;
    char closer;
    size_t run_base;
    int32_t line;
};

// Counting lines while loading with lines: the text up to `counted_to` is on lines before
// `line`. It also keeps the line of the outermost list the end of the text closed, for
// the warning about it.
struct LineCounter {
    const char* source;
    const char* counted_to;
    int32_t line;
    int32_t unclosed_line;
};

// The values of every list still being read, gathered in one scratch area, so that each
// list is allocated once, at its exact size, when it closes. Small loads stay on the C
// stack; larger ones spill to collector memory, scanned so the gathered values stay alive.
class ListBuilder {
public:
    // With a counter, each list gets a table of the lines its values start on.
    explicit ListBuilder(LineCounter* lines = nullptr) : lines_(lines) {}
    ListBuilder(const ListBuilder&) = delete;
    ListBuilder& operator=(const ListBuilder&) = delete;

    size_t depth() const { return depth_; }
    char closer() const { return lists_[depth_ - 1].closer; }

    // The line of the text at `cursor`, which only moves forward; 0 without a counter.
    int32_t line_at(const char* cursor) {
        if (!lines_) return 0;
        for (const char* p = lines_->counted_to; p < cursor; ++p) lines_->line += *p == '\n';
        if (cursor > lines_->counted_to) lines_->counted_to = cursor;
        return lines_->line;
    }

    void open(TypeCode kind, char closer, int32_t line) {
        if (depth_ == list_capacity_) grow_lists();
        lists_[depth_++] = OpenList{count_, kind, closer, run_count_, line};
    }

    // Appends a value that starts on `line`.
    void append(const Value& value, int32_t line) {
        if (count_ == capacity_) grow_values();
        values_[count_++] = value;
        if (lines_) note_line(line);
    }

    // The values gathered so far for the innermost list.
    const Value* innermost_values(size_t& count) const {
        size_t base = lists_[depth_ - 1].base;
        count = count_ - base;
        return values_ + base;
    }

    // The end of the text closes the innermost list: remembered for the warning. Lists
    // close innermost first, so the last one remembered is the outermost.
    void note_closed_by_end() {
        if (lines_) lines_->unclosed_line = lists_[depth_ - 1].line;
    }

    // Closes the innermost list, leaving out its first `skip` values; `opened_line` gets
    // the line of its opener.
    Value finish(int32_t& opened_line, size_t skip = 0) {
        OpenList list = lists_[--depth_];
        size_t count = count_ - list.base - skip;
        Series* series = series_new(SeriesKind::Cells, static_cast<int32_t>(count));
        series_append_cells(series, values_ + list.base + skip, count);
        count_ = list.base;
        if (lines_) attach_lines(series, list.run_base, skip);
        opened_line = list.line;
        return make_series_value(list.kind, series);
    }

private:
    // A new run when the value just appended starts a line of its own list.
    void note_line(int32_t line) {
        const OpenList& list = lists_[depth_ - 1];
        if (run_count_ > list.run_base && runs_[run_count_ - 1].line == line) return;
        if (run_count_ == run_capacity_) grow_runs();
        runs_[run_count_++] = LineRun{static_cast<int32_t>(count_ - 1 - list.base), line};
    }

    // Gives the closed list's runs to its series, shifted past the `skip` values left out.
    void attach_lines(const Series* series, size_t run_base, size_t skip) {
        size_t kept = run_base;
        for (size_t i = run_base; i < run_count_; ++i) {
            LineRun run = runs_[i];
            run.index = std::max<int32_t>(0, run.index - static_cast<int32_t>(skip));
            // Runs of left-out values fold into the first kept one.
            if (kept > run_base && runs_[kept - 1].index == run.index) --kept;
            runs_[kept++] = run;
        }
        source_lines_attach(series, lines_->source, runs_ + run_base, kept - run_base);
        run_count_ = run_base;
    }

    void grow_runs() {
        size_t capacity = run_capacity_ * 2;
        auto runs = static_cast<LineRun*>(memory_alloc_bytes(capacity * sizeof(LineRun)));
        std::memcpy(runs, runs_, run_count_ * sizeof(LineRun));
        runs_ = runs;
        run_capacity_ = capacity;
    }

    void grow_values() {
        size_t capacity = capacity_ * 2;
        auto values = static_cast<Value*>(memory_alloc(capacity * sizeof(Value)));
        std::memcpy(static_cast<void*>(values), values_, count_ * sizeof(Value));
        values_ = values;
        capacity_ = capacity;
    }

    void grow_lists() {
        size_t capacity = list_capacity_ * 2;
        auto lists = static_cast<OpenList*>(memory_alloc_bytes(capacity * sizeof(OpenList)));
        std::memcpy(static_cast<void*>(lists), lists_, depth_ * sizeof(OpenList));
        lists_ = lists;
        list_capacity_ = capacity;
    }

    Value inline_values_[64];
    Value* values_ = inline_values_;
    size_t count_ = 0;
    size_t capacity_ = 64;
    OpenList inline_lists_[16];
    OpenList* lists_ = inline_lists_;
    size_t depth_ = 0;
    size_t list_capacity_ = 16;
    LineCounter* lines_;
    LineRun inline_runs_[32];
    LineRun* runs_ = inline_runs_;
    size_t run_count_ = 0;
    size_t run_capacity_ = 32;
};

bool is_integer_segment(std::string_view text) {
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!scan_is_digit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Cuts `name` at every `/`; the first segment always counts, later empty ones do not.
Value make_path(TypeCode kind, std::string_view name) {
    int32_t segments = 1;
    for (char c : name) segments += c == '/';
    Series* series = series_new(SeriesKind::Cells, segments);
    size_t begin = 0;
    bool first = true;
    for (;;) {
        size_t slash = name.find('/', begin);
        std::string_view piece = name.substr(
            begin, slash == std::string_view::npos ? std::string_view::npos : slash - begin);
        if (first || !piece.empty()) series_append_cell(series, scan_path_segment(piece));
        first = false;
        if (slash == std::string_view::npos) break;
        begin = slash + 1;
    }
    return make_series_value(kind, series);
}

// Classifies a word token's text (at most WORD_TEXT_LIMIT bytes, never empty).
Value classify_word(std::string_view text) {
    char first = text[0];
    size_t n = text.size();
    TypeCode kind;
    std::string_view name;
    // A prefix of `'` or `:` is dropped and a final `:` makes a set-word of the rest.
    auto prefixed = [&](TypeCode plain) {
        name = text.substr(1);
        kind = plain;
        if (name.size() > 1 && name.back() == ':') {
            kind = TypeCode::SetWord;
            name.remove_suffix(1);
        }
    };
    if (first == '\'') {
        if (n == 1) return make_word(TypeCode::Word, text);
        prefixed(TypeCode::LitWord);
    } else if (first == ':' && !(n > 1 && text[1] == ':')) {
        if (n == 1) return make_word(TypeCode::Word, text);
        prefixed(TypeCode::GetWord);
    } else {
        if (n == 1) return make_word(TypeCode::Word, text);
        name = text;
        kind = TypeCode::Word;
        if (text.back() == ':') {
            kind = TypeCode::SetWord;
            name.remove_suffix(1);
        } else if (first == '/') {
            unsigned char second = static_cast<unsigned char>(text[1]);
            // `/a/b` is one refinement named `a/b`, never a path.
            if (scan_is_letter(second) || second == '_')
                return make_word(TypeCode::Refinement, text.substr(1));
            return make_word(TypeCode::Word, text);
        }
    }
    if (name[0] != '/' && name.find('/') != std::string_view::npos) {
        TypeCode path_kind = first == '\''        ? TypeCode::LitPath
                             : first == ':'       ? TypeCode::GetPath
                             : text.back() == ':' ? TypeCode::SetPath
                                                  : TypeCode::Path;
        return make_path(path_kind, name);
    }
    return make_word(kind, name);
}

// A word, path or refinement: the token up to the next delimiter. A stray `}` is the only
// token of no bytes; it is consumed and gives none.
Value scan_word(const char*& cursor) {
    const char* start = cursor;
    size_t length = scan_token_length(start, SIZE_MAX);
    if (length == 0) {
        ++cursor;
        return make_none();
    }
    cursor = start + length;
    return classify_word(std::string_view(start, std::min(length, WORD_TEXT_LIMIT)));
}

// Skips blanks, then reads one value or reports the end or an opening bracket.
ScanStep scan_step(ScanState& state, const char*& cursor, Value& out) {
    skip_blanks(cursor);
    auto first = static_cast<unsigned char>(*cursor);
    switch (first) {
        case 0: return ScanStep::End;
        case '"': out = scan_quoted_string(cursor); return ScanStep::Value;
        case '{': out = scan_braced_string(cursor); return ScanStep::Value;
        case '#':
            switch (cursor[1]) {
                case '"': out = scan_char(cursor); break;
                case '{': out = scan_hex_binary(cursor); break;
                case '[': out = scan_construct(cursor); break;
                default: out = scan_issue(cursor); break;
            }
            return ScanStep::Value;
        case '[': ++cursor; return ScanStep::OpenBlock;
        case '(': ++cursor; return ScanStep::OpenParen;
        case ']':
        case ')': ++cursor; return ScanStep::End;
        case '%': out = scan_file_name(cursor); return ScanStep::Value;
        default: break;
    }
    if (first == '6' && cursor[1] == '4' && cursor[2] == '#') {
        out = scan_base64_binary(cursor);
        return ScanStep::Value;
    }
    if (scan_url_or_email(cursor, out)) return ScanStep::Value;
    if (first == '<' && scan_tag(state, cursor, out)) return ScanStep::Value;
    if ((first == '$' || (first == '-' && cursor[1] == '$')) && scan_money(cursor, out))
        return ScanStep::Value;
    if (scan_number(cursor, out)) return ScanStep::Value;
    out = scan_word(cursor);
    return ScanStep::Value;
}

void open_list(ListBuilder& lists, ScanStep step, int32_t line) {
    if (step == ScanStep::OpenBlock)
        lists.open(TypeCode::Block, ']', line);
    else
        lists.open(TypeCode::Paren, ')', line);
}

// Reads the contents of the block or paren whose opener `step` just consumed (on `line`),
// with every list nested in it, and returns it. Nesting is kept in `lists`, never on the C
// stack.
Value scan_list(ScanState& state, const char*& cursor, ListBuilder& lists, ScanStep step,
                int32_t line) {
    size_t outer_depth = lists.depth();
    open_list(lists, step, line);
    for (;;) {
        skip_blanks(cursor);
        line = lists.line_at(cursor);
        Value value;
        ScanStep next;
        if (*cursor == lists.closer()) {
            ++cursor;
            next = ScanStep::End;
        } else {
            bool at_end = *cursor == 0;
            next = scan_step(state, cursor, value);
            // The other kind of closer (or the end of text) ends this list; a matching
            // closer right after it is taken too.
            if (next == ScanStep::End && *cursor == lists.closer()) ++cursor;
            if (at_end) lists.note_closed_by_end();
        }
        if (next == ScanStep::Value) {
            lists.append(value, line);
        } else if (next == ScanStep::End) {
            int32_t opened_line;
            Value list = lists.finish(opened_line);
            if (lists.depth() == outer_depth) return list;
            lists.append(list, opened_line);
        } else {
            open_list(lists, next, line);
        }
    }
}

}  // namespace

void skip_blanks(const char*& cursor) {
    const char* p = cursor;
    for (;;) {
        auto c = static_cast<unsigned char>(*p);
        if (is_blank(c)) {
            ++p;
        } else if (c == ';') {
            while (*p != 0 && *p != '\n') ++p;
        } else {
            break;
        }
    }
    cursor = p;
}

bool is_delimiter(unsigned char byte) { return DELIMITERS.is[byte]; }

size_t scan_token_length(const char* cursor, size_t limit) {
    size_t length = 0;
    while (length < limit) {
        auto c = static_cast<unsigned char>(cursor[length]);
        if (c == 0 || DELIMITERS.is[c]) break;
        ++length;
    }
    return length;
}

const char* scan_find_angle(ScanState& state, const char* from) {
    bool cached = state.angle_search_from && from >= state.angle_search_from &&
                  (!state.next_angle || from <= state.next_angle);
    if (!cached) {
        state.angle_search_from = from;
        state.next_angle = std::strchr(from, '>');
    }
    return state.next_angle;
}

Value scan_path_segment(std::string_view text) {
    if (!text.empty() && text[0] == ':') return make_word(TypeCode::GetWord, text.substr(1));
    if (!text.empty() && text[0] == '\'') {
        if (text.size() == 1) return make_word(TypeCode::Word, text);
        return make_word(TypeCode::LitWord, text.substr(1));
    }
    if (is_integer_segment(text)) return make_integer(scan_integer_text(text));
    return make_word(TypeCode::Word, text);
}

bool scan_next(const char*& cursor, Value& out) {
    ScanState state;
    ScanStep step = scan_step(state, cursor, out);
    if (step == ScanStep::End) return false;
    if (step != ScanStep::Value) {
        ListBuilder lists;
        out = scan_list(state, cursor, lists, step, 0);
    }
    return true;
}

Value scan_value(const char*& cursor) {
    Value value;
    return scan_next(cursor, value) ? value : make_unset();
}

namespace {

// The warnings of load_source. What they report changes nothing: the text loads as it
// would without them.
void warn_stray_closer(const LineCounter& counter, char closer, int32_t line) {
    std::fflush(stdout);
    std::fprintf(stderr, "** Warning: stray %c on line %d of %s: the rest is not loaded\n",
                 closer, line, counter.source);
}

void warn_unclosed(const LineCounter& counter) {
    std::fflush(stdout);
    std::fprintf(stderr, "** Warning: the block opened on line %d of %s is not closed\n",
                 counter.unclosed_line, counter.source);
}

// load_text, and with a counter load_source.
Value load_text_counting(const char* text, Value* header, LineCounter* counter) {
    if (header) *header = make_none();
    ListBuilder lists(counter);
    lists.open(TypeCode::Block, 0, 1);
    if (text) {
        ScanState state;
        const char* cursor = text;
        for (;;) {
            Value value;
            skip_blanks(cursor);
            int32_t line = lists.line_at(cursor);
            char first = *cursor;
            ScanStep step = scan_step(state, cursor, value);
            if (step == ScanStep::End) {
                // The end of text, or a stray closer, which ends loading.
                if (counter && first != 0) warn_stray_closer(*counter, first, line);
                break;
            }
            if (step != ScanStep::Value) value = scan_list(state, cursor, lists, step, line);
            lists.append(value, line);
        }
    }
    // A leading `daxel [...]` is the header, not part of the script.
    static Symbol* const header_word = intern_symbol("daxel");
    size_t count;
    const Value* values = lists.innermost_values(count);
    size_t skip = 0;
    if (count >= 2 && values[0].type == TypeCode::Word &&
        same_word(values[0].word.symbol, header_word) && values[1].type == TypeCode::Block) {
        if (header) *header = values[1];
        skip = 2;
    }
    int32_t opened_line;
    Value block = lists.finish(opened_line, skip);
    block.series->loaded = true;
    if (counter && counter->unclosed_line > 0) warn_unclosed(*counter);
    autoload_run_if_mentioned();
    return block;
}

}  // namespace

Value load_text(const char* text, Value* header) {
    return load_text_counting(text, header, nullptr);
}

Value load_source(const char* text, const char* source, Value* header) {
    LineCounter counter{source, text, 1, 0};
    return load_text_counting(text, header, &counter);
}

namespace {

// Reads the rest of `file` into collector memory with a NUL after it; `size_hint` is only a
// first guess: the text ends where the data read ends.
const char* read_whole_stream(std::FILE* file, size_t size_hint) {
    size_t capacity = size_hint > 0 ? size_hint + 1 : 4096;
    auto buffer = static_cast<char*>(memory_alloc_bytes(capacity));
    size_t length = 0;
    for (;;) {
        size_t room = capacity - 1 - length;
        if (room == 0) {
            // Full: grow only when the stream really has more to give.
            int next = std::fgetc(file);
            if (next == EOF) break;
            capacity *= 2;
            buffer = static_cast<char*>(memory_realloc(buffer, capacity));
            buffer[length++] = static_cast<char>(next);
            continue;
        }
        size_t got = std::fread(buffer + length, 1, room, file);
        length += got;
        if (got < room) break;  // end of file or a read error
    }
    buffer[length] = 0;  // a NUL inside the data ends the text there as well
    return buffer;
}

// A first line starting with `#!` names the program that runs the script as a command; the
// text starts at its line break instead.
const char* after_command_line(const char* text) {
    if (text[0] != '#' || text[1] != '!') return text;
    const char* end = std::strchr(text, '\n');
    return end ? end : text + std::strlen(text);
}

// A copy of `text` in collector memory, for texts that must outlive the caller's buffer.
const char* lasting_copy(const char* text) {
    size_t length = std::strlen(text);
    auto copy = static_cast<char*>(memory_alloc_bytes(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

Value load_file(const char* path, Value* header, bool with_lines) {
    if (!path) path = "";
    std::FILE* file = std::fopen(path, "rb");
    struct stat status;
    bool readable = file && fstat(fileno(file), &status) == 0 && !S_ISDIR(status.st_mode);
    if (!readable) {
        if (file) std::fclose(file);
        if (header) *header = make_none();
        // The error keeps the text past this call, so it gets its own copy.
        raise_error("cannot-open", lasting_copy(path));
    }
    size_t size_hint = S_ISREG(status.st_mode) && status.st_size > 0
                           ? static_cast<size_t>(status.st_size)
                           : 0;
    const char* text = read_whole_stream(file, size_hint);
    std::fclose(file);
    if (!with_lines) return load_text(after_command_line(text), header);
    return load_source(after_command_line(text), lasting_copy(path), header);
}

Value load_stream(std::FILE* file, const char* source, Value* header) {
    return load_source(after_command_line(read_whole_stream(file, 0)), source, header);
}
