// parse_url: a table of URLs and the parts they must give, and the URLs it must refuse.
#include <gtest/gtest.h>

#include <string>

#include "net/url_parts.h"

namespace {

struct UrlCase {
    std::string url;
    std::string scheme, user, pass, host, path;
    int32_t port;
    bool has_credentials;
};

const UrlCase ACCEPTED[] = {
    // The escape of "@" in a password is decoded; the port and the decoded path follow.
    {"ftp://joe:p%40ss@files.example:2121/pub/a%20b.txt", "ftp", "joe", "p@ss", "files.example",
     "/pub/a b.txt", 2121, true},
    // Two "@": the user information runs up to the last one.
    {"ftp://a@b:c@d@host.example/x", "ftp", "a@b", "c@d", "host.example", "/x", 0, true},
    // An IPv6 literal loses its brackets; the port after it is read.
    {"ftp://[fe80::1:2]:21/dir/", "ftp", "", "", "fe80::1:2", "/dir/", 21, false},
    {"imap://u@[::1]/INBOX", "imap", "u", "", "::1", "/INBOX", 0, true},
    // Nothing after the host: an empty path and port 0.
    {"http://example.com", "http", "", "", "example.com", "", 0, false},
    // Capital scheme letters are lowered; the host keeps its case.
    {"DNS://Example.COM", "dns", "", "", "Example.COM", "", 0, false},
    // Query and fragment stay in the path; an escape of "/" and a "%" without two hex
    // digits are taken as the Part's decoding says.
    {"http://h/a?b=%2F&c=%zz#frag%4", "http", "", "", "h", "/a?b=/&c=%zz#frag%4", 0, false},
    // A port with trailing junk gives its leading digits; no digits give 0.
    {"ftp://h:21x/p", "ftp", "", "", "h", "/p", 21, false},
    {"ftp://h:abc/p", "ftp", "", "", "h", "/p", 0, false},
    {"ftp://h:", "ftp", "", "", "h", "", 0, false},
    // A user without a password, and an empty password after the colon.
    {"pop://me@mail.example", "pop", "me", "", "mail.example", "", 0, true},
    {"pop://me:@mail.example", "pop", "me", "", "mail.example", "", 0, true},
    // Lower-case hexadecimal digits decode too; a decoded byte is never decoded again.
    {"ftp://u%3a%2540@h/%7e", "ftp", "u:%40", "", "h", "/~", 0, true},
    // The longest parts that fit.
    {"ftp://" + std::string(255, 'u') + ":" + std::string(255, 'p') + "@" +
         std::string(255, 'h') + "/" + std::string(2046, 'x'),
     "ftp", std::string(255, 'u'), std::string(255, 'p'), std::string(255, 'h'),
     "/" + std::string(2046, 'x'), 0, true},
    {std::string(15, 's') + "://h", std::string(15, 's'), "", "", "h", "", 0, false},
};

TEST(ParseUrl, GivesEachPart) {
    for (const UrlCase& c : ACCEPTED) {
        SCOPED_TRACE(c.url.substr(0, 80));
        UrlParts parts;
        ASSERT_TRUE(parse_url(c.url, parts));
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.user, c.user);
        EXPECT_EQ(parts.pass, c.pass);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.has_credentials, c.has_credentials);
    }
}

const std::string REFUSED[] = {
    "no-separator",
    "://host/path",                              // empty scheme
    std::string(16, 's') + "://h",               // scheme too long
    "ftp://[::1/x",                              // "[" never closed
    "http:///path",                              // empty host
    "ftp://user@/x",                             // empty host after credentials
    "ftp://" + std::string(256, 'h') + "/",      // host too long
    "ftp://" + std::string(256, 'u') + "@h/",    // user too long
    "ftp://u:" + std::string(256, 'p') + "@h/",  // password too long
    "ftp://h/" + std::string(2047, 'x'),         // path too long
    // Decoded CR, LF and NUL would end a protocol command early.
    "ftp://h/file%0D%0ADELE%20x",
    "ftp://h/a%0ab",
    "ftp://u%00x:p@h/",
    "ftp://u:p%0D@h/",
};

TEST(ParseUrl, RefusesWhatItCannotHoldOrWouldInject) {
    for (const std::string& url : REFUSED) {
        SCOPED_TRACE(url.substr(0, 80));
        UrlParts parts;
        EXPECT_FALSE(parse_url(url, parts));
    }
}

TEST(ParseUrl, DecodingShortensTheTextBeforeTheLimitApplies) {
    // 2050 characters of path text decode to 2044 bytes, which fit.
    UrlParts parts;
    std::string path = "/" + std::string(2040, 'x') + "%41%42%43";
    ASSERT_TRUE(parse_url("ftp://h" + path, parts));
    EXPECT_EQ(std::string(parts.path), "/" + std::string(2040, 'x') + "ABC");
}

TEST(ParseUrl, ClearsEveryFieldFirst) {
    UrlParts parts;
    ASSERT_TRUE(parse_url("ftp://u:p@h:21/x", parts));
    EXPECT_FALSE(parse_url("nothing", parts));
    EXPECT_STREQ(parts.user, "");
    EXPECT_STREQ(parts.host, "");
    EXPECT_EQ(parts.port, 0);
    EXPECT_FALSE(parts.has_credentials);
}

}  // namespace
