// print, prin and probe, and the buffered path to standard output.
//
// Output goes through stdio so that it interleaves correctly with everything else the
// program writes there; every call flushes, since scripts expect to see a line as soon as it
// is printed (a prompt before a slow step, output piped to another program).
#include "natives/print_natives.h"

#include <cstdio>

#include "eval/evaluator.h"
#include "load/mold.h"
#include "natives/args.h"

namespace {

// Largest buffer kept for the next call; a one-off huge print does not pin its memory.
constexpr int32_t KEPT_BUFFER_CAPACITY = 64 * 1024;

// The buffer waiting for the next call, or null while one is in use (a print reached from
// inside another print, through reduce, simply gets a fresh one).
Series* spare_buffer = nullptr;

// Forms or molds `value` into a buffer, adds the line feed if asked, and writes it.
void write_value(const Value& value, MoldMode mode, bool line_feed) {
    Series* text = print_buffer_take();
    mold_value(text, value, mode);
    if (line_feed) series_append_byte(text, '\n');
    print_buffer_write(text);
}

}  // namespace

Series* print_buffer_take() {
    Series* text = spare_buffer;
    spare_buffer = nullptr;
    if (!text) return series_new(SeriesKind::Text, 256);
    series_set_length(text, 0);
    return text;
}

void print_buffer_write(Series* text) {
    std::fwrite(text->text(), 1, static_cast<size_t>(text->length), stdout);
    std::fflush(stdout);
    if (text->capacity <= KEPT_BUFFER_CAPACITY) spare_buffer = text;
}

void native_print(Value& result, Value* args, int count) {
    Value value = arg_at(args, count, 0);
    if (value.type == TypeCode::Block) value = reduce_block(value);
    write_value(value, MoldMode::Form, true);
    result = make_none();
}

void native_prin(Value& result, Value* args, int count) {
    Value value = arg_at(args, count, 0);
    if (value.type == TypeCode::Block) value = reduce_block(value);
    write_value(value, MoldMode::Form, false);
    result = make_none();
}

void native_probe(Value& result, Value* args, int count) {
    Value value = arg_at(args, count, 0);
    write_value(value, MoldMode::Mold, true);
    result = value;
}
