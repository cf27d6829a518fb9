// run and launch: handing a target to the desktop's associated program, and starting a
// second copy of this interpreter on a script. Both go through launch_spawn_detached with
// an argument vector, so no shell ever reads a target.
#pragma once

#include <string>
#include <vector>

#include "core/value.h"

// run file /as suffix: opens the target with `xdg-open` (found on PATH); none. A file!
// whose text starts with "-" is passed as "./-..."; any other such target, or one holding
// a NUL byte, raises invalid-arg, since the opener would read it as an option.
void native_run(Value& result, Value* args, int count);
// launch value /reboot /uninstall /link url /quit /secure-cmd /as-is /install: starts this
// executable with "-i" or "-u" and "-s" and the argument text; none, or with /quit the
// process ends after the start.
void native_launch(Value& result, Value* args, int count);

// The argument vector launch builds after the program path: the option, then "-s" and the
// text as one argument, or with `as_is` the text split at blanks (double quotes group).
std::vector<std::string> launch_arguments(const std::string& text, const char* option,
                                          bool as_is);
