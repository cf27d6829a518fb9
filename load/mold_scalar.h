// Text of the scalar datatypes, shared by mold and form (private to load/).
//
// Each writer prints into a small stack buffer and appends the result once; none of them
// depends on the mold flag, the nesting depth or the cycle stack.
#pragma once

#include <cstdint>

#include "core/series.h"
#include "core/value.h"

// Appends the NUL-terminated `text`.
void mold_append_text(Series* out, const char* text);

// Decimal digits, `-` for negatives.
void mold_integer(Series* out, int64_t number);
// Fifteen significant digits; `.0` is added when the text would read back as an integer.
void mold_decimal(Series* out, double number);
// `$` units `.` cents, with sub-cent digits cut; `-` before the `$` for negative amounts.
void mold_money(Series* out, int64_t ten_thousandths);
// Components in decimal joined by `.`, three when the count is 0, at most ten.
void mold_tuple(Series* out, const Value& tuple);
// `x` between the two coordinates.
void mold_pair(Series* out, int64_t x, int64_t y);
// `h:mm`, `h:mm:ss` and a fraction without trailing zeros; `-` when the whole time is negative.
void mold_time(Series* out, int64_t seconds, int32_t nanoseconds);
// `d-Mon-yyyy`, then `/h:mm[:ss[.fraction]]` and a non-zero zone when it has a time.
void mold_date(Series* out, const Value& date);
