// FTP over NetConnection: login, passive data connections, transfers and listings.
//
// The data connection always goes to the address the control connection is connected to,
// whatever address a PASV reply names: a server (or whoever rewrites its replies) cannot
// point the client at a third host. Listing names are taken from the line as they are,
// spaces and all; whether lines are machine listings (MLSD) or long listings (LIST) is
// decided by the command that produced them, not guessed from their text.
#include "net/ftp_client.h"

#include <string>

#include "core/series.h"
#include "net/connection.h"
#include "net/line_protocol.h"
#include "net/received_bytes.h"
#include "net/url_parts.h"

namespace {

constexpr int DEFAULT_FTP_PORT = 21;
// The password an anonymous login gives.
constexpr const char* ANONYMOUS_PASSWORD = "guestuser@";

enum class ListingKind { Machine, Long };

bool ftp_login(const UrlParts& url, NetConnection& control) {
    NetReply reply;
    if (!control.connect(url.host, url.port ? url.port : DEFAULT_FTP_PORT) ||
        !read_reply(control, reply) || reply.code != 220)
        return false;
    bool named = url.has_credentials && url.user[0];
    if (!send_command(control, std::string("USER ") + (named ? url.user : "anonymous"), reply))
        return false;
    if (reply.code == 331) {
        bool has_password = url.has_credentials && url.pass[0];
        if (!send_command(control,
                          std::string("PASS ") + (has_password ? url.pass : ANONYMOUS_PASSWORD),
                          reply))
            return false;
    }
    return reply.code == 200 || reply.code == 202 || reply.code == 230;
}

// Reads a decimal number of at most `digits` digits at `at`; -1 when there is none.
long read_number(const std::string& text, size_t& at, int digits) {
    long value = -1;
    for (int i = 0; i < digits && at < text.size() && text[at] >= '0' && text[at] <= '9'; ++i)
        value = (value < 0 ? 0 : value * 10) + (text[at++] - '0');
    return value;
}

// The port of a 227 reply "(h1,h2,h3,h4,p1,p2)"; -1 when malformed. The address numbers
// are checked but not used.
int passive_port(const std::string& reply) {
    size_t at = reply.find('(');
    if (at == std::string::npos) return -1;
    ++at;
    long numbers[6];
    for (int i = 0; i < 6; ++i) {
        while (at < reply.size() && reply[at] == ' ') ++at;
        numbers[i] = read_number(reply, at, 3);
        if (numbers[i] < 0 || numbers[i] > 255) return -1;
        if (i < 5 && (at >= reply.size() || reply[at++] != ',')) return -1;
    }
    return static_cast<int>(numbers[4] * 256 + numbers[5]);
}

// The port of a 229 reply "(|||port|)"; -1 when malformed.
int extended_passive_port(const std::string& reply) {
    size_t at = reply.find('(');
    if (at == std::string::npos) return -1;
    at = reply.find('|', at);
    if (at == std::string::npos) return -1;
    while (at < reply.size() && reply[at] == '|') ++at;
    long port = read_number(reply, at, 5);
    return port > 0 && port <= 65535 ? static_cast<int>(port) : -1;
}

bool ftp_open_data(NetConnection& control, NetConnection& data) {
    NetReply reply;
    if (!send_command(control, "PASV", reply)) return false;
    if (reply.code == 227) {
        int port = passive_port(reply.text);
        if (port > 0 && data.connect_to_peer(control, port)) return true;
    }
    if (!send_command(control, "EPSV", reply) || reply.code != 229) return false;
    int port = extended_passive_port(reply.text);
    return port > 0 && data.connect_to_peer(control, port);
}

// One transfer from the server: the data connection, the command, everything the server
// sends until it closes, and the final 226 or 250.
bool ftp_transfer(NetConnection& control, const std::string& command, ReceivedBytes& received) {
    NetConnection data;
    NetReply reply;
    if (!ftp_open_data(control, data) || !send_command(control, command, reply) ||
        (reply.code != 125 && reply.code != 150))
        return false;
    bool complete = data.read_until_close(received);
    data.close();
    return complete && read_reply(control, reply) && (reply.code == 226 || reply.code == 250);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A machine listing line: facts, one space, the name. The entry is a folder when its
// "type" fact says dir; the folder itself and its parent (cdir, pdir) are not entries.
bool machine_entry(std::string_view line, std::string_view& name, bool& folder) {
    size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    name = line.substr(space + 1);
    folder = false;
    std::string_view facts = line.substr(0, space);
    while (!facts.empty()) {
        size_t end = facts.find(';');
        std::string_view fact = facts.substr(0, end);
        facts = end == std::string_view::npos ? std::string_view() : facts.substr(end + 1);
        size_t equals = fact.find('=');
        if (equals == std::string_view::npos || !equal_ignoring_case(fact.substr(0, equals), "type"))
            continue;
        std::string_view type = fact.substr(equals + 1);
        if (equal_ignoring_case(type, "cdir") || equal_ignoring_case(type, "pdir")) return false;
        folder = equal_ignoring_case(type, "dir");
    }
    return true;
}

// A long listing line: nine or more fields split at spaces and tabs, the name everything
// from the ninth field on, as the server wrote it.
bool long_entry(std::string_view line, std::string_view& name, bool& folder) {
    if (line.empty() || (line[0] != 'd' && line[0] != 'l' && line[0] != '-')) return false;
    size_t at = 0;
    for (int field = 0; field < 8; ++field) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) return false;
        at = line.find_first_of(" \t", at);
        if (at == std::string_view::npos) return false;
    }
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return false;
    name = line.substr(at);
    folder = line[0] == 'd';
    return true;
}

