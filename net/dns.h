// read of a dns:// URL: a host name resolved to its first address, as text.
#pragma once

#include <string_view>

#include "core/value.h"

// The first address of `host` as a string! (IPv4 preferred, else IPv6), a numeric host
// unchanged, the local host name for an empty host; none when the name does not resolve
// or is not a valid host name (checked before any query is made).
Value dns_lookup(std::string_view host);
