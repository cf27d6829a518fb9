// read of pop://, pop3s://, imap:// and imaps:// URLs against dovecot, started by
// tests/net_mail/mailbox_servers.py with a mailbox of three messages (one holding a line
// ".", one a line of 20,000 bytes): both protocols give the same messages in order,
// unstuffed, over the plain ports (upgraded by STLS and STARTTLS) and the TLS ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/series.h"
#include "fixture_process.h"
#include "net/mail_fetch.h"

namespace {

class MailFetch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servers = new FixtureProcess("net_mail/mailbox_servers.py"); }
    static void TearDownTestSuite() {
        delete servers;
        servers = nullptr;
    }
    static std::string url(const char* scheme, const char* server, const std::string& rest,
                           const std::string& credentials = "joe:s3cret@",
                           const char* host = "localhost") {
        return std::string(scheme) + "://" + credentials + host + ":" + servers->value(server) + rest;
    }
    static FixtureProcess* servers;
};

FixtureProcess* MailFetch::servers = nullptr;

const std::vector<std::string> EXPECTED = {
    "Subject: first\n\nhello\n.\nafter the dot line",
    "Subject: long\n\n" + std::string(20000, 'x') + "\nend",
    "Subject: third\n\n.leading dot\n..two dots\nlast",
};

std::vector<std::string> messages_of(const Value& block) {
    std::vector<std::string> texts;
    if (block.type != TypeCode::Block) return {"<not a block>"};
    for (int64_t i = 0; i < block.series->length; ++i) {
        const Value& message = *series_cell_at(block.series, i);
        ByteRange bytes = value_bytes_from_position(message);
        texts.emplace_back(reinterpret_cast<const char*>(bytes.data), bytes.length);
        if (message.type != TypeCode::String) texts.back() = "<not a string>";
    }
    return texts;
}

TEST_F(MailFetch, PopAndImapGiveTheSameMessagesInOrder) {
    ASSERT_TRUE(servers->ready());
    EXPECT_EQ(messages_of(pop3_fetch_all(url("pop", "POP_PORT", ""))), EXPECTED);
    EXPECT_EQ(messages_of(pop3_fetch_all(url("pop3s", "POPS_PORT", "/"))), EXPECTED);
    EXPECT_EQ(messages_of(imap_fetch_all(url("imap", "IMAP_PORT", ""))), EXPECTED);
    EXPECT_EQ(messages_of(imap_fetch_all(url("imaps", "IMAPS_PORT", "/INBOX"))), EXPECTED);
    EXPECT_EQ(messages_of(imap_fetch_all(url("imap", "IMAP_PORT", "/Other"))),
              std::vector<std::string>{"Subject: other\n\nin Other"});
}

// The server makes every login after a failed one wait seconds: each case process has its
// own server, and the one wrong password of a case comes last in it.
TEST_F(MailFetch, PasswordsWithAQuoteAreSentWhole) {
    EXPECT_EQ(messages_of(imap_fetch_all(url("imap", "IMAP_PORT", "", "quote:q%22uote@"))), EXPECTED);
    EXPECT_EQ(messages_of(pop3_fetch_all(url("pop", "POP_PORT", "", "quote:q%22uote@"))), EXPECTED);
    EXPECT_EQ(imap_fetch_all(url("imap", "IMAP_PORT", "", "quote:q\\\"uote@")).type, TypeCode::None);
}

TEST_F(MailFetch, FailuresGiveNone) {
    const std::string cases[] = {
        url("imap", "IMAP_PORT", "/Nowhere"),
        // No user: nothing is asked.
        url("pop", "POP_PORT", "", ""),
        url("imap", "IMAP_PORT", "", ":s3cret@"),
        // The certificate names localhost, not the address it is reached at here.
        url("imaps", "IMAPS_PORT", "", "joe:s3cret@", "127.0.0.1"),
        url("pop3s", "POPS_PORT", "", "joe:s3cret@", "127.0.0.1"),
        url("imap", "IMAP_PORT", "", "joe:s3cret@", "127.0.0.1"),
        url("pop", "POP_PORT", "", "joe:wrong@"),
    };
    for (const std::string& failing : cases) {
        Value result = failing.rfind("pop", 0) == 0 ? pop3_fetch_all(failing) : imap_fetch_all(failing);
        EXPECT_EQ(result.type, TypeCode::None) << failing;
    }
}

}  // namespace
