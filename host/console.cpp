// The console loop. Lines are read with a fixed 8192-byte buffer; a longer line arrives in
// pieces and each piece is handled as its own input, so no line length can exhaust memory.
#include "host/console.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t LINE_BUFFER_SIZE = 8192;

// Evaluating a line arrives with the loader and the evaluator; until then a line is read
// and dropped.
void console_handle_line(std::string_view) {}

}  // namespace

int console_run() {
    char line[LINE_BUFFER_SIZE];
    for (;;) {
        std::fputs(">> ", stdout);
        std::fflush(stdout);
        if (!std::fgets(line, sizeof line, stdin)) return 0;
        if (line[0] == '\n' || line[0] == 0) continue;
        // A NUL byte inside the line ends the text the scanner sees.
        console_handle_line({line, std::strlen(line)});
    }
}
