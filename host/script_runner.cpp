// Script and --do runs: load the text, then evaluate it under the top-level handler, so a
// script error is reported and the program still ends normally.
#include "host/script_runner.h"

#include "eval/top_level.h"
#include "load/scanner.h"
#include "load/script_header.h"

void run_script_file(const char* path) {
    Value header = make_none();
    // An unopenable file raises cannot-open with no handler active: status 1.
    Value body = load_file(path, &header);
    if (header.type == TypeCode::Block) set_script_header(header);
    run_top_level(body);
}

void run_code_text(const char* code) { run_top_level(load_text(code)); }