Value listing_block(std::string_view text, ListingKind kind) {
    Value block = make_block();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.substr(0, 6) == "total ") continue;
        std::string_view name;
        bool folder = false;
        bool entry = kind == ListingKind::Machine ? machine_entry(line, name, folder)
                                                  : long_entry(line, name, folder);
        if (!entry || name.empty() || name == "." || name == "..") continue;
        std::string file(name);
        if (folder) file.push_back('/');
        series_append_cell(block.series, make_text_value(TypeCode::File, file));
    }
    return block;
}

// The entries of the folder `path` ("." when empty): MLSD, and LIST when the server has
// no MLSD; none when both fail.
Value ftp_list(NetConnection& control, std::string_view path) {
    std::string target = path.empty() ? std::string(".") : std::string(path);
    NetReply reply;
    if (!send_command(control, "TYPE A", reply)) return make_none();
    ReceivedBytes received;
    if (ftp_transfer(control, "MLSD " + target, received))
        return listing_block(received.view(), ListingKind::Machine);
    ReceivedBytes long_listing;
    if (control.is_open() && ftp_transfer(control, "LIST " + target, long_listing))
        return listing_block(long_listing.view(), ListingKind::Long);
    return make_none();
}

// Asks the server for the file's size (SIZE, which not every server has) and makes room
// for that many bytes, so that the file is received without growing the buffer. A size
// that cannot be had, or that is too large for a series, is left to growth as bytes come.
void reserve_announced_size(NetConnection& control, std::string_view path,
                            ReceivedBytes& received) {
    NetReply reply;
    if (!send_command(control, "SIZE " + std::string(path), reply) || reply.code != 213) return;
    size_t at = reply.text.find_first_not_of(' ', 3);
    if (at == std::string::npos) return;
    long size = read_number(reply.text, at, 10);
    if (size > 0 && at == reply.text.size()) received.reserve(static_cast<size_t>(size));
}

}  // namespace

Value ftp_read(std::string_view url, bool binary) {
    UrlParts parts;
    if (!parse_url(url, parts)) return make_none();
    NetConnection control;
    if (!ftp_login(parts, control)) return make_none();
    std::string_view path = parts.path;
    NetReply reply;
    if (path.empty() || path.back() == '/') return ftp_list(control, path);
    if (!send_command(control, "TYPE I", reply)) return make_none();
    ReceivedBytes received;
    reserve_announced_size(control, path, received);
    if (ftp_transfer(control, "RETR " + std::string(path), received))
        return received.take_value(binary ? TypeCode::Binary : TypeCode::String);
    // Not a file: a folder named without its "/" is listed.
    if (control.is_open() && send_command(control, "CWD " + std::string(path), reply) &&
        reply.code == 250)
        return ftp_list(control, ".");
    return make_none();
}

Value ftp_write(std::string_view url, const uint8_t* bytes, size_t length, bool append) {
    UrlParts parts;
    if (!parse_url(url, parts) || !parts.path[0]) return make_none();
    NetConnection control;
    NetConnection data;
    NetReply reply;
    if (!ftp_login(parts, control) || !send_command(control, "TYPE I", reply) ||
        !ftp_open_data(control, data) ||
        !send_command(control, (append ? "APPE " : "STOR ") + std::string(parts.path), reply) ||
        (reply.code != 125 && reply.code != 150) || !data.send_all(bytes, length))
        return make_none();
    data.close();
    if (!read_reply(control, reply) || (reply.code != 226 && reply.code != 250))
        return make_none();
    return make_string(url);
}

bool ftp_is_dir(std::string_view url) {
    UrlParts parts;
    if (!parse_url(url, parts)) return false;
    std::string_view path = parts.path;
    if (path.empty() || path == "/") return true;
    NetConnection control;
    NetReply reply;
    return ftp_login(parts, control) && send_command(control, "CWD " + std::string(path), reply) &&
           reply.code == 250;
}
