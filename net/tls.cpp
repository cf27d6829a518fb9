// TLS sessions for the socket clients on OpenSSL.
//
// The client context is made once: TLS 1.2 or later, peer verification on, the default
// trust store (which OpenSSL reads from SSL_CERT_FILE and SSL_CERT_DIR when they are set).
// Each session checks the host name, or the IP address for a numeric host, so that any
// trusted certificate is not enough: it must be the server's.
//
// libssl (and libcrypto behind it) is loaded when the first session starts (dlopen):
// linked in, its relocations would be paid at every start-up, by scripts that never talk
// to a server.
#include "net/tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <signal.h>

#include <string>

#include "io/system_library.h"
#include "net/poll_wait.h"

namespace {

// The OpenSSL functions the sessions call, resolved when the library is first loaded. The
// settings OpenSSL's headers spell as macros go through the two control functions.
struct OpenSslFunctions {
    decltype(&TLS_client_method) client_method;
    decltype(&SSL_CTX_new) context_new;
    decltype(&SSL_CTX_ctrl) context_control;
    decltype(&SSL_CTX_set_verify) context_set_verify;
    decltype(&SSL_CTX_set_default_verify_paths) context_set_default_verify_paths;
    decltype(&SSL_new) session_new;
    decltype(&SSL_ctrl) session_control;
    decltype(&SSL_free) session_free;
    decltype(&SSL_get0_param) get_parameters;
    decltype(&X509_VERIFY_PARAM_set1_ip_asc) parameters_set_ip;
    decltype(&SSL_set1_host) set_host;
    decltype(&SSL_set_fd) set_fd;
    decltype(&SSL_connect) connect;
    decltype(&SSL_get_verify_result) get_verify_result;
    decltype(&SSL_get_error) get_error;
    decltype(&SSL_write_ex) write;
    decltype(&SSL_read_ex) read;
    decltype(&SSL_shutdown) shutdown;
    decltype(&ERR_clear_error) clear_error;
};
OpenSslFunctions ssl;


// Loads libssl; its own dependency libcrypto answers the X509_ and ERR_ names.
bool load_openssl() {
    void* library = system_library_open("libssl.so.3");
    if (!library) return false;
    return system_library_function(library, "TLS_client_method", ssl.client_method) &&
           system_library_function(library, "SSL_CTX_new", ssl.context_new) &&
           system_library_function(library, "SSL_CTX_ctrl", ssl.context_control) &&
           system_library_function(library, "SSL_CTX_set_verify", ssl.context_set_verify) &&
           system_library_function(library, "SSL_CTX_set_default_verify_paths",
                   ssl.context_set_default_verify_paths) &&
           system_library_function(library, "SSL_new", ssl.session_new) &&
           system_library_function(library, "SSL_ctrl", ssl.session_control) &&
           system_library_function(library, "SSL_free", ssl.session_free) &&
           system_library_function(library, "SSL_get0_param", ssl.get_parameters) &&
           system_library_function(library, "X509_VERIFY_PARAM_set1_ip_asc", ssl.parameters_set_ip) &&
           system_library_function(library, "SSL_set1_host", ssl.set_host) &&
           system_library_function(library, "SSL_set_fd", ssl.set_fd) &&
           system_library_function(library, "SSL_connect", ssl.connect) &&
           system_library_function(library, "SSL_get_verify_result", ssl.get_verify_result) &&
           system_library_function(library, "SSL_get_error", ssl.get_error) &&
           system_library_function(library, "SSL_write_ex", ssl.write) &&
           system_library_function(library, "SSL_read_ex", ssl.read) &&
           system_library_function(library, "SSL_shutdown", ssl.shutdown) &&
           system_library_function(library, "ERR_clear_error", ssl.clear_error);
}

// The client context all sessions share; null when OpenSSL cannot be loaded or started.
SSL_CTX* client_context() {
    static SSL_CTX* context = []() -> SSL_CTX* {
        if (!load_openssl()) return nullptr;
        SSL_CTX* made = ssl.context_new(ssl.client_method());
        if (!made) return made;
        ssl.context_control(made, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
        ssl.context_set_verify(made, SSL_VERIFY_PEER, nullptr);
        ssl.context_set_default_verify_paths(made);
        // Writes may be retried with a moved buffer after a partial send.
        ssl.context_control(made, SSL_CTRL_MODE,
                            SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE,
                            nullptr);
        return made;
    }();
    return context;
}

// OpenSSL writes with write(2), which raises SIGPIPE when the peer has gone and would end
// the process. While a session writes, the signal is held back, and one it caused is taken
// off the pending set before the mask is restored; the write itself then reports failure.
class SigpipeHold {
public:
    SigpipeHold() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        already_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    }
    ~SigpipeHold() {
        sigset_t pending;
        sigpending(&pending);
        if (!already_pending_ && sigismember(&pending, SIGPIPE) == 1) {
            timespec no_wait{0, 0};
            sigtimedwait(&pipe_, nullptr, &no_wait);
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;

private:
    sigset_t pipe_;
    sigset_t saved_;
    bool already_pending_;
};

bool is_ip_address(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Waits for what the last call asked for; false for any other outcome or at the deadline.
bool wait_for_retry(ssl_st* session, int socket, int outcome, int64_t deadline_ms) {
    int reason = ssl.get_error(session, outcome);
    if (reason == SSL_ERROR_WANT_READ) return net_wait_ready(socket, POLLIN, deadline_ms);
    if (reason == SSL_ERROR_WANT_WRITE) return net_wait_ready(socket, POLLOUT, deadline_ms);
    return false;
}

}  // namespace

ssl_st* tls_handshake(int socket, std::string_view host, int timeout_ms) {
    SSL_CTX* context = client_context();
    if (!context || host.empty()) return nullptr;
    SSL* session = ssl.session_new(context);
    if (!session) return nullptr;
    std::string name(host);
    bool named = is_ip_address(name)
                     ? ssl.parameters_set_ip(ssl.get_parameters(session), name.c_str()) == 1
                     : ssl.set_host(session, name.c_str()) == 1 &&
                           ssl.session_control(session, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                                               const_cast<char*>(name.c_str())) == 1;
    if (!named || ssl.set_fd(session, socket) != 1) {
        ssl.session_free(session);
        return nullptr;
    }
    int64_t deadline = net_monotonic_ms() + timeout_ms;
    SigpipeHold hold;
    for (;;) {
        int outcome = ssl.connect(session);
        if (outcome == 1 && ssl.get_verify_result(session) == X509_V_OK) return session;
        if (outcome == 1 || !wait_for_retry(session, socket, outcome, deadline)) {
            ssl.clear_error();
            ssl.session_free(session);
            return nullptr;
        }
    }
}

long tls_send(ssl_st* session, int socket, const char* bytes, size_t length,
              int64_t deadline_ms) {
    SigpipeHold hold;
    for (;;) {
        size_t written = 0;
        int outcome = ssl.write(session, bytes, length, &written);
        if (outcome == 1) return static_cast<long>(written);
        if (!wait_for_retry(session, socket, outcome, deadline_ms)) {
            ssl.clear_error();
            return -1;
        }
    }
}

long tls_receive(ssl_st* session, int socket, char* out, size_t capacity, int64_t deadline_ms) {
    SigpipeHold hold;  // a read may answer a renegotiation or key update with a write
    for (;;) {
        size_t got = 0;
        int outcome = ssl.read(session, out, capacity, &got);
        if (outcome == 1) return static_cast<long>(got);
        if (ssl.get_error(session, outcome) == SSL_ERROR_ZERO_RETURN) return 0;
        if (!wait_for_retry(session, socket, outcome, deadline_ms)) {
            ssl.clear_error();
            return -1;
        }
    }
}

void tls_close(ssl_st* session) {
    SigpipeHold hold;
    ssl.shutdown(session);
    ssl.clear_error();
    ssl.session_free(session);
}
