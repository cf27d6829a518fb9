// Catching SIGINT and turning it into an interrupt request for the evaluator.
#include "host/interrupt.h"

#include <unistd.h>

#include <csignal>

#include "eval/error.h"

namespace {

void on_console_interrupt(int) { interrupt_request(); }

void on_script_interrupt(int) {
    if (interrupt_pending) _exit(130);
    interrupt_request();
}

// No SA_RESTART: a read waiting for input returns, so the console can drop the line.
void install(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void interrupt_install_for_console() { install(on_console_interrupt); }

void interrupt_install_for_script() { install(on_script_interrupt); }
