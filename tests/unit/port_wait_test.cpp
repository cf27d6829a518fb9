// wait: how long it blocks for a port's play time, for seconds and for times. The language
// has no clock fine enough to see a fraction of a second, so the durations are checked here.
#include <gtest/gtest.h>

#include <chrono>

#include "core/context.h"
#include "io/ports.h"

namespace {

// Milliseconds native_wait blocked for `argument`; its result must be none.
int64_t waited_ms(Value argument) {
    Value result = make_unset();
    auto start = std::chrono::steady_clock::now();
    native_wait(result, &argument, 1);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.type, TypeCode::None);
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

Value port_with_state(Value state) {
    Context* port = context_new();
    context_append(port, "state", state);
    context_append(port, "__port", make_logic(true));
    return make_object(port);
}

TEST(PortWait, WaitsThePlayTimeInAPortsState) {
    EXPECT_GE(waited_ms(port_with_state(make_integer(150))), 150);
}

// Far below the 5 s a wrong wait would take, far above a busy machine's scheduling delay.
constexpr int64_t AT_ONCE_MS = 2500;

TEST(PortWait, ReturnsAtOnceWithoutAPositiveIntegerState) {
    EXPECT_LT(waited_ms(port_with_state(make_integer(-5000))), AT_ONCE_MS);
    EXPECT_LT(waited_ms(port_with_state(make_none())), AT_ONCE_MS);
    EXPECT_LT(waited_ms(port_with_state(make_decimal(5000.0))), AT_ONCE_MS);
}

TEST(PortWait, WaitsSecondsAndTimes) {
    EXPECT_GE(waited_ms(make_decimal(0.12)), 120);
    EXPECT_GE(waited_ms(make_time(0, 120000000)), 120);
    EXPECT_LT(waited_ms(make_integer(-5)), AT_ONCE_MS);
    EXPECT_LT(waited_ms(make_time(-5, 0)), AT_ONCE_MS);
    EXPECT_LT(waited_ms(make_decimal(-5.0)), AT_ONCE_MS);
}

}  // namespace
