// Where an uncaught error rose, told in source terms: the file and line of the element
// being evaluated with the code around it on that line, then each function the error left,
// innermost first, with the line it had reached. Lines come from the tables that loading a
// script made (load/scanner_lines.h); code built at run time has none and is shown without.
#include "eval/error_report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/series.h"
#include "core/symbol.h"
#include "eval/error.h"
#include "load/mold.h"
#include "load/scanner_lines.h"

namespace {

// The near text: at most this many elements either side of the failing one, cut at this
// many bytes.
constexpr int NEAR_ELEMENTS = 4;
constexpr size_t NEAR_BYTES = 60;

bool line_of(const Series* series, int64_t index, SourceLine& out) {
    return series && source_line_of(series, index, out);
}

bool same_line(const Series* series, int64_t index, int32_t line) {
    SourceLine other;
    return line_of(series, index, other) && other.line == line;
}

// One line of text: line breaks and other control bytes become spaces.
void append_flat(std::string& out, const Series* text, int32_t from) {
    for (int32_t i = from; i < text->length; ++i) {
        auto c = static_cast<unsigned char>(text->text()[i]);
        out += c < 32 ? ' ' : static_cast<char>(c);
    }
}

// A value molded onto one line; "?" if molding it fails (the report must not raise).
void append_molded(std::string& out, const Value& value) {
    try {
        ErrorHandlerScope scope;
        Value molded = mold_to_string(value, MoldMode::Mold);
        append_flat(out, molded.series, molded.position);
    } catch (const RaisedError&) {
        out += '?';
    }
}

// The elements around `index` that stand on its line (or a few either side without
// lines), molded.
std::string near_text(const Series* series, int64_t index, const SourceLine* line) {
    int64_t from = index, to = index;
    while (from > 0 && from > index - NEAR_ELEMENTS &&
           (!line || same_line(series, from - 1, line->line)))
        --from;
    while (to + 1 < series->length && to < index + NEAR_ELEMENTS &&
           (!line || same_line(series, to + 1, line->line)))
        ++to;
    std::string text;
    for (int64_t i = from; i <= to && text.size() <= NEAR_BYTES; ++i) {
        if (i > from) text += ' ';
        append_molded(text, series->cells()[i]);
    }
    if (text.size() > NEAR_BYTES) text = text.substr(0, NEAR_BYTES - 3) + "...";
    return text;
}

// "(line N)", or "(FILE line N)" when the line is in another source than the Where line's.
std::string call_place(const Series* series, int32_t index, const char* where_source) {
    SourceLine line;
    if (!line_of(series, index, line)) return "";
    std::string place = " (";
    if (!where_source || std::strcmp(line.source, where_source) != 0) {
        place += line.source;
        place += ' ';
    }
    return place + "line " + std::to_string(line.line) + ")";
}

std::string call_name(const ErrorTraceCall& call) {
    return call.name ? call.name->text : "(function)";
}

// Each function is at the place the error left it: the innermost where the error rose,
// every other one at the call of the function inside it. A run of the same function at
// the same place (recursion) is told once with its count.
void print_stack(const char* where_source) {
    int32_t kept = error_trace.depth < ERROR_TRACE_CALLS ? error_trace.depth : ERROR_TRACE_CALLS;
    std::string text, previous;
    int repeats = 0;
    auto flush_previous = [&] {
        if (previous.empty()) return;
        if (!text.empty()) text += ", ";
        text += previous;
        if (repeats > 1) text += " " + std::to_string(repeats) + " times";
    };
    const Series* at = error_trace.series;
    int32_t at_index = error_trace.index;
    for (int32_t i = 0; i < kept; ++i) {
        const ErrorTraceCall& call = error_trace.calls[i];
        std::string entry = call_name(call) + call_place(at, at_index, where_source);
        if (entry == previous) {
            ++repeats;
        } else {
            flush_previous();
            previous = entry;
            repeats = 1;
        }
        at = call.site;
        at_index = call.site_index;
    }
    flush_previous();
    if (error_trace.depth > kept)
        text += ", ... " + std::to_string(error_trace.depth - kept) + " more";
    else
        text += ", top level" + call_place(at, at_index, where_source);
    std::fprintf(stderr, "** Stack: %s\n", text.c_str());
}

}  // namespace

void print_error_where() {
    const Series* series = error_trace.series;
    if (!series || series->kind != SeriesKind::Cells || series->length < 1) return;
    int64_t index = error_trace.index;
    if (index >= series->length) index = series->length - 1;
    if (index < 0) index = 0;
    std::fflush(stdout);
    SourceLine line;
    bool has_line = line_of(series, index, line);
    std::string near = near_text(series, index, has_line ? &line : nullptr);
    if (has_line)
        std::fprintf(stderr, "** Where: %s line %d near: %s\n", line.source, line.line,
                     near.c_str());
    else
        std::fprintf(stderr, "** Where: near: %s\n", near.c_str());
    if (error_trace.depth > 0) print_stack(has_line ? line.source : nullptr);
}
