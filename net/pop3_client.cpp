// POP3 over NetConnection: CAPA and STLS, USER and PASS, STAT, then RETR of every message.
#include <string>

#include "core/series.h"
#include "net/connection.h"
#include "net/line_protocol.h"
#include "net/mail_fetch.h"
#include "net/url_parts.h"

namespace {

constexpr int DEFAULT_POP3_PORT = 110;
constexpr int DEFAULT_POP3S_PORT = 995;
// Most messages one read fetches; a mailbox reporting more gives its first ones.
constexpr long POP3_MESSAGE_CAP = 2000;

// Reads a multi-line answer up to its "." line; `body` receives the lines unstuffed and
// joined by LF. False when the connection ends first.
bool read_multiline(NetConnection& connection, std::string& body) {
    body.clear();
    std::string line;
    bool first = true;
    for (;;) {
        if (!connection.read_line(line)) return false;
        if (line == ".") return true;
        if (!first) body.push_back('\n');
        first = false;
        body.append(line, !line.empty() && line[0] == '.' ? 1 : 0);
    }
}

// Asks for the server's capabilities and switches to TLS when STLS is among them.
bool secure_when_offered(NetConnection& connection, const char* host) {
    std::string line;
    if (!pop_command(connection, "CAPA", line)) return connection.is_open();
    std::string capabilities;
    if (!read_multiline(connection, capabilities)) return false;
    bool offered = ("\n" + capabilities + "\n").find("\nSTLS\n") != std::string::npos;
    if (!offered) return true;
    return pop_command(connection, "STLS", line) && connection.start_tls(host);
}

// The count after "+OK" in a STAT answer, capped; 0 when there is none.
long message_count(const std::string& answer) {
    size_t at = 3;
    while (at < answer.size() && answer[at] == ' ') ++at;
    long count = 0;
    while (at < answer.size() && answer[at] >= '0' && answer[at] <= '9' && count <= POP3_MESSAGE_CAP)
        count = count * 10 + (answer[at++] - '0');
    return count > POP3_MESSAGE_CAP ? POP3_MESSAGE_CAP : count;
}

}  // namespace

Value pop3_fetch_all(std::string_view url) {
    UrlParts parts;
    if (!parse_url(url, parts) || !parts.has_credentials || !parts.user[0]) return make_none();
    bool implicit_tls = std::string_view(parts.scheme) == "pop3s";
    int port = parts.port ? parts.port : implicit_tls ? DEFAULT_POP3S_PORT : DEFAULT_POP3_PORT;
    NetConnection connection;
    std::string line;
    if (!connection.connect(parts.host, port) ||
        (implicit_tls && !connection.start_tls(parts.host)) || !connection.read_line(line) ||
        line.compare(0, 3, "+OK") != 0 ||
        (!implicit_tls && !secure_when_offered(connection, parts.host)) ||
        !pop_command(connection, std::string("USER ") + parts.user, line) ||
        !pop_command(connection, std::string("PASS ") + parts.pass, line))
        return make_none();

    Value messages = make_block();
    long count = pop_command(connection, "STAT", line) ? message_count(line) : 0;
    std::string body;
    for (long number = 1; number <= count; ++number) {
        if (!pop_command(connection, "RETR " + std::to_string(number), line)) {
            if (!connection.is_open()) break;
            continue;
        }
        // A connection that ends inside a message ends the whole read: what came before
        // it is kept, the cut message is not.
        if (!read_multiline(connection, body)) break;
        series_append_cell(messages.series, make_string(body));
    }
    pop_command(connection, "QUIT", line);
    return messages;
}
