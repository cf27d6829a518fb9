// The SMTP client behind the mail port: opening a session (greeting, EHLO or HELO, TLS,
// authentication), sending messages over it, and ending it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/connection.h"

// Where and as whom to connect. An empty user means no authentication.
struct SmtpLogin {
    std::string host;
    int port = 25;
    std::string user;
    std::string pass;
    bool implicit_tls = false;  // smtps: TLS from the first byte
};

// How a send ended.
enum class SmtpOutcome {
    Sent,
    // The server was gone before it answered MAIL FROM: a connection that idled out, which
    // the caller may reopen and try once more.
    ConnectionLost,
    // Refused by the server: the session is still usable, and ends with QUIT.
    Refused,
    // Failed while the message itself was on its way: the session cannot say QUIT any more
    // (it would be read as message text) and is closed as it is.
    Broken,
};

// Connects and prepares `connection` for sending: the 220 greeting, EHLO (HELO when
// refused), STARTTLS when the server offers it (or TLS from the start), then AUTH PLAIN or
// AUTH LOGIN when a user is given. False on any failure, the connection closed.
bool smtp_open(NetConnection& connection, const SmtpLogin& login);
// Sends one message: MAIL FROM, RCPT TO for each non-empty recipient, DATA, the text with
// CR LF line ends and dot-stuffing, and the final ".".
SmtpOutcome smtp_send(NetConnection& connection, std::string_view from,
                      const std::vector<std::string>& recipients, std::string_view message);
// Sends QUIT, reads the answer and closes.
void smtp_quit(NetConnection& connection);
