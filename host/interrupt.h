// Ctrl-C. In the console it stops the evaluation running and the console prompts again
// with everything defined so far kept; in a script it ends the program with status 130.
#pragma once

// The console's handler: each Ctrl-C asks the running evaluation to stop.
void interrupt_install_for_console();

// A script's handler: the first Ctrl-C stops the evaluation (the runner then exits with
// 130); a second one, should a native be blocked and the first go unseen, ends the
// process at once.
void interrupt_install_for_script();
