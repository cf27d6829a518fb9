// Bounded waits on a non-blocking socket, shared by the plain and the TLS paths of
// NetConnection.
#pragma once

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

// Milliseconds of the monotonic clock; deadlines are expressed in it.
inline int64_t net_monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until the socket is ready for `events` (or has an error or hang-up to report);
// false when the deadline passes first. An interrupted wait resumes with the time left.
inline bool net_wait_ready(int socket, short events, int64_t deadline_ms) {
    for (;;) {
        int64_t left = deadline_ms - net_monotonic_ms();
        if (left <= 0) return false;
        pollfd entry{socket, events, 0};
        int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}
