// The console loop. Lines are read with a fixed 8192-byte buffer; a longer line arrives in
// pieces and each piece is handled as its own input, so no line length can exhaust memory.
#include "host/console.h"

#include <cstdio>
#include <cstring>

#include "eval/callable.h"
#include "eval/top_level.h"
#include "load/mold.h"
#include "load/scanner.h"

namespace {

constexpr size_t LINE_BUFFER_SIZE = 8192;

// Loads and evaluates one line; a result other than none or unset is echoed molded. The
// cells the line's calls used are cleared afterwards, so that what it made does not stay
// alive through them for the rest of the session.
void console_handle_line(const char* line) {
    Value result = run_top_level(load_source(line, "console"));
    cell_stack_clear_spare();
    if (result.type == TypeCode::None || result.type == TypeCode::Unset) return;
    Value text = mold_to_string(result, MoldMode::Mold);
    std::fputs("== ", stdout);
    std::fwrite(text.series->text(), 1, text.series->length, stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int console_run() {
    char line[LINE_BUFFER_SIZE];
    for (;;) {
        std::fputs(">> ", stdout);
        std::fflush(stdout);
        if (!std::fgets(line, sizeof line, stdin)) return 0;
        if (line[0] == '\n' || line[0] == 0) continue;
        // A NUL byte inside the line ends the text the scanner sees.
        console_handle_line(line);
    }
}
