// The era-based calendar conversions. Divisions that may see negative operands use floor
// division, so dates before 1970 (and before year 0) come out exact.
#include "core/calendar.h"

namespace {

// C++ division truncates toward zero, so the quotient is lowered by one when a remainder exists
// and the signs differ: floor_div(-1, 400) gives -1, not 0, placing 1 BC in the era before year 0.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// 400 years of 365 days plus 97 leap days.
constexpr int64_t DAYS_PER_ERA = 146097;
constexpr int64_t EPOCH_SHIFT = 719468;  // days from 0000-03-01 to 1970-01-01

}  // namespace

int64_t days_from_civil(int64_t year, int month, int day) {
    // January and February count as months of the previous year, so a leap day falls at the end of
    // the shifted year.
    int64_t y = month <= 2 ? year - 1 : year;
    int64_t era = floor_div(y, 400);
    int64_t year_of_era = y - era * 400;
    // Days since March 1: March gives (153 * 0 + 2) / 5 = 0, January gives (153 * 10 + 2) / 5 =
    // 306.
    int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * DAYS_PER_ERA + day_of_era - EPOCH_SHIFT;
}

CivilDate civil_from_days(int64_t day_number) {
    int64_t z = day_number + EPOCH_SHIFT;
    int64_t era = floor_div(z, DAYS_PER_ERA);
    int64_t day_of_era = z - era * DAYS_PER_ERA;
    int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t mp = (5 * day_of_year + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = year_of_era + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

int weekday_from_days(int64_t day_number) {
    // Day 0 was a Thursday: (0 + 3) % 7 = 3 gives 4. A negative remainder is moved up into 0..6,
    // so day -4 gives 7, a Sunday.
    int64_t r = (day_number + 3) % 7;
    if (r < 0) r += 7;
    return static_cast<int>(r) + 1;
}
