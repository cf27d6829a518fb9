// dns_lookup through getaddrinfo: IPv4 first, then any family.
#include "net/dns.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

// Longest host name and label a resolver accepts; longer ones are refused here, so that no
// query for them leaves the machine.
constexpr size_t HOST_NAME_CAP = 253;
constexpr size_t LABEL_CAP = 63;

bool well_formed_host_name(std::string_view host) {
    if (host.empty() || host.size() > HOST_NAME_CAP) return false;
    size_t label = 0;
    for (char c : host) {
        if (c == '.') {
            label = 0;
            continue;
        }
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == 0x7F) return false;
        if (++label > LABEL_CAP) return false;
    }
    return true;
}

bool is_numeric_address(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The first address of `host` in `family` as text; empty when there is none.
std::string first_address(const std::string& host, int family) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
    char text[INET6_ADDRSTRLEN] = "";
    for (addrinfo* entry = found; entry && !text[0]; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr, text,
                      sizeof text);
        else if (entry->ai_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr,
                      text, sizeof text);
    }
    freeaddrinfo(found);
    return text;
}

}  // namespace

Value dns_lookup(std::string_view host) {
    if (host.empty()) {
        char name[512] = "";
        if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return make_none();
        return make_string(name);
    }
    std::string name(host);
    if (is_numeric_address(name)) return make_string(name);
    if (!well_formed_host_name(host)) return make_none();
    std::string address = first_address(name, AF_INET);
    if (address.empty()) address = first_address(name, AF_UNSPEC);
    return address.empty() ? make_none() : make_string(address);
}
