// Building the interpreter's world before the command line is looked at.
#pragma once

// Runs the start-up steps in order: root context first, then everything registered into
// it; ends with the banner on standard output.
void startup_build_world();

// Prints "Daxel 2 clone -- <version> (<build tag>)".
void startup_print_banner();
