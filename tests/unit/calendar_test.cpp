// Day numbers and civil dates, in both directions, far from 1970 on either side.
#include <gtest/gtest.h>

#include "core/calendar.h"

// Day 0 is 1970-01-01 and earlier days are negative; years include a year 0, so 0-03-01 is day
// -719468 and -1-12-31 is day -719529. Each case is checked in both directions.
TEST(Calendar, KnownDays) {
    struct Case {
        int64_t year;
        int month, day;
        int64_t day_number;
    } cases[] = {
        {1970, 1, 1, 0},         {2000, 3, 1, 11017},     {1969, 12, 31, -1},
        {2000, 2, 29, 11016},    {1900, 3, 1, -25508},    {1900, 2, 28, -25509},
        {1, 1, 1, -719162},      {0, 3, 1, -719468},      {-1, 12, 31, -719529},
        {2026, 12, 13, 20800},   {9999, 12, 31, 2932896},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(days_from_civil(c.year, c.month, c.day), c.day_number) << c.year;
        CivilDate back = civil_from_days(c.day_number);
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
    }
}

TEST(Calendar, RoundTripOverWideRange) {
    // Every day over a few thousand years, then sparse steps out to a million years.
    CivilDate previous = civil_from_days(-800000 - 1);
    for (int64_t n = -800000; n <= 800000; ++n) {
        CivilDate date = civil_from_days(n);
        ASSERT_EQ(days_from_civil(date.year, date.month, date.day), n);
        // Each day must either add one to the day within the same month or begin a new month, with
        // December wrapping to January; the round trip above checks the year.
        bool next_day = date.day == previous.day + 1 && date.month == previous.month;
        bool next_month = date.day == 1 && (date.month == previous.month + 1 ||
                                            (date.month == 1 && previous.month == 12));
        ASSERT_TRUE(next_day || next_month) << n;
        previous = date;
    }
    // A stride of 99991 over plus and minus 365250000 days reaches about a million years at 365.25
    // days a year.
    for (int64_t n = -365250000; n <= 365250000; n += 99991) {
        CivilDate date = civil_from_days(n);
        ASSERT_EQ(days_from_civil(date.year, date.month, date.day), n);
    }
}

// A difference of 2 means 29 February exists: 2000 and -400 are divisible by 400, 2024 by 4, while
// 1900 is a century year not divisible by 400.
TEST(Calendar, LeapRules) {
    EXPECT_EQ(days_from_civil(2000, 3, 1) - days_from_civil(2000, 2, 28), 2);
    EXPECT_EQ(days_from_civil(1900, 3, 1) - days_from_civil(1900, 2, 28), 1);
    EXPECT_EQ(days_from_civil(2024, 3, 1) - days_from_civil(2024, 2, 28), 2);
    EXPECT_EQ(days_from_civil(-400, 3, 1) - days_from_civil(-400, 2, 28), 2);
}

TEST(Calendar, Weekday) {
    // Weekdays are numbered 1 for Monday through 7 for Sunday, as the four cases together show.
    EXPECT_EQ(weekday_from_days(0), 4);   // Thursday
    EXPECT_EQ(weekday_from_days(4), 1);   // Monday
    EXPECT_EQ(weekday_from_days(-1), 3);  // Wednesday
    EXPECT_EQ(weekday_from_days(days_from_civil(2026, 12, 13)), 7);  // a Sunday
}
