// One TCP connection of the socket clients (FTP, SMTP, POP3, IMAP): connecting, sending,
// buffered line and byte reads, and the switch to TLS.
//
// Every wait is bounded: a connect gives up after 12 seconds, and a send or a receive that
// makes no progress for 12 seconds fails. Sockets are non-blocking, close-on-exec, and
// sends never raise SIGPIPE. Nothing here raises a script error: each call reports failure
// by its result, and the protocol clients turn that into none or an error of their own.
// A connection that has ended (the peer closed, a call failed or timed out) closes
// itself, so is_open tells a client whether talking on is worth trying.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Seconds (in milliseconds) a connect, a send or a receive may wait without progress.
constexpr int NET_TIMEOUT_MS = 12000;
// Longest line read_line accepts; a longer one fails the read rather than growing without
// bound.
constexpr size_t NET_LINE_CAP = 1 << 20;

class ReceivedBytes;
struct ssl_st;

class NetConnection {
public:
    NetConnection() = default;
    ~NetConnection() { close(); }
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    // Resolves `host` (any address family) and connects to the first address that answers
    // within the time limit. False for an empty host or a port outside 1..65535.
    bool connect(std::string_view host, int port);
    // Connects to `port` on the address `control` is connected to (FTP data connections
    // go nowhere else).
    bool connect_to_peer(const NetConnection& control, int port);
    // Switches to TLS, verifying the server's certificate against the trust store
    // (SSL_CERT_FILE honoured) and `host` as its name or address. Fails when bytes the
    // server sent in the clear are still unread: they would pass for protected ones.
    bool start_tls(std::string_view host);

    bool is_open() const { return socket_ >= 0; }
    int descriptor() const { return socket_; }
    bool is_secure() const { return tls_ != nullptr; }

    // Sends every byte; false when the peer is gone or the send stalls.
    bool send_all(const void* bytes, size_t length);
    bool send_text(std::string_view text) { return send_all(text.data(), text.size()); }

    // Reads one line into `line`, without its LF and without a CR just before the LF (a CR
    // elsewhere is data). A connection that ends mid-line gives the bytes so far. False
    // when nothing was read before the end, on an error or time-out, and for a line longer
    // than NET_LINE_CAP.
    bool read_line(std::string& line);
    // Appends exactly `count` bytes to `out`; false when the connection ends first.
    bool read_exact(std::string& out, size_t count);
    // Reads and drops `count` bytes; false when the connection ends first.
    bool skip_exact(size_t count);
    // Appends everything until the peer closes; false on an error, a time-out or when
    // memory runs out (a cut transfer is never taken for a whole one).
    bool read_until_close(ReceivedBytes& out);

    // Closes the socket (after a TLS close notice when secure). Safe to repeat.
    void close();

private:
    // Refills the empty read buffer; false at the end of the stream or on failure.
    bool fill();
    // Receives into `out` up to `capacity` bytes: the count, 0 at the end, -1 on failure.
    long receive_some(char* out, size_t capacity);
    bool connect_address(const sockaddr* address, socklen_t length, int64_t deadline_ms);

    int socket_ = -1;
    ssl_st* tls_ = nullptr;
    static constexpr size_t BUFFER_SIZE = 16384;
    char buffer_[BUFFER_SIZE];
    size_t start_ = 0;
    size_t end_ = 0;
};
