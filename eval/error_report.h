// The lines that follow "** Script error: ..." when an error reaches the top level: where it
// rose ("** Where: ") and the calls it came through ("** Stack: "), from the error trace.
#pragma once

// Prints the Where line, and the Stack line when the error left any function, to standard
// error.
void print_error_where();
