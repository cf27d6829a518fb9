// IMAP over NetConnection: CAPABILITY and STARTTLS, LOGIN, SELECT, then one FETCH of every
// message's whole text as literals.
#include <string>

#include "core/series.h"
#include "net/connection.h"
#include "net/line_protocol.h"
#include "net/mail_fetch.h"
#include "net/url_parts.h"

namespace {

constexpr int DEFAULT_IMAP_PORT = 143;
constexpr int DEFAULT_IMAPS_PORT = 993;
// Largest message literal accepted; a server announcing a larger one ends the read.
constexpr size_t IMAP_LITERAL_CAP = 33554431;

bool send_tagged(NetConnection& connection, std::string_view command, std::string& line) {
    std::string tag(command.substr(0, command.find(' ')));
    return connection.send_text(std::string(command) + "\r\n") &&
           imap_wait_tag(connection, tag, line);
}

bool contains_word(const std::string& line, std::string_view word) {
    size_t at = 0;
    while ((at = line.find(word, at)) != std::string::npos) {
        size_t end = at + word.size();
        if (at > 0 && line[at - 1] == ' ' && (end == line.size() || line[end] == ' ' || line[end] == ']'))
            return true;
        at = end;
    }
    return false;
}

// Asks for the capabilities and switches to TLS when STARTTLS is among them.
bool secure_when_offered(NetConnection& connection, const char* host) {
    if (!connection.send_text("c1 CAPABILITY\r\n")) return false;
    std::string line;
    bool offered = false;
    for (;;) {
        if (!connection.read_line(line)) return false;
        if (line.compare(0, 2, "* ") == 0) {
            offered = offered || contains_word(line, "STARTTLS");
            continue;
        }
        if (line.compare(0, 3, "c1 ") == 0) break;
    }
    return !offered || (send_tagged(connection, "c2 STARTTLS", line) && connection.start_tls(host));
}

// The size in the last "{n}" of a line; -1 when there is none or it is not a number.
long long literal_size(const std::string& line) {
    size_t open = line.rfind('{');
    if (open == std::string::npos) return -1;
    long long size = -1;
    for (size_t at = open + 1; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        size = (size < 0 ? 0 : size * 10) + (line[at] - '0');
        if (size > static_cast<long long>(IMAP_LITERAL_CAP)) return size;
    }
    return size;
}

// A message as POP3 gives it, so that both protocols answer the same text: CR LF line
// breaks become LF, and the break after the last line goes.
void join_lines_with_feeds(std::string& message) {
    size_t kept = 0;
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
        message[kept++] = message[i];
    }
    message.resize(kept);
    if (!message.empty() && message.back() == '\n') message.pop_back();
}

// Reads the FETCH answer: each literal announced on a FETCH line is one message.
void read_messages(NetConnection& connection, Value& messages) {
    std::string line;
    std::string message;
    while (connection.read_line(line)) {
        if (line.compare(0, 2, "a3") == 0 && (line.size() == 2 || line[2] == ' ')) return;
        if (line.find("FETCH") == std::string::npos) continue;
        long long size = literal_size(line);
        if (size > static_cast<long long>(IMAP_LITERAL_CAP)) return;
        if (size < 1) continue;
        message.clear();
        if (!connection.read_exact(message, static_cast<size_t>(size))) return;
        join_lines_with_feeds(message);
        series_append_cell(messages.series, make_string(message));
        if (!connection.read_line(line)) return;
    }
}

}  // namespace

Value imap_fetch_all(std::string_view url) {
    UrlParts parts;
    if (!parse_url(url, parts) || !parts.has_credentials || !parts.user[0]) return make_none();
    bool implicit_tls = std::string_view(parts.scheme) == "imaps";
    int port = parts.port ? parts.port : implicit_tls ? DEFAULT_IMAPS_PORT : DEFAULT_IMAP_PORT;
    std::string_view mailbox = parts.path;
    while (!mailbox.empty() && mailbox[0] == '/') mailbox.remove_prefix(1);
    if (mailbox.empty()) mailbox = "INBOX";

    NetConnection connection;
    std::string line;
    if (!connection.connect(parts.host, port) ||
        (implicit_tls && !connection.start_tls(parts.host)) || !connection.read_line(line) ||
        line.find("OK") == std::string::npos ||
        (!implicit_tls && !secure_when_offered(connection, parts.host)) ||
        !send_tagged(connection, "a1 LOGIN " + imap_quote(parts.user) + " " + imap_quote(parts.pass), line) ||
        !send_tagged(connection, "a2 SELECT " + imap_quote(mailbox), line) ||
        !connection.send_text("a3 FETCH 1:* BODY.PEEK[]\r\n"))
        return make_none();
    Value messages = make_block();
    read_messages(connection, messages);
    connection.send_text("a4 LOGOUT\r\n");
    return messages;
}
