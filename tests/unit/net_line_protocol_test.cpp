// The socket layer and the line helpers against a peer in the test itself: the peer's
// bytes are written into a connected loopback socket, and NetConnection reads them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "core/series.h"
#include "net/connection.h"
#include "net/line_protocol.h"
#include "net/received_bytes.h"

namespace {

// A listening loopback socket on a port the system picks, and the peer end of the one
// connection the client makes to it.
class LoopbackPeer {
public:
    // Binding to port 0 on the loopback address lets the system choose a free port, which
    // getsockname then reads back. The backlog holds the client's connection until accept is
    // called.
    LoopbackPeer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    // The peer end is closed only if hang_up has not already closed it and set it to -1.
    ~LoopbackPeer() {
        if (peer_ >= 0) close(peer_);
        close(listener_);
    }
    int port() const { return port_; }
    // Connects `client` and accepts its connection.
    void connect(NetConnection& client) {
        // The client connects first and the backlog keeps its connection, so the accept that
        // follows does not wait. An ASSERT failure here returns only from this helper.
        ASSERT_TRUE(client.connect("127.0.0.1", port_));
        peer_ = accept(listener_, nullptr, nullptr);
        ASSERT_GE(peer_, 0);
    }
    void send(const std::string& bytes) {
        // The write must take every byte in one call. A send larger than the socket buffers blocks
        // until the client reads, which is why the large sends run on a writer thread.
        ASSERT_EQ(write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void hang_up() {
        // Closing the peer end lets the client read its buffered bytes and then the end of the
        // stream.
        close(peer_);
        peer_ = -1;
    }
    std::string received() {
        std::string all;
        char chunk[4096];
        ssize_t got;
        // Shutting down writing first, then reading until the client closes, gathers everything
        // the client sent. It is called after client.close().
        shutdown(peer_, SHUT_WR);
        while ((got = read(peer_, chunk, sizeof chunk)) > 0) all.append(chunk, got);
        return all;
    }

private:
    int listener_ = -1;
    int peer_ = -1;
    int port_ = 0;
};

TEST(NetConnection, RefusesPortsOutsideTheRangeAndEmptyHosts) {
    NetConnection client;
    // Port 0 and port 65536 lie outside 1..65535, and an empty host is refused; none of these
    // attempts leaves the client open.
    EXPECT_FALSE(client.connect("127.0.0.1", 0));
    EXPECT_FALSE(client.connect("127.0.0.1", 65536));
    EXPECT_FALSE(client.connect("", 21));
    EXPECT_FALSE(client.is_open());
}

TEST(NetConnection, ReadsLinesDroppingOnlyTheCarriageReturnBeforeTheFeed) {
    LoopbackPeer peer;
    NetConnection client;
    peer.connect(client);
    // Only a carriage return directly before the feed is dropped: "a\rb" keeps its inner one, and
    // "\r\n" alone gives an empty line.
    peer.send("abc\r\na\rb\n\r\nlast");
    peer.hang_up();
    std::string line;
    ASSERT_TRUE(client.read_line(line));
    EXPECT_EQ(line, "abc");
    ASSERT_TRUE(client.read_line(line));
    EXPECT_EQ(line, "a\rb");
    ASSERT_TRUE(client.read_line(line));
    EXPECT_EQ(line, "");
    // A line cut by the close is still a line; after it, the end.
    ASSERT_TRUE(client.read_line(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(client.read_line(line));
}

TEST(NetConnection, LinesGrowUpToTheCapAndFailPastIt) {
    LoopbackPeer peer;
    NetConnection client;
    peer.connect(client);
    std::thread writer([&] {
        // The 200000-character line must come back whole, so the cap lies above that length. The
        // NET_LINE_CAP + 10 bytes with no feed must then fail, not return a partial line.
        peer.send(std::string(200000, 'x') + "\n");
        peer.send(std::string(NET_LINE_CAP + 10, 'y'));
        peer.hang_up();
    });
    std::string line;
    EXPECT_TRUE(client.read_line(line));
    EXPECT_EQ(line.size(), 200000u);
    EXPECT_FALSE(client.read_line(line));
    writer.join();
}

TEST(NetConnection, ReadsExactCountsAndEverythingUntilTheClose) {
    LoopbackPeer peer;
    NetConnection client;
    peer.connect(client);
    // The "{5}" line is read first. read_exact then takes exactly five bytes, leaving " tail" for
    // the next read_line. read_until_close takes the rest, after which even one more byte cannot
    // be read.
    peer.send("{5}\r\nhello tail\nrest of it");
    peer.hang_up();
    std::string line, literal;
    ASSERT_TRUE(client.read_line(line));
    ASSERT_TRUE(client.read_exact(literal, 5));
    EXPECT_EQ(literal, "hello");
    ASSERT_TRUE(client.read_line(line));
    EXPECT_EQ(line, " tail");
    ReceivedBytes rest;
    ASSERT_TRUE(client.read_until_close(rest));
    EXPECT_EQ(rest.view(), "rest of it");
    EXPECT_FALSE(client.read_exact(literal, 1));
}

// A download received into a buffer made at the size the server announced: honest,
// too small, too large, none, and an empty transfer. Every byte arrives in order, and a
// buffer made at the right size is filled where it is, never moved.
TEST(NetConnection, ReceivesWholeTransfersWhateverSizeWasAnnounced) {
    struct Case {
        // An announced size is reserved in the buffer before reading; sent is the number of bytes
        // the peer actually writes.
        size_t announced;  // 0: nothing announced
        size_t sent;
    };
    for (Case c : std::vector<Case>{{300000, 300000}, {1000, 300000}, {500000, 300000},
                                    {0, 300000}, {0, 0}, {50000000, 1000}}) {
        SCOPED_TRACE(testing::Message() << "announced " << c.announced << ", sent " << c.sent);
        std::string bytes(c.sent, '\0');
        // A pattern that changes from byte to byte, so a dropped or reordered byte changes the
        // contents.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        LoopbackPeer peer;
        NetConnection client;
        peer.connect(client);
        std::thread writer([&] {
            peer.send(bytes);
            peer.hang_up();
        });
        ReceivedBytes received;
        if (c.announced) {
            ASSERT_TRUE(received.reserve(c.announced));
        }
        // The tail before reading marks where the data begins; when the announced size is right,
        // the data must still start there, so the buffer was never moved.
        const char* start = received.tail();
        EXPECT_TRUE(client.read_until_close(received));
        writer.join();
        EXPECT_EQ(received.view(), bytes);
        if (c.announced == c.sent) {
            EXPECT_EQ(received.tail() - received.length(), start);
        }
        // take_value moves the bytes into a binary value and leaves the buffer empty.
        Value binary = received.take_value(TypeCode::Binary);
        ASSERT_EQ(binary.type, TypeCode::Binary);
        ASSERT_EQ(static_cast<size_t>(binary.series->length), c.sent);
        EXPECT_EQ(std::string(binary.series->text(), c.sent), bytes);
        // An announced size far above what came does not stay reserved in the value.
        EXPECT_LE(static_cast<size_t>(binary.series->capacity), c.sent + c.sent / 2 + 64 * 1024);
        EXPECT_EQ(received.length(), 0u);
    }
}

TEST(NetConnection, SendingToAClosedPeerFailsWithoutEndingTheProcess) {
    LoopbackPeer peer;
    NetConnection client;
    peer.connect(client);
    peer.hang_up();
    // With the peer closed, repeated 1 MiB sends must fail. Without that handling, writing to a
    // closed socket raises SIGPIPE, which ends the process by default. Up to eight tries are made,
    // because early sends can still land in the socket buffer.
    std::string block(1 << 20, 'z');
    bool sent = true;
    for (int i = 0; i < 8 && sent; ++i) sent = client.send_all(block.data(), block.size());
    EXPECT_FALSE(sent);
}

// One reply test: the raw lines, the reader used, whether a whole reply is expected, and the code
// and text it must give.
struct ReplyCase {
    const char* lines;
    bool all;  // read_reply_all rather than read_reply
    bool complete;
    int code;
    const char* text;
};

// A line with a code and a dash continues the reply until a line with the same code and a space.
// read_reply keeps only the first line as text; read_reply_all joins every line, each ending in
// "\n". Input with no lines fails.
TEST(LineProtocol, NumberedReplies) {
    const ReplyCase cases[] = {
        {"220-Welcome\r\nmore\r\n220 Ready\r\n", false, true, 220, "220-Welcome"},
        {"220 Ready\r\n", false, true, 220, "220 Ready"},
        // Another code with a space does not end the reply; the close then fails it.
        {"230-a\r\n231 b\r\n", false, false, 0, ""},
        {"250-a\r\n250 b\r\n", true, true, 250, "250-a\n250 b\n"},
        {"250-a\r\n250-b\r\n", true, false, 0, ""},
        {"", false, false, 0, ""},
    };
    for (const ReplyCase& test : cases) {
        LoopbackPeer peer;
        NetConnection client;
        peer.connect(client);
        peer.send(test.lines);
        peer.hang_up();
        NetReply reply;
        bool complete = test.all ? read_reply_all(client, reply) : read_reply(client, reply);
        EXPECT_EQ(complete, test.complete) << test.lines;
        if (complete) {
            EXPECT_EQ(reply.code, test.code) << test.lines;
            EXPECT_EQ(reply.text, test.text) << test.lines;
        }
    }
}

TEST(LineProtocol, EndlessContinuationLinesAreCapped) {
    LoopbackPeer peer;
    NetConnection client;
    peer.connect(client);
    std::thread writer([&] {
        std::string many;
        // NET_REPLY_LINE_CAP + 1 continuation lines, and no hang-up, so the failure must come from
        // the cap and not from the end of the stream.
        for (int i = 0; i <= NET_REPLY_LINE_CAP; ++i) many += "220-more\r\n";
        peer.send(many);
    });
    NetReply reply;
    EXPECT_FALSE(read_reply(client, reply));
    writer.join();
}

TEST(LineProtocol, CommandsWithLineBreaksAreNeverSent) {
    LoopbackPeer peer;
    NetConnection client;
    peer.connect(client);
    NetReply reply;
    // A command with CR, LF or NUL is refused before any byte is written; the std::string with an
    // explicit length keeps its NUL. Reading what the peer got after the close shows that nothing
    // went out.
    EXPECT_FALSE(send_command(client, "USER a\r\nDELE x", reply));
    EXPECT_FALSE(send_command_all(client, std::string("RCPT TO:<a\0b>", 13), reply));
    std::string line;
    EXPECT_FALSE(pop_command(client, "PASS x\nQUIT", line));
    client.close();
    EXPECT_EQ(peer.received(), "");
}

TEST(LineProtocol, ImapTaggedRepliesSucceedOnlyOnOk) {
    struct TagCase {
        const char* lines;
        bool ok;
        const char* last;
    };
    const TagCase cases[] = {
        {"* 3 EXISTS\r\na1x OK no\r\nA1 OK done\r\n", true, "A1 OK done"},
        {"a2 NO [x] OK\r\n", false, "a2 NO [x] OK"},
        {"a2 OKAY\r\n", false, "a2 OKAY"},
        {"a2\r\n", false, "a2"},
    };
    for (const TagCase& test : cases) {
        LoopbackPeer peer;
        NetConnection client;
        peer.connect(client);
        peer.send(test.lines);
        peer.hang_up();
        std::string line;
        // The tag is "a1" for the input that starts with untagged data and "a2" otherwise. "a1x"
        // does not match "a1", but "A1" does, so the match ignores case. Success needs OK as the
        // whole word right after the tag; "OKAY", NO and a bare tag fail. The line given back is
        // the last one read.
        EXPECT_EQ(imap_wait_tag(client, test.lines[0] == '*' ? "a1" : "a2", line), test.ok);
        EXPECT_EQ(line, test.last);
    }
}

TEST(LineProtocol, QuotingAndBase64) {
    // Quoting escapes both quotes and backslashes with a backslash. Base64 pads short input with
    // '=', encodes NUL bytes like any others, and turns 3000 bytes into 4000 characters.
    EXPECT_EQ(imap_quote("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(imap_quote("c:\\x"), "\"c:\\\\x\"");
    EXPECT_EQ(base64_encode("abc"), "YWJj");
    EXPECT_EQ(base64_encode("a"), "YQ==");
    EXPECT_EQ(base64_encode(std::string("\0me\0pw", 6)), "AG1lAHB3");
    // Long input is encoded whole.
    EXPECT_EQ(base64_encode(std::string(3000, 'a')).size(), 4000u);
}

}  // namespace
