// Running a script file or a `--do` code string from the command line.
#pragma once

// Loads and runs the script at `path`; a file that cannot be opened raises cannot-open.
void run_script_file(const char* path);

// Runs the code text given after --do.
void run_code_text(const char* code);
