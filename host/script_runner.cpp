// Script and --do runs. Until the loader and the evaluator exist, a script is only opened
// (so that a missing file is reported as it will always be) and code text is not run.
#include "host/script_runner.h"

#include <cstdio>

#include "eval/error.h"

void run_script_file(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) raise_error("cannot-open", path);
    std::fclose(file);
}

void run_code_text(const char*) {}
