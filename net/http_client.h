// The HTTP and HTTPS client behind `read` and `load` of a URL: one GET, the body as it came.
//
// Failures of every kind (a URL it cannot use, a scheme other than http or https, no
// connection, a certificate that is not trusted, a time-out, a transfer cut short) and an
// empty body give none; nothing is printed and no error is raised.
#pragma once

#include <string_view>

#include "core/value.h"

// Fetches `url` and answers its body as a new value of `kind` (string! or binary!), or none.
Value http_get(std::string_view url, TypeCode kind);
