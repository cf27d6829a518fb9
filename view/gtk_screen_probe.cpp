// The screen size at start-up without GTK: a client that connects to an X server is greeted
// with a description of its screens, sizes included. Reading that greeting costs one
// connection and one reply, where loading the toolkit would cost tens of libraries. Only
// local displays (":N", "unix:N") are asked; the greeting must come within a short time,
// or the caller's default stands until GTK itself reports the size.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "view/gtk_support.h"

namespace {

// A local server answers within a millisecond when it is not busy; a start-up never waits
// longer than this for it.
constexpr int GREETING_TIMEOUT_MS = 30;
constexpr uint16_t FAMILY_LOCAL = 256;
constexpr uint16_t FAMILY_WILD = 65535;
constexpr const char* COOKIE_NAME = "MIT-MAGIC-COOKIE-1";

struct DisplayName {
    int number = -1;
    int screen = 0;
};

// ":N", ":N.S", "unix:N" and "unix:N.S"; anything naming another host is not local.
bool parse_display(const char* text, DisplayName& name) {
    std::string display(text);
    size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return false;
    const char* cursor = display.c_str() + colon + 1;
    char* end = nullptr;
    long number = std::strtol(cursor, &end, 10);
    if (end == cursor || number < 0 || number > 65535) return false;
    name.number = static_cast<int>(number);
    if (*end == '.') {
        long screen = std::strtol(end + 1, &end, 10);
        if (screen < 0 || screen > 255) return false;
        name.screen = static_cast<int>(screen);
    }
    return *end == '\0';
}

int connect_local(int number) {
    std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    for (bool abstract : {true, false}) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        size_t offset = abstract ? 1 : 0;  // an abstract name starts with a NUL
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                                  (abstract ? 0 : 1));
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) return fd;
        close(fd);
    }
    return -1;
}

// The cookie the authority file holds for this machine's display `number`; empty when none.
std::string find_cookie(int number) {
    std::string file;
    if (const char* named = std::getenv("XAUTHORITY"); named && *named) {
        file = named;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        file = std::string(home) + "/.Xauthority";
    } else {
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string wanted_number = std::to_string(number);
    auto read_u16 = [&](uint16_t& value) {
        unsigned char bytes[2];
        if (!in.read(reinterpret_cast<char*>(bytes), 2)) return false;
        value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
        return true;
    };
    auto read_field = [&](std::string& value) {
        uint16_t length = 0;
        if (!read_u16(length)) return false;
        value.resize(length);
        return length == 0 || static_cast<bool>(in.read(value.data(), length));
    };
    for (;;) {
        uint16_t family = 0;
        std::string address, display_number, name, data;
        if (!read_u16(family) || !read_field(address) || !read_field(display_number) ||
            !read_field(name) || !read_field(data))
            return {};
        bool this_machine = family == FAMILY_WILD || (family == FAMILY_LOCAL && address == host);
        bool this_display = display_number.empty() || display_number == wanted_number;
        if (this_machine && this_display && name == COOKIE_NAME) return data;
    }
}

int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads `length` bytes unless the deadline (monotonic milliseconds) passes first.
bool read_all(int fd, uint8_t* buffer, size_t length, int64_t deadline) {
    size_t done = 0;
    while (done < length) {
        int64_t left = deadline - monotonic_ms();
        pollfd waiting{fd, POLLIN, 0};
        if (left <= 0 || poll(&waiting, 1, static_cast<int>(left)) <= 0) return false;
        ssize_t got = read(fd, buffer + done, length - done);
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

uint16_t u16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

size_t padded(size_t length) { return (length + 3) & ~size_t{3}; }

// The size of screen `screen` in a successful greeting's body (little-endian).
bool screen_from_greeting(const std::vector<uint8_t>& body, int screen, int64_t& width,
                          int64_t& height) {
    if (body.size() < 32) return false;
    size_t vendor_length = u16(body, 16);
    size_t screens = body[20], formats = body[21];
    if (static_cast<size_t>(screen) >= screens) return false;
    size_t at = 32 + padded(vendor_length) + 8 * formats;
    for (int index = 0;; ++index) {
        if (at + 40 > body.size()) return false;
        if (index == screen) {
            width = u16(body, at + 20);
            height = u16(body, at + 22);
            return width > 0 && height > 0;
        }
        size_t depths = body[at + 39];
        at += 40;
        for (size_t depth = 0; depth < depths; ++depth) {
            if (at + 8 > body.size()) return false;
            at += 8 + 24 * static_cast<size_t>(u16(body, at + 2));
        }
    }
}

}  // namespace

bool x11_probe_screen_size(int64_t& width, int64_t& height) {
    const char* display = std::getenv("DISPLAY");
    DisplayName name;
    if (!display || !parse_display(display, name)) return false;
    int fd = connect_local(name.number);
    if (fd < 0) return false;
    std::string cookie = find_cookie(name.number);
    std::string auth_name = cookie.empty() ? "" : COOKIE_NAME;
    std::vector<uint8_t> request(12, 0);
    request[0] = 'l';  // little-endian numbers, both ways
    request[2] = 11;   // protocol 11.0
    request[6] = static_cast<uint8_t>(auth_name.size());
    request[8] = static_cast<uint8_t>(cookie.size() & 0xFF);
    request[9] = static_cast<uint8_t>(cookie.size() >> 8);
    request.insert(request.end(), auth_name.begin(), auth_name.end());
    request.resize(padded(request.size()), 0);
    request.insert(request.end(), cookie.begin(), cookie.end());
    request.resize(padded(request.size()), 0);
    bool found = false;
    uint8_t header[8];
    int64_t deadline = monotonic_ms() + GREETING_TIMEOUT_MS;
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()) &&
        read_all(fd, header, sizeof header, deadline) && header[0] == 1) {
        std::vector<uint8_t> body(static_cast<size_t>(header[6] | header[7] << 8) * 4);
        found = read_all(fd, body.data(), body.size(), deadline) &&
                screen_from_greeting(body, name.screen, width, height);
    }
    close(fd);
    return found;
}
