// The console on a terminal: lines are read with libedit (editing, history kept in
// ~/.daxel_history, Tab completing the words of the root context), an input that leaves a
// block, paren or braced string open goes on over continuation lines and is evaluated once
// whole, and Ctrl-C stops the evaluation running, keeping what was defined.
//
// libedit, and the terminal libraries it pulls along, cost the dynamic linker half a
// million instructions at every start, and only this console uses them: they are loaded
// when the console starts on a terminal. Where libedit cannot be loaded, lines are read
// plainly, without editing or history.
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
#include "io/system_library.h"
#include "load/scanner_open.h"

namespace {

// The parts of libedit the console uses, found in the library loaded at run time; the
// header gives their types only.
struct LineEditor {
    decltype(&readline) read_line;
    decltype(&add_history) add_line;
    decltype(&stifle_history) limit_history;
    decltype(&read_history) load_history;
    decltype(&write_history) save_history;
    decltype(&rl_completion_matches) completion_matches;
    decltype(&rl_readline_name) readline_name;
    decltype(&rl_basic_word_break_characters) word_break_characters;
    decltype(&rl_attempted_completion_function) attempted_completion_function;
    decltype(&rl_attempted_completion_over) attempted_completion_over;
};

LineEditor editor;

// True when libedit is loaded and offers everything in LineEditor.
bool line_editor_load() {
    void* library = system_library_open("libedit.so.2");
    if (!library) return false;
    auto found = [library](const char* name, auto& entry) {
        return system_library_function(library, name, entry);
    };
    return found("readline", editor.read_line) && found("add_history", editor.add_line) &&
           found("stifle_history", editor.limit_history) &&
           found("read_history", editor.load_history) &&
           found("write_history", editor.save_history) &&
           found("rl_completion_matches", editor.completion_matches) &&
           found("rl_readline_name", editor.readline_name) &&
           found("rl_basic_word_break_characters", editor.word_break_characters) &&
           found("rl_attempted_completion_function", editor.attempted_completion_function) &&
           found("rl_attempted_completion_over", editor.attempted_completion_over);
}

// Without libedit: the prompt, then a line read plainly into memory from malloc, as the
// editor's own lines are; null at the end of input.
char* read_plain_line(const char* prompt) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length = getline(&line, &capacity, stdin);
    if (length < 0) {
        std::free(line);
        if (errno == EINTR) std::clearerr(stdin);  // a Ctrl-C: the caller reads again
        return nullptr;
    }
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = 0;
    return line;
}

bool editing = false;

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
    *editor.attempted_completion_over = 1;  // no file names when no word fits
    return editor.completion_matches(prefix, next_root_word);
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
        char* line = editing ? editor.read_line(prompt) : read_plain_line(prompt);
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
        if (*line && editing) editor.add_line(line);
        input += line;
        input += '\n';
        std::free(line);
        if (!source_is_open(input.c_str())) return true;
        prompt = CONTINUATION_PROMPT;
    }
}

}  // namespace

int console_run_terminal() {
    editing = line_editor_load();
    std::string history = editing ? history_path() : std::string();
    if (editing) {
        editor.limit_history(HISTORY_LINES);
        if (!history.empty()) editor.load_history(history.c_str());
        *editor.readline_name = "daxel";
        *editor.attempted_completion_function = complete_word;
        // Words hold hyphens, question marks and the like: only blanks and brackets end one.
        *editor.word_break_characters = " \t\n\"()[]{};";
    }
    interrupt_install_for_console();
    std::string input;
    while (read_input(input)) {
        if (!history.empty()) editor.save_history(history.c_str());
        if (input.find_first_not_of(" \t\n") == std::string::npos) continue;
        // A Ctrl-C that came once the line was complete, while the line editor was still
        // giving the terminal back, is meant for this evaluation: it is not cleared here.
        console_evaluate(input.c_str());
        std::fflush(stdout);
    }
    std::fputc('\n', stdout);
    return 0;
}
