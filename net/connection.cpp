// NetConnection: non-blocking sockets with poll for every wait, a read buffer per
// connection, and OpenSSL on top once start_tls succeeds.
#include "net/connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/poll_wait.h"
#include "net/received_bytes.h"
#include "net/tls.h"


// Connects one socket to one address within the deadline; the socket becomes socket_ only on
// success and is closed on every failure, so no descriptor is left behind.
bool NetConnection::connect_address(const sockaddr* address, socklen_t length,
                                    int64_t deadline_ms) {
    int s = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    int outcome = ::connect(s, address, length);
    // A non-blocking connect usually reports EINPROGRESS; the wait ends when the socket becomes
    // writable, and SO_ERROR then tells whether the connect worked.
    if (outcome != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        int error = 0;
        socklen_t error_length = sizeof error;
        if (net_wait_ready(s, POLLOUT, deadline_ms) &&
            getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &error_length) == 0 && error == 0)
            outcome = 0;
    }
    if (outcome != 0) {
        ::close(s);
        return false;
    }
    socket_ = s;
    return true;
}

bool NetConnection::connect(std::string_view host, int port) {
    // Any earlier connection is closed first, so a failed call leaves the object closed.
    close();
    if (host.empty() || host.size() > 255 || port < 1 || port > 65535) return false;
    // An embedded NUL would make c_str end the name early and resolve a different name than the
    // one given.
    if (host.find('\0') != std::string_view::npos) return false;
    std::string name(host);
    std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0) return false;
    // One limit for the whole attempt, however many addresses the name has.
    int64_t deadline = net_monotonic_ms() + NET_TIMEOUT_MS;
    bool connected = false;
    // Addresses are tried in the resolver's order until one connects, and each attempt gets what
    // is left of the shared deadline.
    for (addrinfo* entry = found; entry && !connected; entry = entry->ai_next)
        connected = connect_address(entry->ai_addr, entry->ai_addrlen, deadline);
    freeaddrinfo(found);
    return connected;
}

