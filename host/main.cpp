// The program's entry point: build the world, print the banner, then do exactly one of
// run a script, run --do code, print version or usage, or run the console.
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "host/build_info.h"
#include "host/console.h"
#include "host/script_runner.h"
#include "host/startup.h"

namespace {

bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

// Visits the arguments in order; the first that decides what to do ends the visit.
int run_command_line(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        bool has_next = i + 1 < argc;
        if (argument[0] != '-') {
            run_script_file(argument);
            return 0;
        }
        if (is(argument, "-s") && has_next) {
            run_script_file(argv[i + 1]);
            return 0;
        }
        if (is(argument, "--do") && has_next) {
            run_code_text(argv[i + 1]);
            return 0;
        }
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
    memory_init();
    startup_build_world();
    startup_print_banner();
    int status = argc > 1 ? run_command_line(argc, argv) : console_run();
    std::fflush(stdout);
    return status;
}
