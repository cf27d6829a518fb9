// Printing to standard output: print, prin and probe, and the output path they share.
//
// Each call builds its whole text in one text series, then hands it to standard output in
// one write and flushes, so printing a large value costs one pass over its text. The series
// is kept between calls while it stays small, so printing short texts in a loop reuses it.
#pragma once

#include "core/series.h"
#include "core/value.h"

// An empty text series to build output in; give it back with print_buffer_write.
Series* print_buffer_take();
// Writes the series' text to standard output, flushes, and keeps the series for reuse.
void print_buffer_write(Series* text);

// print value: a block is reduced first; writes the formed value and a line feed; none.
void native_print(Value& result, Value* args, int count);
// prin value: as print without the line feed.
void native_prin(Value& result, Value* args, int count);
// probe value: writes the molded value and a line feed; returns the value.
void native_probe(Value& result, Value* args, int count);
