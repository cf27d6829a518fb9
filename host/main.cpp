// The program's entry point: build the world, print the banner, then do exactly one of
// run a script, run --do code, print version or usage, or run the console.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "eval/evaluator.h"
#include "host/build_info.h"
#include "host/console.h"
#include "host/script_runner.h"
#include "host/startup.h"

namespace {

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

bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

// Visits the arguments in order; the first that decides what to do ends the visit.
int run_command_line(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        bool has_next = i + 1 < argc;
        if (argument[0] != '-') return run_script_file(argument);
        if (is(argument, "-s") && has_next) return run_script_file(argv[i + 1]);
        if (is(argument, "--do") && has_next) return run_code_text(argv[i + 1]);
        if (is(argument, "-v") || is(argument, "--version")) {
            std::printf("Daxel/View %s (%s)\n", DAXEL_VERSION, DAXEL_BUILD_TAG);
            return 0;
        }
        if (is(argument, "-h") || is(argument, "--help")) {
            std::puts("Usage: daxel-view [options] [script]");
            std::puts("  -s file   run script\n  -q        quiet\n  --do code run code");
            return 0;
        }
        // -q, --quiet and any other option are ignored.
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    raise_stack_limit();
    memory_init();
    startup_build_world();
    startup_print_banner();
    int status = argc > 1 ? run_command_line(argc, argv) : console_run();
    std::fflush(stdout);
    return status;
}
