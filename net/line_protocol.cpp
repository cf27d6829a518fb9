// Numbered replies, commands and the POP3 and IMAP line helpers over NetConnection.
#include "net/line_protocol.h"

#include "codecs/base_encoding.h"
#include "core/series.h"

namespace {

// The value of at most nine leading digits, which keeps it inside an int: "250-Hello" gives 250,
// and "ok" gives 0.
int reply_code(std::string_view line) {
    int code = 0;
    for (size_t i = 0; i < line.size() && i < 9 && line[i] >= '0' && line[i] <= '9'; ++i)
        code = code * 10 + (line[i] - '0');
    return code;
}

// The fourth character marks the line: "220-Welcome" continues the reply, and "220 Ready" ends it.
bool is_continuation(std::string_view line) { return line.size() >= 4 && line[3] == '-'; }

bool send_line(NetConnection& connection, std::string_view command) {
    if (!command_text_is_safe(command)) return false;
    std::string line;
    line.reserve(command.size() + 2);
    line.append(command).append("\r\n");
    return connection.send_text(line);
}

// Folds only ASCII A to Z, so bytes outside that range must match exactly; a text shorter than the
// prefix never matches.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

bool command_text_is_safe(std::string_view text) {
    // The view's length is given as 3 so that the NUL is among the searched characters; a bare
    // literal would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool read_reply(NetConnection& connection, NetReply& reply) {
    if (!connection.read_line(reply.text)) return false;
    reply.code = reply_code(reply.text);
    if (!is_continuation(reply.text)) return true;
    std::string line;
    // Lines between the first and the closing one are read and dropped. For example, "230-a",
    // "230-b", "230 done" leaves "230-a" in reply.text.
    for (int lines = 0; lines < NET_REPLY_LINE_CAP; ++lines) {
        if (!connection.read_line(line)) return false;
        if (line.size() >= 4 && line[3] == ' ' && reply_code(line) == reply.code &&
            line.compare(0, 3, reply.text, 0, 3) == 0)
            return true;
    }
    return false;
}

bool read_reply_all(NetConnection& connection, NetReply& reply) {
    reply.text.clear();
    std::string line;
    // Unlike read_reply, every line is kept, and the code comes from the first line only.
    for (int lines = 0; lines < NET_REPLY_LINE_CAP; ++lines) {
        if (!connection.read_line(line)) return false;
        if (lines == 0) reply.code = reply_code(line);
        // The joined text must stay under NET_LINE_CAP, so a long multi-line reply fails here.
        if (reply.text.size() + line.size() >= NET_LINE_CAP) return false;
        reply.text.append(line).push_back('\n');
        if (!is_continuation(line)) return true;
    }
    return false;
}

bool send_command(NetConnection& connection, std::string_view command, NetReply& reply) {
    return send_line(connection, command) && read_reply(connection, reply);
}

bool send_command_all(NetConnection& connection, std::string_view command, NetReply& reply) {
    return send_line(connection, command) && read_reply_all(connection, reply);
}

bool pop_command(NetConnection& connection, std::string_view command, std::string& line) {
    // A line shorter than three characters, or a "-ERR" answer, compares unequal and gives false.
    return send_line(connection, command) && connection.read_line(line) &&
           line.compare(0, 3, "+OK") == 0;
}

bool imap_wait_tag(NetConnection& connection, std::string_view tag, std::string& line) {
    for (int lines = 0; lines < IMAP_UNTAGGED_LINE_CAP; ++lines) {
        if (!connection.read_line(line)) return false;
        // The tag matches in any case, and the next check then refuses a longer tag: a line
        // beginning "a10" does not answer "a1".
        if (!starts_with_ignoring_case(line, tag)) continue;
        if (line.size() != tag.size() && line[tag.size()] != ' ') continue;
        std::string_view status = std::string_view(line).substr(tag.size());
        // "a1 OK done" and "a1 ok" pass; "a1 OKAY" and "a1 NO" fail.
        return starts_with_ignoring_case(status, " OK") &&
               (status.size() == 3 || status[3] == ' ');
    }
    return false;
}

std::string imap_quote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    for (char c : text) {
        // For example, ab"c becomes "ab\"c".
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string base64_encode(std::string_view bytes) {
    Series* encoded = series_new(SeriesKind::Text, static_cast<int32_t>(enbase_length(bytes.size(), 64)));
    enbase_bytes(encoded, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 64);
    return std::string(reinterpret_cast<const char*>(encoded->bytes()), encoded->length);
}
