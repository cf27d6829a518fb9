// dns_lookup on names this machine answers itself (/etc/hosts) and names refused before
// any query: no case here sends a query to a resolver outside the machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "core/series.h"
#include "net/dns.h"

namespace {

std::string text_of(const Value& value) {
    if (value.type != TypeCode::String) return "<not a string>";
    ByteRange bytes = value_bytes_from_position(value);
    return std::string(reinterpret_cast<const char*>(bytes.data), bytes.length);
}

TEST(DnsLookup, AnswersFromTheHostsFileAndKeepsNumericHosts) {
    EXPECT_EQ(text_of(dns_lookup("localhost")), "127.0.0.1");
    EXPECT_EQ(text_of(dns_lookup("10.1.2.3")), "10.1.2.3");
    EXPECT_EQ(text_of(dns_lookup("::0001")), "::0001");
    char name[256] = "";
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(text_of(dns_lookup("")), name);
}

TEST(DnsLookup, RefusesMalformedNamesWithoutAsking) {
    EXPECT_EQ(dns_lookup(std::string(70, 'a') + ".example").type, TypeCode::None);
    EXPECT_EQ(dns_lookup(std::string(300, 'a')).type, TypeCode::None);
    EXPECT_EQ(dns_lookup("bad name").type, TypeCode::None);
}

}  // namespace
