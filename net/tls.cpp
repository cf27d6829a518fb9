// TLS sessions for the socket clients on OpenSSL.
//
// The client context is made once: TLS 1.2 or later, peer verification on, the default
// trust store (which OpenSSL reads from SSL_CERT_FILE and SSL_CERT_DIR when they are set).
// Each session checks the host name, or the IP address for a numeric host, so that any
// trusted certificate is not enough: it must be the server's.
#include "net/tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <signal.h>

#include <string>

#include "net/poll_wait.h"

namespace {

SSL_CTX* client_context() {
    static SSL_CTX* context = [] {
        SSL_CTX* made = SSL_CTX_new(TLS_client_method());
        if (!made) return made;
        SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION);
        SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(made);
        // Writes may be retried with a moved buffer after a partial send.
        SSL_CTX_set_mode(made, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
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
    int reason = SSL_get_error(session, outcome);
    if (reason == SSL_ERROR_WANT_READ) return net_wait_ready(socket, POLLIN, deadline_ms);
    if (reason == SSL_ERROR_WANT_WRITE) return net_wait_ready(socket, POLLOUT, deadline_ms);
    return false;
}

}  // namespace

ssl_st* tls_handshake(int socket, std::string_view host, int timeout_ms) {
    SSL_CTX* context = client_context();
    if (!context || host.empty()) return nullptr;
    SSL* session = SSL_new(context);
    if (!session) return nullptr;
    std::string name(host);
    bool named = is_ip_address(name)
                     ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), name.c_str()) == 1
                     : SSL_set1_host(session, name.c_str()) == 1 &&
                           SSL_set_tlsext_host_name(session, name.c_str()) == 1;
    if (!named || SSL_set_fd(session, socket) != 1) {
        SSL_free(session);
        return nullptr;
    }
    int64_t deadline = net_monotonic_ms() + timeout_ms;
    SigpipeHold hold;
    for (;;) {
        int outcome = SSL_connect(session);
        if (outcome == 1 && SSL_get_verify_result(session) == X509_V_OK) return session;
        if (outcome == 1 || !wait_for_retry(session, socket, outcome, deadline)) {
            ERR_clear_error();
            SSL_free(session);
            return nullptr;
        }
    }
}

long tls_send(ssl_st* session, int socket, const char* bytes, size_t length,
              int64_t deadline_ms) {
    SigpipeHold hold;
    for (;;) {
        size_t written = 0;
        int outcome = SSL_write_ex(session, bytes, length, &written);
        if (outcome == 1) return static_cast<long>(written);
        if (!wait_for_retry(session, socket, outcome, deadline_ms)) {
            ERR_clear_error();
            return -1;
        }
    }
}

long tls_receive(ssl_st* session, int socket, char* out, size_t capacity, int64_t deadline_ms) {
    SigpipeHold hold;  // a read may answer a renegotiation or key update with a write
    for (;;) {
        size_t got = 0;
        int outcome = SSL_read_ex(session, out, capacity, &got);
        if (outcome == 1) return static_cast<long>(got);
        if (SSL_get_error(session, outcome) == SSL_ERROR_ZERO_RETURN) return 0;
        if (!wait_for_retry(session, socket, outcome, deadline_ms)) {
            ERR_clear_error();
            return -1;
        }
    }
}

void tls_close(ssl_st* session) {
    SigpipeHold hold;
    SSL_shutdown(session);
    ERR_clear_error();
    SSL_free(session);
}
