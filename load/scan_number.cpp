// The numeric literals: integers, decimals, money, tuples, pairs, times and dates.
//
// A number is recognised from its first digits and the byte after them, then read again
// from the token start by the reader of its form. Every reading saturates instead of
// overflowing, and floating-point text is converted locale-independently, so a window
// system that switches the C locale cannot change what a script means.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/checked_math.h"
#include "core/calendar.h"
#include "load/scan_internal.h"

namespace {

constexpr int64_t INT64_MAX_VALUE = std::numeric_limits<int64_t>::max();
constexpr int64_t INT64_MIN_VALUE = std::numeric_limits<int64_t>::min();

// Calendar inputs are bounded so that the day-number arithmetic cannot overflow; no real
// date comes near these limits.
constexpr int64_t YEAR_LIMIT = 1'000'000'000'000;
constexpr int64_t MONTH_LIMIT = 1'000'000;
constexpr int64_t DAY_LIMIT = 1'000'000'000;

bool is_sign(unsigned char c) { return c == '+' || c == '-'; }



int64_t clamp64(int64_t value, int64_t low, int64_t high) {
    return value < low ? low : (value > high ? high : value);
}

// Reads a run of digits (possibly empty, giving 0), saturating at the largest int64.
int64_t read_digits(const char*& p) {
    int64_t value = 0;
    while (scan_is_digit(static_cast<unsigned char>(*p))) {
        value = saturating_add(saturating_multiply(value, 10), *p - '0');
        ++p;
    }
    return value;
}

// The end of the longest prefix of `p` that reads as a floating-point number: optional
// sign, digits, optional `.` and digits (one digit at least in all), optional exponent.
// Returns `p` itself when nothing fits.
const char* float_extent(const char* p) {
    const char* q = p;
    if (is_sign(static_cast<unsigned char>(*q))) ++q;
    const char* digits = q;
    while (scan_is_digit(static_cast<unsigned char>(*q))) ++q;
    bool any_digit = q > digits;
    if (*q == '.') {
        const char* fraction = q + 1;
        const char* r = fraction;
        while (scan_is_digit(static_cast<unsigned char>(*r))) ++r;
        if (any_digit || r > fraction) {
            any_digit = true;
            q = r;
        }
    }
    if (!any_digit) return p;
    if (*q == 'e' || *q == 'E') {
        const char* r = q + 1;
        if (is_sign(static_cast<unsigned char>(*r))) ++r;
        if (scan_is_digit(static_cast<unsigned char>(*r))) {
            while (scan_is_digit(static_cast<unsigned char>(*r))) ++r;
            q = r;
        }
    }
    return q;
}

// The parts of a number text that float_extent accepted.
struct DecimalText {
    bool negative = false;
    std::string_view integer_digits;
    std::string_view fraction_digits;
    int64_t exponent = 0;  // saturated far beyond any double's range
};

DecimalText split_decimal_text(const char* begin, const char* end) {
    DecimalText parts;
    const char* p = begin;
    if (is_sign(static_cast<unsigned char>(*p))) parts.negative = *p++ == '-';
    const char* digits = p;
    while (p < end && scan_is_digit(static_cast<unsigned char>(*p))) ++p;
    parts.integer_digits = std::string_view(digits, static_cast<size_t>(p - digits));
    if (p < end && *p == '.') {
        digits = ++p;
        while (p < end && scan_is_digit(static_cast<unsigned char>(*p))) ++p;
        parts.fraction_digits = std::string_view(digits, static_cast<size_t>(p - digits));
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = *p == '-';
        if (is_sign(static_cast<unsigned char>(*p))) ++p;
        int64_t exponent = 0;
        while (p < end) {
            exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000'000);
            ++p;
        }
        parts.exponent = negative ? -exponent : exponent;
    }
    return parts;
}

// The nearest double to a text that float_extent accepted.
double parse_float(const char* begin, const char* end) {
    const char* p = begin;
    if (*p == '+') ++p;  // from_chars takes no plus sign
    double value = 0;
    if (std::from_chars(p, end, value, std::chars_format::general).ec == std::errc()) return value;
    // Out of range: overflow gives infinity and underflow zero, as the C reader does.
    DecimalText parts = split_decimal_text(begin, end);
    int64_t magnitude = parts.exponent;
    size_t first = parts.integer_digits.find_first_not_of('0');
    if (first != std::string_view::npos) {
        magnitude += static_cast<int64_t>(parts.integer_digits.size() - first);
    } else {
        size_t leading = parts.fraction_digits.find_first_not_of('0');
        if (leading == std::string_view::npos) return parts.negative ? -0.0 : 0.0;
        magnitude -= static_cast<int64_t>(leading);
    }
    double result = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return parts.negative ? -result : result;
}

// Rounds half away from zero into int64, saturating (infinities included).
int64_t round_to_int64(double value) {
    double rounded = std::round(value);
    if (rounded >= 9223372036854775808.0) return INT64_MAX_VALUE;
    if (rounded <= -9223372036854775808.0) return INT64_MIN_VALUE;
    return static_cast<int64_t>(rounded);
}

// Ten-thousandths of the amount a number text spells, rounded half away from zero. Done
// on the decimal digits themselves, so `$0.00015` is exactly half and rounds up.
int64_t money_from_text(const char* begin, const char* end) {
    DecimalText parts = split_decimal_text(begin, end);
    // The digits with the point moved right by four places plus the exponent.
    std::string_view integer = parts.integer_digits;
    std::string_view fraction = parts.fraction_digits;
    size_t total = integer.size() + fraction.size();
    auto digit_at = [&](int64_t i) -> int {
        if (i < 0 || static_cast<size_t>(i) >= total) return 0;
        size_t index = static_cast<size_t>(i);
        return index < integer.size() ? integer[index] - '0'
                                      : fraction[index - integer.size()] - '0';
    };
    int64_t first_non_zero = 0;
    while (static_cast<size_t>(first_non_zero) < total && digit_at(first_non_zero) == 0)
        ++first_non_zero;
    if (static_cast<size_t>(first_non_zero) == total) return 0;
    int64_t point = static_cast<int64_t>(integer.size()) + parts.exponent + 4;
    uint64_t amount = 0;
    constexpr uint64_t LIMIT = static_cast<uint64_t>(INT64_MAX_VALUE) + 1;
    for (int64_t i = first_non_zero; i < point; ++i) {
        if (amount > LIMIT / 10) {
            amount = LIMIT;
            break;
        }
        amount = amount * 10 + static_cast<uint64_t>(digit_at(i));
    }
    if (amount < LIMIT && digit_at(point) >= 5) ++amount;
    if (parts.negative) return amount >= LIMIT ? INT64_MIN_VALUE : -static_cast<int64_t>(amount);
    return amount >= LIMIT ? INT64_MAX_VALUE : static_cast<int64_t>(amount);
}

// Nanoseconds of a fraction `.ddd` written with digits only: the first nine digits.
int32_t nanoseconds_from_digits(const char*& p) {
    int32_t nanoseconds = 0;
    int place = 0;
    while (scan_is_digit(static_cast<unsigned char>(*p))) {
        if (place < 9) {
            nanoseconds = nanoseconds * 10 + (*p - '0');
            ++place;
        }
        ++p;
    }
    for (; place < 9; ++place) nanoseconds *= 10;
    return nanoseconds;
}

// A time: hours from the token start, then `:minutes`, `:seconds`, `.fraction` and
// AM or PM. `after_hours` stands on the colon. A leading `-` negates the whole time (both
// fields, as negating a time does), so that `-1:30`, which is how a time of minus
// ninety minutes is written back, loads as that time again.
Value scan_time(const char* start, const char* after_hours, const char*& cursor) {
    bool negative = *start == '-';
    if (is_sign(static_cast<unsigned char>(*start))) ++start;
    int64_t hours = scan_integer_text(std::string_view(start, after_hours - start));
    const char* p = after_hours + 1;
    int64_t minutes = read_digits(p);
    int64_t seconds = 0;
    if (*p == ':') {
        ++p;
        seconds = read_digits(p);
    }
    int64_t carried = 0;
    int32_t nanoseconds = 0;
    if (*p == '.') {
        const char* end = float_extent(p);
        if (end > p) {
            bool has_exponent = false;
            for (const char* q = p; q < end; ++q)
                has_exponent = has_exponent || *q == 'e' || *q == 'E';
            if (!has_exponent) {
                ++p;
                nanoseconds = nanoseconds_from_digits(p);
            } else {
                // An exponent can lift the fraction past one second; the whole seconds
                // are carried rather than overflowing the nanosecond field.
                double fraction = std::min(parse_float(p, end), 9.0e18);
                double whole = std::floor(fraction);
                carried = static_cast<int64_t>(whole);
                nanoseconds = static_cast<int32_t>((fraction - whole) * 1e9);
                p = end;
            }
        }
    }
    unsigned char marker = scan_lower(static_cast<unsigned char>(p[0]));
    if ((marker == 'a' || marker == 'p') && scan_lower(static_cast<unsigned char>(p[1])) == 'm') {
        if (marker == 'a' && hours == 12) hours = 0;
        if (marker == 'p' && hours < 12) hours += 12;
        p += 2;
    }
    int64_t total =
        saturating_add(saturating_multiply(hours, 3600), saturating_multiply(minutes, 60));
    total = saturating_add(saturating_add(total, seconds), carried);
    cursor = p;
    if (negative) return make_time(-total, -nanoseconds);
    return make_time(total, nanoseconds);
}

int month_from_name(const char* p) {
    static constexpr char NAMES[12][4] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    unsigned char a = scan_lower(static_cast<unsigned char>(p[0]));
    unsigned char b = scan_lower(static_cast<unsigned char>(p[1]));
    unsigned char c = scan_lower(static_cast<unsigned char>(p[2]));
    for (int i = 0; i < 12; ++i)
        if (NAMES[i][0] == a && NAMES[i][1] == b && NAMES[i][2] == c) return i + 1;
    return 0;
}

// A date with optional time of day and zone; false when the text is not a date, and then
// the cursor is unchanged. `after_first` stands on the first separator.
bool scan_date(const char* start, const char* after_first, const char*& cursor, Value& out) {
    int64_t first = scan_integer_text(std::string_view(start, after_first - start));
    const char* p = after_first + 1;
    int64_t year;
    int64_t month;
    int64_t day;
    if (scan_is_letter(static_cast<unsigned char>(*p))) {
        if (!scan_is_letter(static_cast<unsigned char>(p[1])) ||
            !scan_is_letter(static_cast<unsigned char>(p[2])))
            return false;
        month = month_from_name(p);
        if (month == 0) return false;
        p += 3;
        day = first;
        year = 0;
        if ((*p == '-' || *p == '/') && scan_is_digit(static_cast<unsigned char>(p[1]))) {
            ++p;
            year = read_digits(p);
        }
    } else {
        year = first;
        month = read_digits(p);
        if (*p != '-' || !scan_is_digit(static_cast<unsigned char>(p[1]))) return false;
        ++p;
        day = read_digits(p);
    }
    int64_t day_number = days_from_civil(clamp64(year, -YEAR_LIMIT, YEAR_LIMIT),
                                         static_cast<int>(clamp64(month, 0, MONTH_LIMIT)),
                                         static_cast<int>(clamp64(day, -DAY_LIMIT, DAY_LIMIT)));
    // A month or day past its range carries the date on past the year limit; holding the
    // day there too keeps every scanned date one whose written form reads back the same.
    static const int64_t FIRST_DAY = days_from_civil(-YEAR_LIMIT, 1, 1);
    static const int64_t LAST_DAY = days_from_civil(YEAR_LIMIT, 12, 31);
    day_number = clamp64(day_number, FIRST_DAY, LAST_DAY);
    bool has_time = false;
    int64_t seconds = 0;
    int32_t nanoseconds = 0;
    if ((*p == '/' || *p == 'T') && scan_is_digit(static_cast<unsigned char>(p[1]))) {
        has_time = true;
        ++p;
        int64_t hours = read_digits(p);
        int64_t minutes = 0;
        int64_t secs = 0;
        if (*p == ':') {
            ++p;
            minutes = read_digits(p);
            if (*p == ':') {
                ++p;
                secs = read_digits(p);
            }
        }
        if (*p == '.' && scan_is_digit(static_cast<unsigned char>(p[1]))) {
            ++p;
            nanoseconds = nanoseconds_from_digits(p);
        }
        seconds = saturating_add(
            saturating_add(saturating_multiply(hours, 3600), saturating_multiply(minutes, 60)),
            secs);
    }
    int64_t zone = 0;
    if ((*p == '+' || *p == '-') && scan_is_digit(static_cast<unsigned char>(p[1]))) {
        bool negative = *p == '-';
        ++p;
        int64_t hours = read_digits(p);
        int64_t minutes = 0;
        if (*p == ':') {
            ++p;
            minutes = read_digits(p);
        }
        zone = saturating_add(saturating_multiply(hours, 60), minutes);
        zone = clamp64(negative ? -zone : zone, std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max());
    } else if (*p == 'Z' || *p == 'z') {
        ++p;
    }
    cursor = p;
    // A date without a time of day keeps no zone: its time fields are all zero.
    out = has_time ? make_date_time(day_number, seconds, nanoseconds, static_cast<int32_t>(zone))
                   : make_date(day_number);
    return true;
}

// Up to ten dot-separated components, each clamped to a byte.
Value scan_tuple(const char* start, const char* after_first, const char*& cursor) {
    Value tuple = make_of_type(TypeCode::Tuple);
    int64_t first = scan_integer_text(std::string_view(start, after_first - start));
    tuple.tuple[0] = static_cast<uint8_t>(clamp64(first, 0, 255));
    int count = 1;
    const char* p = after_first;
    while (*p == '.') {
        ++p;
        if (count == 10) break;  // the dot after the tenth component is still consumed
        tuple.tuple[count++] = static_cast<uint8_t>(clamp64(read_digits(p), 0, 255));
    }
    if (count < 4) tuple.tuple[3] = 255;
    tuple.tuple_count = static_cast<uint8_t>(count);
    cursor = p;
    return tuple;
}

// x from the token start as an integer, y after the `x` as a rounded number.
Value scan_pair(const char* start, const char* at_x, const char*& cursor) {
    int64_t x = scan_integer_text(std::string_view(start, at_x - start));
    const char* p = at_x + 1;
    double sign = 1;
    if (is_sign(static_cast<unsigned char>(*p))) sign = *p++ == '-' ? -1 : 1;
    const char* end = float_extent(p);
    double y = end > p ? parse_float(p, end) : 0;
    cursor = end;
    return make_pair(x, round_to_int64(sign * y));
}

Value scan_decimal(const char* start, const char*& cursor) {
    const char* end = float_extent(start);
    cursor = end;
    return make_decimal(parse_float(start, end));
}

}  // namespace

