// Script and --do runs: load the text, then evaluate it under the top-level handler, so a
// script error is reported; the exit status then says that the run failed.
#include "host/script_runner.h"

#include <cstdio>

#include "eval/top_level.h"
#include "load/scanner.h"
#include "load/script_header.h"

namespace {

int run_as_program(const Value& body) {
    bool failed = false;
    run_top_level(body, &failed);
    return failed ? 1 : 0;
}

}  // namespace

int run_script_file(const char* path) {
    Value header = make_none();
    // An unopenable file raises cannot-open with no handler active: status 1.
    Value body = load_file(path, &header, true);
    if (header.type == TypeCode::Block) set_script_header(header);
    return run_as_program(body);
}

int run_standard_input_script() {
    Value header = make_none();
    Value body = load_stream(stdin, "standard input", &header);
    if (header.type == TypeCode::Block) set_script_header(header);
    return run_as_program(body);
}

int run_code_text(const char* code) { return run_as_program(load_source(code, "--do")); }
