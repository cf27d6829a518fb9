// read of pop://, pop3s://, imap:// and imaps:// URLs: every message of a mailbox, each as
// one string! with its lines joined by LF, in the server's order. Nothing is deleted.
//
// Both need the URL's user name. A server that offers TLS (POP3 STLS, IMAP STARTTLS) is
// switched to it before the credentials go out; pop3s and imaps speak TLS from the start.
#pragma once

#include <string_view>

#include "core/value.h"

// The messages of the POP3 mailbox as a block! of string!; none when the URL has no
// user, or the connection, TLS or login fails.
Value pop3_fetch_all(std::string_view url);
// The messages of the IMAP mailbox the URL's path names (INBOX when it names none) as a
// block! of string!; none when the URL has no user, or the connection, TLS, login or
// mailbox selection fails.
Value imap_fetch_all(std::string_view url);
