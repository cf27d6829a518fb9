// Reading lines from standard input for scripts. Lines come through the same stdio stream
// the console reads with fgets, so a script's `input` and the prompt never lose each
// other's buffered bytes.
#include "io/console_port.h"

#include <cstdio>

#include "core/context.h"
#include "core/series.h"

bool console_port_is(const Value& value) {
    if (value.type != TypeCode::Object) return false;
    const Value* marker = context_find(value.context, "__console");
    return marker && marker->type == TypeCode::Logic && marker->logic;
}

Value console_port_read_line() {
    Series* line = series_new(SeriesKind::Text, 80);
    int c = std::getchar();
    if (c == EOF) return make_none();
    for (; c != EOF && c != '\n'; c = std::getchar()) {
        series_append_byte(line, static_cast<uint8_t>(c));
    }
    if (line->length > 0 && line->bytes()[line->length - 1] == '\r') series_set_length(line, line->length - 1);
    return make_series_value(TypeCode::String, line);
}