// Opens a second connection to the host at the other end of control, on the given port; only IPv4
// and IPv6 peers are accepted.
bool NetConnection::connect_to_peer(const NetConnection& control, int port) {
    close();
    if (!control.is_open() || port < 1 || port > 65535) return false;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(control.socket_, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    if (peer.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&peer)->sin_port = htons(static_cast<uint16_t>(port));
    else if (peer.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port = htons(static_cast<uint16_t>(port));
    else
        return false;
    return connect_address(reinterpret_cast<sockaddr*>(&peer), length,
                           net_monotonic_ms() + NET_TIMEOUT_MS);
}

bool NetConnection::start_tls(std::string_view host) {
    // Refused when the connection is already under TLS or when bytes are buffered, since those
    // were read as plain text before the handshake and would sit ahead of decrypted data.
    if (!is_open() || tls_ || start_ != end_) return false;
    tls_ = tls_handshake(socket_, host, NET_TIMEOUT_MS);
    // A failed handshake leaves tls_ null and the plain socket open.
    return tls_ != nullptr;
}

// Can be called on a closed connection; it also drops buffered bytes, so a later connect starts
// with an empty buffer.
void NetConnection::close() {
    if (tls_) {
        tls_close(tls_);
        tls_ = nullptr;
    }
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    start_ = end_ = 0;
}

bool NetConnection::send_all(const void* bytes, size_t length) {
    if (!is_open()) return false;
    const char* next = static_cast<const char*>(bytes);
    while (length > 0) {
        // The deadline is renewed for each send, so the timeout limits each stall rather than the
        // whole transfer.
        int64_t deadline = net_monotonic_ms() + NET_TIMEOUT_MS;
        long sent;
        if (tls_) {
            sent = tls_send(tls_, socket_, next, length, deadline);
        } else {
            // MSG_NOSIGNAL makes a closed peer show up as an error from send rather than as a
            // SIGPIPE signal.
            sent = ::send(socket_, next, length, MSG_NOSIGNAL);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (!net_wait_ready(socket_, POLLOUT, deadline)) {
                    close();
                    return false;
                }
                // Once the socket becomes writable, the same bytes are tried again.
                continue;
            }
        }
        // Any failure closes the connection before returning false.
        if (sent <= 0) {
            close();
            return false;
        }
        next += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// Returns the count read, 0 when the peer has closed, or -1 on error or timeout; it never closes
// the connection itself.
long NetConnection::receive_some(char* out, size_t capacity) {
    if (!is_open()) return -1;
    int64_t deadline = net_monotonic_ms() + NET_TIMEOUT_MS;
    if (tls_) return tls_receive(tls_, socket_, out, capacity, deadline);
    for (;;) {
        long got = ::recv(socket_, out, capacity, 0);
        if (got >= 0) return got;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        if (!net_wait_ready(socket_, POLLIN, deadline)) return -1;
    }
}

// Called only when the buffer is empty, so it refills from offset 0; a connection that has ended
// or failed is closed.
bool NetConnection::fill() {
    long got = receive_some(buffer_, BUFFER_SIZE);
    if (got <= 0) {
        close();
        return false;
    }
    start_ = 0;
    end_ = static_cast<size_t>(got);
    return true;
}

bool NetConnection::read_line(std::string& line) {
    line.clear();
    bool read_any = false;
    for (;;) {
        if (start_ == end_) {
            // When the peer stops mid-line, the partial line is still returned as a line; a
            // connection that ends before any byte was read gives false.
            if (!fill()) return read_any && line.size() <= NET_LINE_CAP;
        }
        read_any = true;
        const char* begin = buffer_ + start_;
        size_t available = end_ - start_;
        const void* feed = std::memchr(begin, '\n', available);
        size_t take = feed ? static_cast<size_t>(static_cast<const char*>(feed) - begin) : available;
        // The cap applies to the bytes before the LF, a CR included; a longer line closes the
        // connection instead of being cut short.
        if (line.size() + take > NET_LINE_CAP) {
            close();
            return false;
        }
        line.append(begin, take);
        if (feed) {
            // The +1 consumes the LF; one CR before it is removed, and the bytes after it stay
            // buffered for the next read.
            start_ += take + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        // With no LF yet, all buffered bytes join the line and the loop refills.
        start_ = end_;
    }
}

// Appends exactly count bytes to out without clearing it: for a count of 10 with 4 buffered, 4
// come from the buffer and 6 from later fills. On failure, out keeps what was read and the
// connection is closed.
bool NetConnection::read_exact(std::string& out, size_t count) {
    while (count > 0) {
        if (start_ == end_ && !fill()) return false;
        size_t take = end_ - start_ < count ? end_ - start_ : count;
        out.append(buffer_ + start_, take);
        start_ += take;
        count -= take;
    }
    return true;
}

// Walks the buffer the same way as read_exact but discards the bytes.
bool NetConnection::skip_exact(size_t count) {
    while (count > 0) {
        if (start_ == end_ && !fill()) return false;
        size_t take = end_ - start_ < count ? end_ - start_ : count;
        start_ += take;
        count -= take;
    }
    return true;
}

bool NetConnection::read_until_close(ReceivedBytes& out) {
    // Bytes already buffered go first, so nothing read earlier is lost.
    if (start_ != end_) {
        if (!out.append(buffer_ + start_, end_ - start_)) return false;
        start_ = end_ = 0;
    }
    // Large receives straight into the buffer's room: fewer calls, and no copy.
    constexpr size_t CHUNK = 256 * 1024;
    for (;;) {
        size_t room = out.room();
        long got;
        if (room > 0) {
            // Each receive is capped at CHUNK bytes and lands directly in out's free room, which
            // commit then adds to its length.
            got = receive_some(out.tail(), room < CHUNK ? room : CHUNK);
            if (got > 0) out.commit(static_cast<size_t>(got));
        } else {
            // A full buffer (most often one made at the size the server announced) is not
            // grown just to learn that the peer has closed.
            got = receive_some(buffer_, BUFFER_SIZE);
            if (got > 0 && !out.append(buffer_, static_cast<size_t>(got))) return false;
        }
        // A result of 0 means the peer closed, so the data is complete and the call succeeds; a
        // negative result is an error or timeout.
        if (got <= 0) close();
        if (got < 0) return false;
        if (got == 0) return true;
    }
}
