// The text-line conversations the FTP, SMTP, POP3 and IMAP clients share: numbered replies,
// commands, the POP3 "+OK" answer, IMAP tagged replies and quoted strings, and Base64 for
// authentication.
//
// A command is refused before anything is sent when its text holds a CR, LF or NUL: a user
// name, password, path or address carrying one would otherwise end the command early and
// smuggle a second one to the server.
#pragma once

#include <string>
#include <string_view>

#include "net/connection.h"

// Most continuation lines one reply may have; a server that sends more is not answering.
constexpr int NET_REPLY_LINE_CAP = 1000;
// Most untagged lines imap_wait_tag skips before giving up on the tagged one.
constexpr int IMAP_UNTAGGED_LINE_CAP = 1000000;

// A numbered reply: the code of its first line (the value of its leading digits, 0 when
// there are none) and its text.
struct NetReply {
    int code = 0;
    std::string text;
};

// True when `text` can go into a command: no CR, LF or NUL.
bool command_text_is_safe(std::string_view text);

// Reads a reply whose continuation lines have "-" after the code and whose last line has
// the same code and a space (FTP); `reply.text` keeps the first line. False when the
// connection ends before the reply does.
bool read_reply(NetConnection& connection, NetReply& reply);
// Reads a reply that ends at the first line without "-" after its code (SMTP);
// `reply.text` keeps every line, each followed by LF.
bool read_reply_all(NetConnection& connection, NetReply& reply);
// Sends the command and CR LF, then reads the reply with read_reply (read_reply_all).
bool send_command(NetConnection& connection, std::string_view command, NetReply& reply);
bool send_command_all(NetConnection& connection, std::string_view command, NetReply& reply);

// Sends a POP3 command and reads its one-line answer into `line`; true when it begins
// "+OK".
bool pop_command(NetConnection& connection, std::string_view command, std::string& line);
// Reads IMAP lines, skipping untagged ones, until one begins with `tag` (any case) and a
// space or its end; the line is left in `line`. True when the word after the tag is OK.
bool imap_wait_tag(NetConnection& connection, std::string_view tag, std::string& line);
// The text as an IMAP quoted string: in double quotes, with a backslash before every
// double quote and backslash.
std::string imap_quote(std::string_view text);
// Standard Base64 of the bytes, "=" padded, without line breaks.
std::string base64_encode(std::string_view bytes);
