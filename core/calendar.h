// Calendar conversions between day numbers and civil dates.
//
// Day 0 is 1970-01-01 in the proleptic Gregorian calendar; earlier dates are negative.
// Both directions work in 400-year eras on a year that starts in March, so they are exact
// for any year whose day number fits in 64 bits with room for the era arithmetic.
#pragma once

#include <cstdint>

struct CivilDate {
    int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};

int64_t days_from_civil(int64_t year, int month, int day);
CivilDate civil_from_days(int64_t day_number);

// Monday 1 .. Sunday 7.
int weekday_from_days(int64_t day_number);
