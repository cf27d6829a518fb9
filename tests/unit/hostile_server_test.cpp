// The clients against scripted servers that misbehave (tests/net_mail/hostile_servers.py):
// each case ends within the time limits, with bounded memory, and answers none or what
// was complete. The cases that wait for a time limit are separate tests, so that CTest
// runs them side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/series.h"
#include "fixture_process.h"
#include "net/ftp_client.h"
#include "net/mail_fetch.h"

namespace {

// One FixtureProcess serves every case of the suite: SetUpTestSuite creates it before the first
// case and TearDownTestSuite deletes it after the last. Each case finds its server's port through
// `servers`.
class HostileServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servers = new FixtureProcess("net_mail/hostile_servers.py"); }
    static void TearDownTestSuite() {
        delete servers;
        servers = nullptr;
    }
    static std::string url(const char* scheme, const char* server) {
        return std::string(scheme) + "://joe:pw@127.0.0.1:" + servers->value(server) + "/x";
    }
    static FixtureProcess* servers;
};

FixtureProcess* HostileServer::servers = nullptr;

// Elapsed time on the monotonic clock, as a double so that fractions of a second count against the
// limits below.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(HostileServer, EndlessGreetingsEndTheRead) {
    // Stops this case if the fixture did not report ready. The other cases here go ahead without
    // this check.
    ASSERT_TRUE(servers->ready());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ftp_read(url("ftp", "ENDLESS_LINE"), false).type, TypeCode::None);
    EXPECT_EQ(ftp_read(url("ftp", "ENDLESS_REPLY"), false).type, TypeCode::None);
    // One 10-second bound covers both reads together.
    EXPECT_LT(seconds_since(start), 10.0);
}

TEST_F(HostileServer, PopReadsAtMost2000Messages) {
    Value messages = pop3_fetch_all(url("pop", "POP_2500"));
    ASSERT_EQ(messages.type, TypeCode::Block);
    // The count must be exactly 2000, so the fetch stops at that cap instead of failing as a
    // whole.
    EXPECT_EQ(messages.series->length, 2000);
}

TEST_F(HostileServer, ACloseInsideAMessageKeepsTheCompleteOnes) {
    Value messages = pop3_fetch_all(url("pop", "POP_CUT"));
    ASSERT_EQ(messages.type, TypeCode::Block);
    ASSERT_EQ(messages.series->length, 1);
    ByteRange first = value_bytes_from_position(*series_cell_at(messages.series, 0));
    // Only the first message, which arrived whole, is kept, with its exact text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data), first.length), "message 1");
}

TEST_F(HostileServer, AHugeLiteralEndsTheFetch) {
    auto start = std::chrono::steady_clock::now();
    Value messages = imap_fetch_all(url("imap", "IMAP_HUGE"));
    ASSERT_EQ(messages.type, TypeCode::Block);
    // The fetch answers an empty block rather than none, and it must do so within five seconds.
    EXPECT_EQ(messages.series->length, 0);
    EXPECT_LT(seconds_since(start), 5.0);
}

TEST_F(HostileServer, AStalledReplyTimesOut) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ftp_read(url("ftp", "STALLED_REPLY"), false).type, TypeCode::None);
    double waited = seconds_since(start);
    // The wait must fall between 11 and 16 seconds: the read ends through its timeout, neither at
    // once nor after too long.
    EXPECT_GT(waited, 11.0);
    EXPECT_LT(waited, 16.0);
}

TEST_F(HostileServer, AFullListenQueueTimesOutTheConnect) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ftp_read(url("ftp", "FULL_BACKLOG"), false).type, TypeCode::None);
    // Only an upper bound here: the connect may fail sooner, but it must not hang past 16 seconds.
    EXPECT_LT(seconds_since(start), 16.0);
}

}  // namespace
