// TLS for the socket clients, on OpenSSL: one client context for the process, verifying
// certificates against the system trust store (and SSL_CERT_FILE or SSL_CERT_DIR when
// set), and the non-blocking handshake, send, receive and close of one session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct ssl_st;

// Runs the handshake on the connected non-blocking socket, checking that the certificate
// chains to a trusted authority and names `host` (a host name, or an IP address written
// as one). The session, or null on any failure or when `timeout_ms` passes.
ssl_st* tls_handshake(int socket, std::string_view host, int timeout_ms);
// Sends up to `length` bytes: the count sent, or -1 on failure or at the deadline
// (milliseconds of the monotonic clock).
long tls_send(ssl_st* session, int socket, const char* bytes, size_t length,
              int64_t deadline_ms);
// Receives up to `capacity` bytes: the count, 0 when the peer has closed, -1 on failure.
long tls_receive(ssl_st* session, int socket, char* out, size_t capacity, int64_t deadline_ms);
// Sends the close notice (without waiting for the peer's) and frees the session.
void tls_close(ssl_st* session);
