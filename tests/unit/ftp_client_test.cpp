// The FTP client against the pyftpdlib servers of tests/net_ftp/ftp_servers.py: files read
// byte for byte, listings with their names exactly as stored, writes and appends read
// back, dir?, and the servers that refuse PASV, log in on USER, have no MLSD, or name a
// foreign address in their PASV replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/series.h"
#include "fixture_process.h"
#include "net/ftp_client.h"

namespace {

class FtpClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servers = new FixtureProcess("net_ftp/ftp_servers.py"); }
    static void TearDownTestSuite() {
        delete servers;
        servers = nullptr;
    }

    static std::string url(const std::string& server, const std::string& path,
                           const std::string& credentials = "") {
        return "ftp://" + credentials + "127.0.0.1:" + servers->value(server) + path;
    }
    static std::string home_file(const std::string& name) {
        std::ifstream in(servers->value("FTP_HOME") + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static std::string log() {
        std::ifstream in(servers->value("FTP_LOG"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static FixtureProcess* servers;
};

FixtureProcess* FtpClient::servers = nullptr;

std::string bytes_of(const Value& value) {
    ByteRange bytes = value_bytes_from_position(value);
    return std::string(reinterpret_cast<const char*>(bytes.data), bytes.length);
}

// A listing's names, sorted (the server's order is its folder's), joined by "|".
std::string names_of(const Value& listing) {
    if (listing.type != TypeCode::Block) return "<not a block>";
    std::vector<std::string> names;
    for (int64_t i = 0; i < listing.series->length; ++i) {
        const Value& entry = *series_cell_at(listing.series, i);
        names.push_back(entry.type == TypeCode::File ? bytes_of(entry) : "<not a file>");
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : "|") + name;
    return joined;
}

TEST_F(FtpClient, ReadsFilesByteForByte) {
    ASSERT_TRUE(servers->ready());
    Value text = ftp_read(url("FTP_PORT", "/text.txt"), false);
    ASSERT_EQ(text.type, TypeCode::String);
    EXPECT_EQ(bytes_of(text), home_file("text.txt"));
    Value binary = ftp_read(url("FTP_PORT", "/binary.bin"), true);
    ASSERT_EQ(binary.type, TypeCode::Binary);
    EXPECT_EQ(bytes_of(binary), home_file("binary.bin"));
    EXPECT_EQ(ftp_read(url("FTP_PORT", "/missing.txt"), false).type, TypeCode::None);
}

TEST_F(FtpClient, ListsFoldersWithNamesAsStored) {
    const char* expected = "binary.bin|docs/|semi;colon.txt|text.txt|two  spaces.txt";
    EXPECT_EQ(names_of(ftp_read(url("FTP_PORT", "/"), false)), expected);
    EXPECT_EQ(names_of(ftp_read(url("FTP_PORT", ""), false)), expected);
    // Without MLSD the long listing is read; a ";" in a name does not make it one.
    EXPECT_EQ(names_of(ftp_read(url("FTP_NO_MLSD", "/"), false)), expected);
    // A folder named without its "/" is listed after RETR fails and CWD succeeds.
    EXPECT_EQ(names_of(ftp_read(url("FTP_PORT", "/docs"), false)), "inner/|readme.txt");
    EXPECT_EQ(names_of(ftp_read(url("FTP_NO_MLSD", "/docs/"), false)), "inner/|readme.txt");
}

TEST_F(FtpClient, WritesAndAppendsWithCredentials) {
    std::string target = url("FTP_PORT", "/written.txt", "joe:p%40ss@");
    Value written = ftp_write(target, reinterpret_cast<const uint8_t*>("one\n"), 4, false);
    ASSERT_EQ(written.type, TypeCode::String);
    EXPECT_EQ(bytes_of(written), target);
    ASSERT_EQ(ftp_write(target, reinterpret_cast<const uint8_t*>("two\n"), 4, true).type,
              TypeCode::String);
    EXPECT_EQ(bytes_of(ftp_read(target, false)), "one\ntwo\n");
    EXPECT_EQ(home_file("written.txt"), "one\ntwo\n");
    // Anonymous users may not write; a wrong password logs nobody in.
    EXPECT_EQ(ftp_write(url("FTP_PORT", "/anon.txt"), reinterpret_cast<const uint8_t*>("x"), 1,
                        false).type,
              TypeCode::None);
    EXPECT_EQ(ftp_read(url("FTP_PORT", "/text.txt", "joe:wrong@"), false).type, TypeCode::None);
}

TEST_F(FtpClient, TellsFoldersFromFiles) {
    EXPECT_TRUE(ftp_is_dir(url("FTP_PORT", "/docs")));
    EXPECT_TRUE(ftp_is_dir(url("FTP_PORT", "/docs/inner/")));
    EXPECT_FALSE(ftp_is_dir(url("FTP_PORT", "/text.txt")));
    EXPECT_FALSE(ftp_is_dir(url("FTP_PORT", "/nowhere")));
    // The root is a folder without asking any server.
    EXPECT_TRUE(ftp_is_dir("ftp://127.0.0.1:1/"));
}

TEST_F(FtpClient, WorksWithServersThatDiffer) {
    std::string expected = home_file("text.txt");
    EXPECT_EQ(bytes_of(ftp_read(url("FTP_NO_PASV", "/text.txt"), false)), expected);
    EXPECT_EQ(bytes_of(ftp_read(url("FTP_USER_230", "/text.txt", "joe@"), false)), expected);
    // The PASV reply names 203.0.113.9; the data connection still goes to the server.
    EXPECT_EQ(bytes_of(ftp_read(url("FTP_ELSEWHERE", "/text.txt"), false)), expected);
    if (!servers->value("FTP_V6").empty())
        EXPECT_EQ(bytes_of(ftp_read("ftp://[::1]:" + servers->value("FTP_V6") + "/text.txt", false)),
                  expected);
}

TEST_F(FtpClient, LineBreaksInThePathNeverReachTheServer) {
    EXPECT_EQ(ftp_read(url("FTP_PORT", "/text.txt%0D%0ADELE%20/text.txt"), false).type,
              TypeCode::None);
    EXPECT_EQ(log().find("DELE"), std::string::npos);
    EXPECT_EQ(home_file("text.txt").empty(), false);
}

}  // namespace