int64_t scan_integer_text(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && is_sign(static_cast<unsigned char>(text[i])))
        negative = text[i++] == '-';
    constexpr uint64_t LIMIT = static_cast<uint64_t>(INT64_MAX_VALUE) + 1;
    uint64_t magnitude = 0;
    for (; i < text.size() && scan_is_digit(static_cast<unsigned char>(text[i])); ++i) {
        if (magnitude > LIMIT / 10) {
            magnitude = LIMIT;
            break;
        }
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (negative) return magnitude >= LIMIT ? INT64_MIN_VALUE : -static_cast<int64_t>(magnitude);
    return magnitude >= LIMIT ? INT64_MAX_VALUE : static_cast<int64_t>(magnitude);
}

bool scan_money(const char*& cursor, Value& out) {
    if (*cursor == '-') {
        // `-$1.25` is how a negative amount is written back, so it reads as one; the
        // amount after `-$` carries no sign of its own.
        const char* number = cursor + 2;
        if (is_sign(static_cast<unsigned char>(*number))) return false;
        const char* end = float_extent(number);
        if (end == number) return false;
        int64_t amount = money_from_text(number, end);
        out = make_money(-amount);  // never the smallest int64: the text has no sign
        cursor = end;
        return true;
    }
    const char* number = cursor + 1;
    const char* end = float_extent(number);
    if (end == number) return false;
    out = make_money(money_from_text(number, end));
    cursor = end;
    return true;
}

