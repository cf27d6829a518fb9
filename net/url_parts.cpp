// parse_url: scheme, credentials, host, port and path of a URL, each into its field.
#include "net/url_parts.h"

#include <cstring>
#include <limits>

namespace {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Copies `text` into a field of `capacity` bytes; false when it does not fit.
bool copy_field(std::string_view text, char* field, size_t capacity) {
    if (text.size() >= capacity) return false;
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

// Writes `text` percent-decoded ("%" and two hexadecimal digits become that byte; any other
// "%" stays) into a field of `capacity` bytes. False when the result does not fit or holds
// a CR, LF or NUL.
bool decode_field(std::string_view text, char* field, size_t capacity) {
    size_t length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char byte = text[i];
        if (byte == '%' && i + 2 < text.size()) {
            int high = hex_digit_value(text[i + 1]);
            int low = hex_digit_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                byte = static_cast<char>(high * 16 + low);
                i += 2;
            }
        }
        if (byte == '\r' || byte == '\n' || byte == '\0') return false;
        if (length + 1 >= capacity) return false;
        field[length++] = byte;
    }
    field[length] = '\0';
    return true;
}

// The value of the leading decimal digits of `text`, 0 when there are none; values past
// the largest port number stay out of range rather than wrapping into it.
int32_t leading_port_number(std::string_view text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

}  // namespace

bool parse_url(std::string_view url, UrlParts& parts) {
    std::memset(&parts, 0, sizeof parts);
    size_t separator = url.find("://");
    if (separator == std::string_view::npos || separator == 0 ||
        separator >= URL_SCHEME_CAPACITY)
        return false;
    for (size_t i = 0; i < separator; ++i) {
        char c = url[i];
        parts.scheme[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }

    std::string_view rest = url.substr(separator + 3);
    std::string_view authority = rest.substr(0, rest.find('/'));
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view user_info = authority.substr(0, at);
        size_t colon = user_info.find(':');
        if (!decode_field(user_info.substr(0, colon), parts.user, URL_USER_CAPACITY))
            return false;
        if (colon != std::string_view::npos &&
            !decode_field(user_info.substr(colon + 1), parts.pass, URL_PASS_CAPACITY))
            return false;
        parts.has_credentials = true;
        rest = rest.substr(at + 1);
        authority = authority.substr(at + 1);
    }

    std::string_view host;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        rest = rest.substr(close + 1);
    } else {
        host = rest.substr(0, rest.find_first_of(":/"));
        rest = rest.substr(host.size());
    }
    if (!copy_field(host, parts.host, URL_HOST_CAPACITY)) return false;

    if (!rest.empty() && rest[0] == ':') {
        parts.port = leading_port_number(rest.substr(1));
        size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (!rest.empty() && rest[0] == '/' &&
        !decode_field(rest, parts.path, URL_PATH_CAPACITY))
        return false;
    return parts.host[0] != '\0';
}
