// The program's entry point: build the world, print the banner (unless -q), then do exactly
// one of run a script (from a file or standard input), run --do code, print version or
// usage, or run the console.
#include <sys/resource.h>

#include <cstdio>

#include "core/memory.h"
#include "eval/evaluator.h"
#include "host/build_info.h"
#include "host/command_line.h"
#include "host/console.h"
#include "host/interrupt.h"
#include "host/script_runner.h"
#include "host/startup.h"

namespace {

// The first four lines are the usage text scripts and tools have always seen; the rest
// names what came later: the script read from standard input, and the script's own
// arguments. The manual page (docs/daxel-view.1) lists the same options.
constexpr const char* USAGE_TEXT =
    "Usage: daxel-view [options] [script]\n"
    "  -s file   run script\n"
    "  -q        quiet\n"
    "  --do code run code\n"
    "  --quiet   the same as -q\n"
    "  -         run the script read from standard input\n"
    "  -v        print the version (also --version)\n"
    "  -h        print this text (also --help)\n"
    "Arguments after the script, after - or after the code are the script's own:\n"
    "system/options/args holds them as strings. With no arguments the console starts.\n";

// Deep recursion in scripts runs on the C stack. The main thread's stack may grow up to the
// soft limit, and the kernel keeps at least 128 MB free below it, so raising the limit to
// 64 MB gives scripts room for tens of thousands of nested calls; the evaluator's guard then
// turns anything deeper into a stack-overflow error.
void raise_stack_limit() {
    constexpr rlim_t WANTED = 64 * 1024 * 1024;
    rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < WANTED) {
        rlim_t raised = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > WANTED
                            ? WANTED
                            : limit.rlim_max;
        limit.rlim_cur = raised;
        if (setrlimit(RLIMIT_STACK, &limit) != 0) return;
    }
    eval_set_stack_budget(limit.rlim_cur == RLIM_INFINITY ? WANTED : limit.rlim_cur);
}

// Does what the command line asks, once the world is built; returns the exit status.
int run_action(const CommandLine& command_line) {
    switch (command_line.action) {
        case HostAction::Script:
            interrupt_install_for_script();
            return run_script_file(command_line.target);
        case HostAction::StandardInputScript:
            interrupt_install_for_script();
            return run_standard_input_script();
        case HostAction::Code:
            interrupt_install_for_script();
            return run_code_text(command_line.target);
        case HostAction::Version:
            std::printf("Daxel/View %s (%s)\n", DAXEL_VERSION, DAXEL_BUILD_TAG);
            return 0;
        case HostAction::Help:
            std::fputs(USAGE_TEXT, stdout);
            return 0;
        case HostAction::Console: return console_run();
        case HostAction::Nothing: return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    raise_stack_limit();
    memory_init();
    CommandLine command_line = command_line_parse(argc, argv);
    startup_build_world();
    if (!command_line.quiet) startup_print_banner();
    command_line_publish(command_line);
    int status = run_action(command_line);
    std::fflush(stdout);
    return status;
}
