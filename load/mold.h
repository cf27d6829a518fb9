// Mold and form: values to text.
//
// Molding writes the source form that loads back to an equal value (`mold`, the console's
// echo); forming writes the plain text a user reads (`print`, `form`, joining). Both append
// to a text series, so building large texts reallocates only as the series doubles.
#pragma once

#include "core/series.h"
#include "core/value.h"

enum class MoldMode : uint8_t { Form = 0, Mold = 1 };

// Appends the text of `value` to the text series `out`.
void mold_value(Series* out, const Value& value, MoldMode mode);
// Appends the elements of `series` from `start`: cells, binary bytes as hex, or text bytes.
void mold_series_contents(Series* out, const Series* series, int32_t start, TypeCode kind,
                          MoldMode mode);
// Appends one byte with the escaping strings and chars use.
void mold_char(Series* out, uint8_t byte);
// A new string! holding the text of `value`.
Value mold_to_string(const Value& value, MoldMode mode);
// The formed text, NUL-terminated, for C-level callers (printing, file names, messages).
const char* form_to_text(const Value& value);
