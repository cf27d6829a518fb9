// Text of numbers, money, tuples, pairs, times and dates.
//
// Every writer formats into a fixed stack buffer and appends once. Magnitudes are taken as
// unsigned so that the most negative 64-bit values print without overflow.
#include "load/mold_scalar.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/calendar.h"

namespace {

constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;

constexpr const char* MONTH_NAMES[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void append_formatted(Series* out, const char* buffer, int written) {
    if (written > 0) series_append_bytes(out, buffer, static_cast<size_t>(written));
}

uint64_t magnitude(int64_t n) {
    return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

// `.` and the nine-digit fraction without its trailing zeros (`.5` for half a second).
void append_fraction(Series* out, int32_t nanoseconds) {
    char buffer[16];
    int written = std::snprintf(buffer, sizeof buffer, ".%09" PRId32, nanoseconds);
    while (written > 1 && buffer[written - 1] == '0') --written;
    append_formatted(out, buffer, written);
}

// "00" to "99": numbers are written two digits at a time.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr uint64_t POWERS_OF_TEN[20] = {1ull,
                                        10ull,
                                        100ull,
                                        1000ull,
                                        10000ull,
                                        100000ull,
                                        1000000ull,
                                        10000000ull,
                                        100000000ull,
                                        1000000000ull,
                                        10000000000ull,
                                        100000000000ull,
                                        1000000000000ull,
                                        10000000000000ull,
                                        100000000000000ull,
                                        1000000000000000ull,
                                        10000000000000000ull,
                                        100000000000000000ull,
                                        1000000000000000000ull,
                                        10000000000000000000ull};

// Number of decimal digits of n (1 for 0): log10 estimated from the bit width (1233/4096
// is just above log10 2), then corrected by one comparison.
int decimal_digit_count(uint64_t n) {
    uint64_t odd = n | 1;  // the same digit count, and 0 counts as the one digit it has
    int estimate = (std::bit_width(odd) * 1233) >> 12;
    return estimate + (odd >= POWERS_OF_TEN[estimate] ? 1 : 0);
}

}  // namespace

void mold_append_text(Series* out, const char* text) {
    series_append_bytes(out, text, std::strlen(text));
}

// Digits written by hand, straight into the series at their final size: mold and form of
// numbers (joins, blocks of numbers) spend much of their time here, and the formatted-print
// machinery costs several times more per number.
void mold_integer(Series* out, int64_t number) {
    uint64_t rest = magnitude(number);
    int digits = decimal_digit_count(rest);
    bool negative = number < 0;
    uint8_t* to = series_append_space(out, static_cast<size_t>(digits + negative));
    if (negative) *to++ = '-';
    uint8_t* end = to + digits;
    while (rest >= 100) {
        const char* pair = DIGIT_PAIRS + 2 * (rest % 100);
        rest /= 100;
        end -= 2;
        end[0] = static_cast<uint8_t>(pair[0]);
        end[1] = static_cast<uint8_t>(pair[1]);
    }
    if (rest >= 10) {
        end[-2] = static_cast<uint8_t>(DIGIT_PAIRS[2 * rest]);
        end[-1] = static_cast<uint8_t>(DIGIT_PAIRS[2 * rest + 1]);
    } else {
        end[-1] = static_cast<uint8_t>('0' + rest);
    }
}

void mold_decimal(Series* out, double number) {
    char buffer[40];
    int written = std::snprintf(buffer, sizeof buffer, "%.15g", number);
    // Without a point, exponent, `nan` or `inf` the text would read back as an integer.
    if (!std::strpbrk(buffer, ".eni")) {
        buffer[written++] = '.';
        buffer[written++] = '0';
    }
    append_formatted(out, buffer, written);
}

void mold_money(Series* out, int64_t ten_thousandths) {
    uint64_t amount = magnitude(ten_thousandths);
    char buffer[40];
    int written = std::snprintf(buffer, sizeof buffer, "%s$%" PRIu64 ".%02" PRIu64,
                                ten_thousandths < 0 ? "-" : "", amount / 10000,
                                amount % 10000 / 100);
    append_formatted(out, buffer, written);
}

void mold_tuple(Series* out, const Value& tuple) {
    int count = tuple.tuple_count == 0 ? 3 : tuple.tuple_count > 10 ? 10 : tuple.tuple_count;
    char buffer[48];
    int written = 0;
    for (int i = 0; i < count; ++i)
        written += std::snprintf(buffer + written, sizeof buffer - written, i ? ".%u" : "%u",
                                 static_cast<unsigned>(tuple.tuple[i]));
    append_formatted(out, buffer, written);
}

void mold_pair(Series* out, int64_t x, int64_t y) {
    char buffer[48];
    append_formatted(out, buffer,
                     std::snprintf(buffer, sizeof buffer, "%" PRId64 "x%" PRId64, x, y));
}

void mold_time(Series* out, int64_t seconds, int32_t nanoseconds) {
    // The sign and the fields come from the exact total, since the two fields need not
    // share a sign: the scanner negates both for `-0:00:01.5`, and arithmetic may leave
    // the nanoseconds outside one second.
    __int128 total = static_cast<__int128>(seconds) * NANOSECONDS_PER_SECOND + nanoseconds;
    bool negative = total < 0;
    auto size = static_cast<unsigned __int128>(negative ? -total : total);
    auto whole = static_cast<uint64_t>(size / NANOSECONDS_PER_SECOND);
    auto fraction = static_cast<int32_t>(size % NANOSECONDS_PER_SECOND);
    uint64_t hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
    char buffer[48];
    int written;
    if (rest != 0 || fraction != 0)
        written = std::snprintf(buffer, sizeof buffer, "%s%" PRIu64 ":%02" PRIu64 ":%02" PRIu64,
                                negative ? "-" : "", hours, minutes, rest);
    else
        written = std::snprintf(buffer, sizeof buffer, "%s%" PRIu64 ":%02" PRIu64,
                                negative ? "-" : "", hours, minutes);
    append_formatted(out, buffer, written);
    if (fraction > 0) append_fraction(out, fraction);
}

void mold_date(Series* out, const Value& date) {
    CivilDate civil = civil_from_days(date.day);
    const char* month =
        civil.month >= 1 && civil.month <= 12 ? MONTH_NAMES[civil.month - 1] : MONTH_NAMES[0];
    char buffer[96];
    append_formatted(out, buffer,
                     std::snprintf(buffer, sizeof buffer, "%d-%s-%04" PRId64, civil.day, month,
                                   civil.year));
    if (!(date.flags & DATE_HAS_TIME)) return;  // a date without a time hides its zone

    int64_t seconds = date.time.seconds;
    int64_t hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
    if (date.time.nanoseconds > 0) {
        append_formatted(out, buffer,
                         std::snprintf(buffer, sizeof buffer,
                                       "/%" PRId64 ":%02" PRId64 ":%02" PRId64, hours, minutes,
                                       rest));
        append_fraction(out, date.time.nanoseconds);
    } else if (rest == 0) {
        append_formatted(out, buffer,
                         std::snprintf(buffer, sizeof buffer, "/%" PRId64 ":%02" PRId64, hours,
                                       minutes));
    } else {
        append_formatted(out, buffer,
                         std::snprintf(buffer, sizeof buffer,
                                       "/%" PRId64 ":%02" PRId64 ":%02" PRId64, hours, minutes,
                                       rest));
    }
    int64_t zone = date.time.zone;
    if (zone != 0) {
        uint64_t offset = magnitude(zone);
        append_formatted(out, buffer,
                         std::snprintf(buffer, sizeof buffer, "%c%" PRIu64 ":%02" PRIu64,
                                       zone < 0 ? '-' : '+', offset / 60, offset % 60));
    }
}
