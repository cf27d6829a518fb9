// Processor time of this process (user and system), the clock the benchmarks time with:
// the other work on a shared machine disturbs it much less than wall-clock time.
#pragma once

#include <ctime>

inline double processor_seconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}
