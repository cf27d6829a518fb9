// `now` against the host's own clock: for several zones (with and without daylight saving,
// east and west, a 45-minute offset) the instant `now` names lies between two readings of
// `date +%s`, and its zone is what `date +%z` prints. Also: the refinement flags are found
// by name in both spec layouts the native runs under.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/calendar.h"
#include "eval/callable.h"
#include "natives/date_natives.h"

namespace {

// The first line `command` prints.
std::string run_command(const char* command) {
    std::string output;
    FILE* pipe = popen(command, "r");
    if (!pipe) return output;
    char buffer[128];
    if (std::fgets(buffer, sizeof buffer, pipe)) output = buffer;
    pclose(pipe);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}

long long host_seconds() { return std::stoll(run_command("date +%s")); }

// The C library's second counter reads a coarse clock that may still show the previous
// second for a few milliseconds after `date` saw the next one; a reading taken before the
// call may therefore be one second ahead of it.
constexpr long long COARSE_CLOCK_SLACK = 1;

// `date +%z` (+hhmm or -hhmm) as minutes east of UTC.
int host_zone_minutes() {
    std::string zone = run_command("date +%z");
    EXPECT_EQ(zone.size(), 5u) << zone;
    if (zone.size() != 5) return 0;
    int minutes = std::stoi(zone.substr(1, 2)) * 60 + std::stoi(zone.substr(3, 2));
    return zone[0] == '-' ? -minutes : minutes;
}

// Sets TZ for this process (and the commands it starts) for one test, then restores it.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        had_old_ = old != nullptr;
        if (had_old_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (had_old_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_old_ = false;
    std::string old_;
};

Value call_now(Value* slots, int count) {
    Value result = make_none();
    native_now(result, slots, count);
    return result;
}

int64_t instant_of(const Value& date) {
    return date.day * 86400 + date.time.seconds - static_cast<int64_t>(date.time.zone) * 60;
}

TEST(NowTest, AgreesWithTheHostClockAndZone) {
    const char* zones[] = {"UTC", "America/New_York", "Asia/Kolkata", "Pacific/Chatham",
                           "America/St_Johns", "IST-5:30", "XST+11"};
    for (const char* zone : zones) {
        ZoneScope scope(zone);
        long long before = host_seconds();
        Value now = call_now(nullptr, 0);
        long long after = host_seconds();
        ASSERT_EQ(now.type, TypeCode::Date) << zone;
        EXPECT_TRUE(now.flags & DATE_HAS_TIME) << zone;
        EXPECT_EQ(now.time.nanoseconds, 0) << zone;
        EXPECT_GE(instant_of(now), before - COARSE_CLOCK_SLACK) << zone;
        EXPECT_LE(instant_of(now), after) << zone;
        EXPECT_GE(now.time.seconds, 0) << zone;
        EXPECT_LT(now.time.seconds, 86400) << zone;
        // A zone change between the readings is not possible in these few milliseconds.
        EXPECT_EQ(now.time.zone, host_zone_minutes()) << zone;
    }
}

TEST(NowTest, UtcHasZoneZeroAndTheSameInstant) {
    ZoneScope scope("Asia/Kolkata");
    Value slots[10];
    for (Value& slot : slots) slot = make_none();
    slots[9] = make_logic(true);  // /utc in the boot layout
    long long before = host_seconds();
    Value utc = call_now(slots, 10);
    long long after = host_seconds();
    ASSERT_EQ(utc.type, TypeCode::Date);
    EXPECT_EQ(utc.time.zone, 0);
    EXPECT_GE(instant_of(utc), before - COARSE_CLOCK_SLACK);
    EXPECT_LE(instant_of(utc), after);
    std::string host_day = run_command("date -u +%Y-%m-%d");
    CivilDate civil = civil_from_days(utc.day);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(civil.year),
                  civil.month, civil.day);
    // Could differ only when the test runs across midnight UTC.
    if (instant_of(utc) % 86400 != 0) {
        EXPECT_EQ(host_day, text);
    }
}

// Each refinement named in a spec, answered under that spec's slot layout.
TEST(NowTest, RefinementsAreFoundByNameInEitherLayout) {
    ZoneScope scope("IST-5:30");
    const char* layouts[] = {
        "/year /month /day /date /time /zone /weekday /yearday /precise /utc",  // table
        "/year /month /day /time /zone /date /weekday /yearday /precise",       // boot
    };
    for (const char* layout : layouts) {
        Callable* record = make_native("now", layout);
        auto call = [&](const char* refinement) {
            Value slots[10];
            for (Value& slot : slots) slot = make_none();
            int slot = record->arg_count;
            for (int r = 0; r < record->refinement_count; ++r, ++slot) {
                if (record->refinement_names[r]->view() == refinement)
                    slots[slot] = make_logic(true);
            }
            return call_callable(record, slots, record->slot_count);
        };
        Value date = call("date");
        EXPECT_EQ(date.type, TypeCode::Date) << layout;
        EXPECT_FALSE(date.flags & DATE_HAS_TIME) << layout;
        EXPECT_EQ(date.time.zone, 0) << layout;
        Value time = call("time");
        EXPECT_EQ(time.type, TypeCode::Time) << layout;
        EXPECT_LT(time.time.seconds, 86400) << layout;
        Value zone = call("zone");
        ASSERT_EQ(zone.type, TypeCode::Time) << layout;
        EXPECT_EQ(zone.time.seconds, 5 * 3600 + 30 * 60) << layout;
        Value weekday = call("weekday");
        ASSERT_EQ(weekday.type, TypeCode::Integer) << layout;
        EXPECT_GE(weekday.integer, 1);
        EXPECT_LE(weekday.integer, 7);
        Value yearday = call("yearday");
        ASSERT_EQ(yearday.type, TypeCode::Integer) << layout;
        Value whole = call("precise");
        ASSERT_EQ(whole.type, TypeCode::Date) << layout;
        int64_t new_year = days_from_civil(civil_from_days(whole.day).year, 1, 1);
        EXPECT_EQ(yearday.integer, whole.day - new_year + 1) << layout;
        EXPECT_EQ(weekday.integer, weekday_from_days(whole.day)) << layout;
    }
}

}  // namespace
