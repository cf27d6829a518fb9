// The scheme dispatch of read, write and dir? on URLs.
//
// The URL text is taken from the value's index and its prefix compared ignoring case:
// dns://, ftp://, pop:// and imap:// (and pop3s:// and imaps://, their TLS forms) belong to
// the socket clients of net/, everything else goes to the HTTP client, which refuses
// schemes other than http and https.
#include "io/url_read_write.h"

#include <string_view>

#include "core/series.h"
#include "io/file_natives.h"
#include "load/mold.h"
#include "net/dns.h"
#include "net/ftp_client.h"
#include "net/http_client.h"
#include "net/mail_fetch.h"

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
    if (starts_with_ignoring_case(text, "pop://") || starts_with_ignoring_case(text, "pop3s://"))
        return UrlService::Pop;
    if (starts_with_ignoring_case(text, "imap://") || starts_with_ignoring_case(text, "imaps://"))
        return UrlService::Imap;
    return UrlService::Http;
}

}  // namespace

bool url_starts_with(const Value& url, std::string_view prefix) {
    return starts_with_ignoring_case(url_text(url), prefix);
}

Value url_read(const Value& url, bool binary, bool lines) {
    std::string_view text = url_text(url);
    Value body;
    switch (service_for(text)) {
    case UrlService::Dns: return dns_lookup(text.substr(6));
    case UrlService::Pop: return pop3_fetch_all(text);
    case UrlService::Imap: return imap_fetch_all(text);
    case UrlService::Ftp: body = ftp_read(text, binary); break;
    // The body arrives as the datatype asked for, so /binary costs no second copy.
    case UrlService::Http: body = http_get(text, binary ? TypeCode::Binary : TypeCode::String); break;
    }
    if (body.type == TypeCode::String && lines)
        return split_lines(body.series->bytes(), static_cast<size_t>(body.series->length));
    return body;
}

// Only an FTP server stores data or has folders; every other URL is refused without any
// network activity.
Value url_write(const Value& url, const Value& value, bool append) {
    std::string_view text = url_text(url);
    if (service_for(text) != UrlService::Ftp) return make_none();
    // A binary goes from its head, a string from its index, anything else molded.
    Value stored;
    if (value.type == TypeCode::Binary) {
        stored = ftp_write(text, value.series->bytes(), static_cast<size_t>(value.series->length),
                           append);
    } else {
        Value bytes = value.type == TypeCode::String ? value : mold_to_string(value, MoldMode::Mold);
        ByteRange range = value_bytes_from_position(bytes);
        stored = ftp_write(text, range.data, static_cast<size_t>(range.length), append);
    }
    return stored.type == TypeCode::None ? stored : url;
}

bool url_is_folder(const Value& url) {
    std::string_view text = url_text(url);
    return service_for(text) == UrlService::Ftp && ftp_is_dir(text);
}
