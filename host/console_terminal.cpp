// The console on a terminal: lines are read with libedit (editing, history kept in
// ~/.daxel_history, Tab completing the words of the root context), an input that leaves a
// block, paren or braced string open goes on over continuation lines and is evaluated once
// whole, and Ctrl-C stops the evaluation running, keeping what was defined.
#include <editline/readline.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/symbol.h"
#include "eval/error.h"
#include "host/console.h"
#include "host/interrupt.h"
#include "load/scanner_open.h"

namespace {

constexpr int HISTORY_LINES = 1000;
constexpr const char* PROMPT = ">> ";
constexpr const char* CONTINUATION_PROMPT = "... ";

std::string history_path() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.daxel_history" : std::string();
}

// Tab completion: the words of the root context that start with the text before the
// cursor, each offered once.
char* next_root_word(const char* prefix, int state) {
    static int32_t next;
    static size_t length;
    if (state == 0) {
        next = 0;
        length = std::strlen(prefix);
    }
    while (next < root_context->count) {
        int32_t i = next++;
        const Symbol* name = root_context->names[i];
        if (root_context->shadowed && root_context->shadowed[i]) continue;
        if (std::strncmp(name->text, prefix, length) == 0) return strdup(name->text);
    }
    return nullptr;
}

char** complete_word(const char* prefix, int, int) {
    rl_attempted_completion_over = 1;  // no file names when no word fits
    return rl_completion_matches(prefix, next_root_word);
}

// True when a Ctrl-D was typed while the last evaluation ran. The terminal is then in
// canonical mode, where Ctrl-D on an empty line marks the end of input: the kernel reports
// it as readable input of no bytes, and would hand it to the line editor as a NUL byte,
// which the editor ignores, once the editor takes the terminal out of canonical mode.
bool end_of_input_typed_ahead() {
    pollfd standard_input = {STDIN_FILENO, POLLIN, 0};
    int bytes_waiting = 0;
    if (poll(&standard_input, 1, 0) != 1 || !(standard_input.revents & POLLIN)) return false;
    if (ioctl(STDIN_FILENO, FIONREAD, &bytes_waiting) != 0 || bytes_waiting != 0) return false;
    char byte;
    return read(STDIN_FILENO, &byte, 1) == 0;
}

// Reads one input: a line, and more lines while the text leaves something open. False at
// the end of input. A Ctrl-C while reading drops what was typed; one typed before the
// prompt is forgotten.
bool read_input(std::string& input) {
    interrupt_clear();  // a Ctrl-C typed after the last evaluation ended stops nothing
    input.clear();
    const char* prompt = PROMPT;
    if (end_of_input_typed_ahead()) return false;
    for (;;) {
        char* line = readline(prompt);
        if (!line) {
            if (interrupt_pending) {
                interrupt_clear();
                std::fputc('\n', stdout);
                input.clear();
                prompt = PROMPT;
                continue;
            }
            return false;
        }
        if (*line) add_history(line);
        input += line;
        input += '\n';
        std::free(line);
        if (!source_is_open(input.c_str())) return true;
        prompt = CONTINUATION_PROMPT;
    }
}

}  // namespace

int console_run_terminal() {
    std::string history = history_path();
    stifle_history(HISTORY_LINES);
    if (!history.empty()) read_history(history.c_str());
    rl_readline_name = "daxel";
    rl_attempted_completion_function = complete_word;
    // Words hold hyphens, question marks and the like: only blanks and brackets end one.
    rl_basic_word_break_characters = const_cast<char*>(" \t\n\"()[]{};");
    interrupt_install_for_console();
    std::string input;
    while (read_input(input)) {
        if (!history.empty()) write_history(history.c_str());
        if (input.find_first_not_of(" \t\n") == std::string::npos) continue;
        // A Ctrl-C that came once the line was complete, while the line editor was still
        // giving the terminal back, is meant for this evaluation: it is not cleared here.
        console_evaluate(input.c_str());
        std::fflush(stdout);
    }
    std::fputc('\n', stdout);
    return 0;
}
