// http_get on libcurl.
//
// One easy handle lives for the process, so that sequential requests reuse connections
// and lookups; libcurl is initialised on the first request, not at start-up. The request
// carries only the user agent (libcurl's Accept header is removed), speaks HTTP/1.1 and
// only the http and https protocols. Redirects are followed here rather than by libcurl:
// each hop is checked and stripped of credentials like the first URL (libcurl would send a
// URL's user:password as a Basic authorisation header, which this client never does).
// A stall is noticed by an idle check in the progress callback: libcurl's own low-speed
// limit measures an average and notices a stalled body late.
//
// libcurl itself is loaded on the first request too (dlopen): linked in, it and the thirty
// libraries it pulls along (TLS, LDAP, SSH, Kerberos...) made the dynamic linker's work
// four times the rest of start-up, for every script, fetching or not.
#include "net/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/system_library.h"
#include "net/received_bytes.h"

namespace {

constexpr const char* USER_AGENT = "DAXEL2-clone/1.0";
constexpr long CONNECT_TIMEOUT_MS = 15000;
// Longest time without a received byte once the request has been sent.
constexpr auto IDLE_LIMIT = std::chrono::seconds(15);
// Redirects followed before the fetch is given up.
constexpr int MAX_REDIRECTS = 10;
// libcurl's receive buffer: large bodies arrive in fewer, larger pieces.
constexpr long RECEIVE_BUFFER_BYTES = 256 * 1024;

using Clock = std::chrono::steady_clock;

// The body as it arrives, taken over by the value that is made of it.
struct Transfer {
    CURL* handle = nullptr;
    ReceivedBytes body;
    bool reserved = false;  // the announced length has been looked at
    bool sent = false;      // the request has gone out: the idle clock runs from here
    Clock::time_point last_activity = Clock::now();

    void clear() { body.clear(); reserved = false; sent = false; last_activity = Clock::now(); }
};

// The libcurl functions the client calls, resolved when the library is first loaded.
struct CurlFunctions {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_url) url;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_cleanup) url_cleanup;
    decltype(&curl_free) free;
};
CurlFunctions curl;


bool load_curl() {
    void* library = system_library_open("libcurl.so.4");
    if (!library) return false;
    return system_library_function(library, "curl_global_init", curl.global_init) &&
           system_library_function(library, "curl_easy_init", curl.easy_init) &&
           system_library_function(library, "curl_easy_reset", curl.easy_reset) &&
           system_library_function(library, "curl_easy_setopt", curl.easy_setopt) &&
           system_library_function(library, "curl_easy_getinfo", curl.easy_getinfo) &&
           system_library_function(library, "curl_easy_perform", curl.easy_perform) &&
           system_library_function(library, "curl_slist_append", curl.slist_append) &&
           system_library_function(library, "curl_slist_free_all", curl.slist_free_all) &&
           system_library_function(library, "curl_url", curl.url) &&
           system_library_function(library, "curl_url_set", curl.url_set) &&
           system_library_function(library, "curl_url_get", curl.url_get) &&
           system_library_function(library, "curl_url_cleanup", curl.url_cleanup) &&
           system_library_function(library, "curl_free", curl.free);
}

// The handle all requests share, with the options that never change; null when libcurl
// cannot be loaded or started.
CURL* shared_handle() {
    static CURL* handle = [] {
        if (!load_curl() || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return static_cast<CURL*>(nullptr);
        return curl.easy_init();
    }();
    return handle;
}

// Bytes below 0x21 or above 0x7E percent-escaped, so that such a URL is requested (as the
// UTF-8 bytes it holds) instead of being refused.
std::string escape_url_bytes(std::string_view url) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(url.size());
    for (unsigned char byte : url) {
        if (byte < 0x21 || byte > 0x7E) {
            escaped.push_back('%');
            escaped.push_back(HEX[byte >> 4]);
            escaped.push_back(HEX[byte & 15]);
        } else {
            escaped.push_back(static_cast<char>(byte));
        }
    }
    return escaped;
}

