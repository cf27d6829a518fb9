// The scheme dispatch of read, write and dir? on URLs.
//
// The URL text is taken from the value's index and its prefix compared ignoring case:
// dns://, ftp://, pop:// and imap:// belong to the socket clients, everything else goes to
// the HTTP client, which refuses schemes other than http and https. Those socket clients
// are not part of this build yet, so their schemes answer none (false for dir?) for now.
#include "io/url_read_write.h"

#include <string_view>

#include "core/series.h"
#include "io/file_natives.h"
#include "net/http_client.h"

namespace {

enum class UrlService { Dns, Ftp, Pop, Imap, Http };


std::string_view url_text(const Value& url) {
    ByteRange bytes = value_bytes_from_position(url);
    return {reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.length)};
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

UrlService service_for(std::string_view text) {
    if (starts_with_ignoring_case(text, "dns://")) return UrlService::Dns;
    if (starts_with_ignoring_case(text, "ftp://")) return UrlService::Ftp;
    if (starts_with_ignoring_case(text, "pop://")) return UrlService::Pop;
    if (starts_with_ignoring_case(text, "imap://")) return UrlService::Imap;
    return UrlService::Http;
}

}  // namespace

Value url_read(const Value& url, bool binary, bool lines) {
    std::string_view text = url_text(url);
    if (service_for(text) != UrlService::Http) return make_none();
    // The body arrives as the datatype asked for, so /binary costs no second copy.
    Value body = http_get(text, binary ? TypeCode::Binary : TypeCode::String);
    if (body.type == TypeCode::String && lines)
        return split_lines(body.series->bytes(), static_cast<size_t>(body.series->length));
    return body;
}

// Only an FTP server stores data or has folders; every other URL is refused without any
// network activity, and FTP comes with the socket clients.
Value url_write(const Value&, const Value&, bool) { return make_none(); }

bool url_is_folder(const Value&) { return false; }
