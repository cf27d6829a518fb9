// Starting a program that runs on its own: the one place this host creates processes.
//
// The program gets the argument vector as given (no shell reads it), standard input from
// /dev/null, the default disposition of every signal, an empty signal mask, and no open
// descriptor beyond 0, 1 and 2. Nobody waits for it: finished children are reaped from
// the SIGCHLD handler this file installs, so they leave no zombie behind.
#pragma once

#include <string>
#include <vector>

// Starts `argv[0]` (searched on PATH when it holds no "/") with `argv`; true when the
// process was created. Returns at once, without waiting for the program.
bool launch_spawn_detached(const std::vector<std::string>& argv);
