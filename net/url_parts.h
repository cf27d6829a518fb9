// Taking a URL apart for the clients that speak their protocol themselves (FTP, POP3, IMAP).
//
// The parts have fixed capacities; a URL with a part that does not fit is refused rather
// than cut (a shortened path names another file), and so is one whose user, password or
// path decodes to a CR, LF or NUL byte (those would end a protocol command early and let
// the rest of the URL inject another).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Capacities of the parts, terminator included.
constexpr size_t URL_SCHEME_CAPACITY = 16;
constexpr size_t URL_USER_CAPACITY = 256;
constexpr size_t URL_PASS_CAPACITY = 256;
constexpr size_t URL_HOST_CAPACITY = 256;
constexpr size_t URL_PATH_CAPACITY = 2048;

struct UrlParts {
    char scheme[URL_SCHEME_CAPACITY];  // before "://", lower-cased
    char user[URL_USER_CAPACITY];      // percent-decoded
    char pass[URL_PASS_CAPACITY];      // percent-decoded
    char host[URL_HOST_CAPACITY];      // a name, or an IPv6 literal without its brackets
    char path[URL_PATH_CAPACITY];      // from the first "/" after the host, query and
                                       // fragment included, percent-decoded; may be empty
    int32_t port;                      // after the host's ":", 0 when absent
    bool has_credentials;              // the authority held an "@"
};

// Clears `parts` and fills it from `url`. True when the URL has a non-empty host; false
// for a URL without "://", with an empty or over-long scheme, an unclosed "[", a part too
// long for its field, or a decoded CR, LF or NUL in the user, password or path.
bool parse_url(std::string_view url, UrlParts& parts);
