// SMTP over NetConnection.
//
// A server that offers STARTTLS is always asked for it before any credentials are sent;
// a server that offers none is used in the clear. Message lines end at LF, CR LF or a CR
// on its own: a bare CR is never sent, since servers disagree on whether it ends a line
// and a message could otherwise smuggle a second one past its end.
#include "net/smtp_client.h"

#include <unistd.h>

#include "net/line_protocol.h"

namespace {

// The name EHLO gives when the machine has none.
constexpr const char* FALLBACK_CLIENT_NAME = "localhost.localdomain";

std::string client_name() {
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || !name[0] || !command_text_is_safe(name))
        return FALLBACK_CLIENT_NAME;
    return name;
}

// True when an EHLO reply lists the extension `keyword` (a line "250-KEYWORD" or
// "250 KEYWORD", any case, maybe followed by parameters).
bool offers_extension(const std::string& ehlo_reply, std::string_view keyword) {
    size_t start = 0;
    while (start < ehlo_reply.size()) {
        size_t end = ehlo_reply.find('\n', start);
        if (end == std::string::npos) end = ehlo_reply.size();
        std::string_view line(ehlo_reply.data() + start, end - start);
        if (line.size() >= 4 + keyword.size()) {
            bool same = true;
            for (size_t i = 0; i < keyword.size() && same; ++i) {
                char c = line[4 + i];
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                same = c == keyword[i];
            }
            if (same && (line.size() == 4 + keyword.size() || line[4 + keyword.size()] == ' '))
                return true;
        }
        start = end + 1;
    }
    return false;
}

// EHLO, falling back to HELO; `reply` holds the EHLO answer's lines (empty after HELO).
bool greet(NetConnection& connection, const std::string& name, NetReply& reply) {
    if (send_command_all(connection, "EHLO " + name, reply) && reply.code == 250) return true;
    if (!connection.is_open()) return false;
    bool helo = send_command_all(connection, "HELO " + name, reply) && reply.code == 250;
    reply.text.clear();
    return helo;
}

bool authenticate(NetConnection& connection, const SmtpLogin& login) {
    NetReply reply;
    std::string plain;
    plain.push_back('\0');
    plain.append(login.user).push_back('\0');
    plain.append(login.pass);
    if (!send_command_all(connection, "AUTH PLAIN " + base64_encode(plain), reply)) return false;
    if (reply.code == 235) return true;
    return send_command_all(connection, "AUTH LOGIN", reply) && reply.code == 334 &&
           send_command_all(connection, base64_encode(login.user), reply) && reply.code == 334 &&
           send_command_all(connection, base64_encode(login.pass), reply) && reply.code == 235;
}

bool code_is(const NetReply& reply, int first, int second = -1) {
    return reply.code == first || reply.code == second;
}

// The message as it goes after DATA: every line (cut at LF, CR LF or a lone CR) followed
// by CR LF, a leading "." doubled, then the ending ".".
std::string data_section(std::string_view message) {
    std::string out;
    out.reserve(message.size() + message.size() / 32 + 8);
    size_t start = 0;
    for (;;) {
        size_t end = message.find_first_of("\r\n", start);
        std::string_view line = message.substr(start, end == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : end - start);
        if (!line.empty() && line[0] == '.') out.push_back('.');
        out.append(line).append("\r\n");
        if (end == std::string_view::npos) break;
        start = end + 1;
        if (message[end] == '\r' && start < message.size() && message[start] == '\n') ++start;
        if (start == message.size()) break;
    }
    out.append(".\r\n");
    return out;
}

}  // namespace

bool smtp_open(NetConnection& connection, const SmtpLogin& login) {
    if (login.host.empty() || login.port <= 0 || !command_text_is_safe(login.user) ||
        !command_text_is_safe(login.pass))
        return false;
    NetReply reply;
    bool ready = connection.connect(login.host, login.port) &&
                 (!login.implicit_tls || connection.start_tls(login.host)) &&
                 read_reply_all(connection, reply) && reply.code == 220;
    std::string name = client_name();
    ready = ready && greet(connection, name, reply);
    if (ready && !connection.is_secure() && offers_extension(reply.text, "STARTTLS")) {
        // Once offered, TLS is required: a refusal here is what an attacker who strips
        // the upgrade would cause.
        NetReply answer;
        ready = send_command_all(connection, "STARTTLS", answer) && answer.code == 220 &&
                connection.start_tls(login.host) && greet(connection, name, reply);
    }
    if (ready && !login.user.empty()) ready = authenticate(connection, login);
    if (!ready) connection.close();
    return ready;
}

SmtpOutcome smtp_send(NetConnection& connection, std::string_view from,
                      const std::vector<std::string>& recipients, std::string_view message) {
    if (!connection.is_open() || from.empty()) return SmtpOutcome::Refused;
    NetReply reply;
    if (!send_command_all(connection, "MAIL FROM:<" + std::string(from) + ">", reply))
        return command_text_is_safe(from) ? SmtpOutcome::ConnectionLost : SmtpOutcome::Refused;
    if (!code_is(reply, 250, 251)) return SmtpOutcome::Refused;
    for (const std::string& recipient : recipients) {
        if (recipient.empty()) continue;
        if (!send_command_all(connection, "RCPT TO:<" + recipient + ">", reply) ||
            !code_is(reply, 250, 251))
            return SmtpOutcome::Refused;
    }
    if (!send_command_all(connection, "DATA", reply) || !code_is(reply, 354))
        return SmtpOutcome::Refused;
    std::string data = data_section(message);
    if (!connection.send_text(data) || !read_reply_all(connection, reply))
        return SmtpOutcome::Broken;
    return code_is(reply, 250) ? SmtpOutcome::Sent : SmtpOutcome::Refused;
}

void smtp_quit(NetConnection& connection) {
    NetReply reply;
    if (connection.is_open()) send_command_all(connection, "QUIT", reply);
    connection.close();
}