// The URL to request: escaped and without user name or password; empty when libcurl
// cannot parse it.
std::string request_url(std::string_view url) {
    std::string result;
    CURLU* parts = curl.url();
    if (!parts) return result;
    std::string escaped = escape_url_bytes(url);
    if (curl.url_set(parts, CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME) ==
        CURLUE_OK) {
        curl.url_set(parts, CURLUPART_USER, nullptr, 0);
        curl.url_set(parts, CURLUPART_PASSWORD, nullptr, 0);
        curl.url_set(parts, CURLUPART_OPTIONS, nullptr, 0);
        char* joined = nullptr;
        if (curl.url_get(parts, CURLUPART_URL, &joined, 0) == CURLUE_OK) result = joined;
        curl.free(joined);
    }
    curl.url_cleanup(parts);
    return result;
}

size_t receive_body(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    size_t received = size * count;
    transfer->last_activity = Clock::now();
    if (!transfer->reserved) {
        transfer->reserved = true;
        curl_off_t announced = -1;
        curl.easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        // A length past the limit fails now rather than after the bytes have come.
        if (announced > 0 && !transfer->body.reserve(static_cast<size_t>(announced))) return 0;
    }
    return transfer->body.append(data, received) ? received : 0;
}

size_t receive_header(char*, size_t size, size_t count, void* context) {
    static_cast<Transfer*>(context)->last_activity = Clock::now();
    return size * count;
}

// Aborts the transfer once nothing has arrived for IDLE_LIMIT after the request was sent.
int check_idle(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(context);
    Clock::time_point now = Clock::now();
    if (!transfer->sent) {
        curl_off_t pretransfer = 0;
        curl.easy_getinfo(transfer->handle, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        if (pretransfer <= 0) return 0;  // still connecting: the connect time-out applies
        transfer->sent = true;
        transfer->last_activity = now;
    }
    return now - transfer->last_activity > IDLE_LIMIT ? 1 : 0;
}

// Sets the options of every request on the shared handle.
void prepare_handle(CURL* handle, Transfer& transfer, curl_slist* headers) {
    curl.easy_reset(handle);
    curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl.easy_setopt(handle, CURLOPT_USERAGENT, USER_AGENT);
    curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, CONNECT_TIMEOUT_MS);
    curl.easy_setopt(handle, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_BYTES);
    curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive_body);
    curl.easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl.easy_setopt(handle, CURLOPT_HEADERFUNCTION, receive_header);
    curl.easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_idle);
    curl.easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Debian's libcurl does not read SSL_CERT_FILE itself; it is how a private CA is
    // trusted. Without it the reset above has put back the system's trust store.
    const char* ca_file = std::getenv("SSL_CERT_FILE");
    if (ca_file && *ca_file) curl.easy_setopt(handle, CURLOPT_CAINFO, ca_file);
}

// True when the response is a redirect to follow; `target` receives where it leads.
bool redirect_target(CURL* handle, std::string& target) {
    long status = 0;
    curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return false;
    char* location = nullptr;
    if (curl.easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
        return false;
    target = location;
    return true;
}

}  // namespace

Value http_get(std::string_view url, TypeCode kind) {
    CURL* handle = shared_handle();
    if (!handle) return make_none();
    curl_slist* headers = curl.slist_append(nullptr, "Accept:");
    Transfer transfer;
    transfer.handle = handle;
    prepare_handle(handle, transfer, headers);

    bool fetched = false;
    std::string next(url);
    for (int hop = 0; hop <= MAX_REDIRECTS; ++hop) {
        std::string target = request_url(next);
        if (target.empty()) break;
        curl.easy_setopt(handle, CURLOPT_URL, target.c_str());
        transfer.clear();
        if (curl.easy_perform(handle) != CURLE_OK) break;
        if (!redirect_target(handle, next)) {
            fetched = true;
            break;
        }
    }
    // The handle keeps its connections for the next request; every option is set anew then,
    // so only the header list needs to be let go of here.
    curl.easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl.slist_free_all(headers);
    if (!fetched || transfer.body.length() == 0) return make_none();
    return transfer.body.take_value(kind);
}
