// The mail port: an object opened from a spec block whose scheme is smtp or esmtp (or
// smtps, TLS from the first byte), through which `insert` sends messages over one SMTP
// connection kept open between messages.
#pragma once

#include "core/value.h"

// True when the spec block names the smtp, esmtp or smtps scheme (any letter case).
bool spec_names_mail_scheme(const Value& spec);
// A new mail port from such a spec block, its host, port and credentials filled from the
// spec, then from system/schemes and system/network; no connection is made.
Value mail_port_open(const Value& spec);
// True for an object whose `__smtp` field holds true.
bool is_mail_port(const Value& value);
// Sends the message block [from recipients message] through the port; answers the port.
// Raises invalid-arg "smtp message" for anything else, invalid-arg "smtp address" for an
// address holding a CR, LF or NUL, cannot-open (the host) on failure.
Value mail_port_insert(const Value& port, const Value& message);
// Ends the port's connection, if it has one.
void mail_port_close(const Value& port);
