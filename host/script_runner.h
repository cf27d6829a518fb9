// Running a script file or a `--do` code string from the command line.
#pragma once

// Loads and runs the script at `path`; a file that cannot be opened raises cannot-open.
// Returns the exit status: 1 when the script ended with an uncaught error, else 0.
int run_script_file(const char* path);

// Reads a script from standard input to its end and runs it; the exit status as above.
int run_standard_input_script();

// Runs the code text given after --do; the exit status as for a script.
int run_code_text(const char* code);
