// `now`: the host clock, broken down in local time (with the host's zone and daylight
// saving) or in UTC. The zone is measured, not looked up: the local and UTC breakdowns of
// the same instant are compared, so it is right for any zone rule the host knows.
#include "natives/date_natives.h"

#include <ctime>

#include "core/calendar.h"
#include "core/symbol.h"
#include "eval/callable.h"
#include "natives/args.h"

namespace {

enum NowRefinement {
    Year, Month, Day, Time, Zone, Date, Weekday, Yearday, Precise, Utc, RefinementCount
};

constexpr const char* NOW_REFINEMENT_NAMES[RefinementCount] = {
    "year", "month", "day", "time", "zone", "date", "weekday", "yearday", "precise", "utc"};

// The flag slot of each refinement. The native table's spec and the boot declarations
// order the refinements differently, so the slots are found by name in the spec of the
// running native; called some other way (no such record), the boot order is assumed.
void now_flag_slots(int slots[RefinementCount]) {
    for (int i = 0; i < RefinementCount; ++i) slots[i] = i;
    const Callable* record = current_native;
    if (!record || record->handler != native_now) return;
    static Symbol* names[RefinementCount];
    if (!names[0]) {
        for (int i = 0; i < RefinementCount; ++i) names[i] = intern_symbol(NOW_REFINEMENT_NAMES[i]);
    }
    for (int i = 0; i < RefinementCount; ++i) slots[i] = -1;
    int slot = record->arg_count;
    for (int r = 0; r < record->refinement_count; ++r) {
        for (int i = 0; i < RefinementCount; ++i) {
            if (same_word(record->refinement_names[r], names[i]) && slots[i] < 0) slots[i] = slot;
        }
        slot += 1 + record->refinement_arg_counts[r];
    }
}

int64_t seconds_of_day(const std::tm& broken) {
    return broken.tm_hour * 3600 + broken.tm_min * 60 + broken.tm_sec;
}

int64_t day_number(const std::tm& broken) {
    return days_from_civil(broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday);
}

}  // namespace

void native_now(Value& result, Value* args, int count) {
    int slots[RefinementCount];
    now_flag_slots(slots);
    auto wants = [&](NowRefinement r) {
        return slots[r] >= 0 && refinement_set(args, count, slots[r]);
    };

    std::time_t clock = std::time(nullptr);
    std::tm broken{};
    int32_t zone_minutes = 0;
    bool ok;
    if (wants(Utc)) {
        ok = gmtime_r(&clock, &broken) != nullptr;
    } else {
        ok = localtime_r(&clock, &broken) != nullptr;
        std::tm utc{};
        if (ok && gmtime_r(&clock, &utc)) {
            int64_t local_seconds = day_number(broken) * 86400 + seconds_of_day(broken);
            int64_t utc_seconds = day_number(utc) * 86400 + seconds_of_day(utc);
            zone_minutes = static_cast<int32_t>((local_seconds - utc_seconds) / 60);
        }
    }
    if (!ok) {
        // Day 0 of January 1900 at midnight, as the calendar computes it.
        broken = std::tm{};
        zone_minutes = 0;
    }

    if (wants(Year)) {
        result = make_integer(broken.tm_year + 1900);
    } else if (wants(Month)) {
        result = make_integer(broken.tm_mon + 1);
    } else if (wants(Day)) {
        result = make_integer(broken.tm_mday);
    } else if (wants(Weekday)) {
        result = make_integer(broken.tm_wday == 0 ? 7 : broken.tm_wday);
    } else if (wants(Yearday)) {
        result = make_integer(broken.tm_yday + 1);
    } else if (wants(Zone)) {
        result = make_time(static_cast<int64_t>(zone_minutes) * 60, 0);
    } else if (wants(Time)) {
        result = make_time(seconds_of_day(broken), 0);
    } else if (wants(Date)) {
        result = make_date(day_number(broken));
    } else {
        result = make_date_time(day_number(broken), seconds_of_day(broken), 0, zone_minutes);
    }
}