bool scan_number(const char*& cursor, Value& out) {
    const char* start = cursor;
    const char* p = start;
    if (is_sign(static_cast<unsigned char>(*p))) ++p;
    if (!scan_is_digit(static_cast<unsigned char>(*p))) {
        if (*p == '.' && scan_is_digit(static_cast<unsigned char>(p[1]))) {
            out = scan_decimal(start, cursor);
            return true;
        }
        return false;
    }
    while (scan_is_digit(static_cast<unsigned char>(*p))) ++p;
    auto after = static_cast<unsigned char>(*p);
    auto next = static_cast<unsigned char>(p[after ? 1 : 0]);
    if (after == ':') {
        out = scan_time(start, p, cursor);
        return true;
    }
    if ((after == '-' || after == '/') && (scan_is_letter(next) || scan_is_digit(next))) {
        if (scan_date(start, p, cursor, out)) return true;
    } else if (after == '.') {
        const char* q = p + 1;
        while (scan_is_digit(static_cast<unsigned char>(*q))) ++q;
        out = *q == '.' ? scan_tuple(start, p, cursor) : scan_decimal(start, cursor);
        return true;
    } else if (after == 'e' || after == 'E') {
        if (scan_is_digit(next) ||
            (is_sign(next) && scan_is_digit(static_cast<unsigned char>(p[2])))) {
            out = scan_decimal(start, cursor);
            return true;
        }
    } else if (after == 'x' || after == 'X') {
        auto starts_number = [](unsigned char c) { return scan_is_digit(c) || c == '.'; };
        if (starts_number(next) ||
            (is_sign(next) && starts_number(static_cast<unsigned char>(p[2])))) {
            out = scan_pair(start, p, cursor);
            return true;
        }
    }
    out = make_integer(scan_integer_text(std::string_view(start, p - start)));
    cursor = p;
    return true;
}

bool scan_float_prefix(const char*& cursor, double& out) {
    const char* end = float_extent(cursor);
    if (end == cursor) return false;
    out = parse_float(cursor, end);
    cursor = end;
    return true;
}

bool scan_integer_prefix(const char*& cursor, int64_t& out) {
    const char* p = cursor;
    if (is_sign(static_cast<unsigned char>(*p))) ++p;
    const char* digits = p;
    while (scan_is_digit(static_cast<unsigned char>(*p))) ++p;
    if (p == digits) return false;
    out = scan_integer_text(std::string_view(cursor, static_cast<size_t>(p - cursor)));
    cursor = p;
    return true;
}
