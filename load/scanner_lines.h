// Source lines of loaded code, for error reports.
//
// Loading a script records, for each block it makes, the line each element starts on. The
// record is a short table of runs (the first element on each new line) kept beside the
// block, never in its cells, and found by the block's address; the collector forgets a
// table when its block goes away. Script files, standard input, --do code, console input
// and files run with `do` are loaded with lines; `load` and `do` of a string are not.
#pragma once

#include <cstddef>
#include <cstdint>

struct Series;

// From element `index` on (up to the next run), the block's elements start on `line`.
struct LineRun {
    int32_t index;
    int32_t line;
};

// Where an element of loaded code came from.
struct SourceLine {
    const char* source;  // the file path, "console", "--do", ...
    int32_t line;        // 1 for the first line
};

// Records the runs of a block just loaded from `source` (collector memory, or static).
void source_lines_attach(const Series* block, const char* source, const LineRun* runs,
                         size_t count);

// The line element `index` of `block` starts on; false when the block was not loaded with
// lines. An index past the elements gives the last line the table knows.
bool source_line_of(const Series* block, int64_t index, SourceLine& out);
