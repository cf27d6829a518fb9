// The mail port: opening it from a spec block, checking and sending messages, closing it.
//
// `open` only fills the fields: the connection is made by the first `insert` and kept
// open, its socket number shown in `__sock` (-1 while there is none), until `close` or a
// failed send. The SMTP conversation itself is net/smtp_client.cpp.
#include "io/mail_port.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/error.h"
#include "io/ports.h"
#include "net/connection.h"
#include "net/line_protocol.h"
#include "net/smtp_client.h"

namespace {

// Port number used when neither the spec nor system/schemes/esmtp gives one.
constexpr int64_t DEFAULT_SMTP_PORT = 25;

// Port number of SMTP over TLS from the first byte, the smtps scheme.
constexpr int64_t DEFAULT_SMTPS_PORT = 465;

bool names_smtps(const Symbol* scheme) {
    static Symbol* const smtps = intern_symbol("smtps");
    return same_word(scheme, smtps);
}

// The text a spec field gives: a text value from its index, or a word's name; null for any
// other value (and for a missing field).
bool field_text(const Value* field, std::string& text) {
    if (!field) return false;
    if (is_text_kind(field->type)) {
        ByteRange bytes = value_bytes_from_position(*field);
        text.assign(reinterpret_cast<const char*>(bytes.data), bytes.length);
        return true;
    }
    if (is_word_kind(field->type)) {
        text.assign(field->word.symbol->view());
        return true;
    }
    return false;
}

// The first of `candidates` that gives text, as a string!; none when none does or the
// text found is empty.
Value first_text(std::initializer_list<const Value*> candidates) {
    std::string text;
    for (const Value* candidate : candidates) {
        if (field_text(candidate, text)) return text.empty() ? make_none() : make_string(text);
    }
    return make_none();
}

// The first of `candidates` that is an integer!, else the default SMTP port.
int64_t first_port(std::initializer_list<const Value*> candidates) {
    for (const Value* candidate : candidates) {
        if (candidate && candidate->type == TypeCode::Integer) return candidate->integer;
    }
    return DEFAULT_SMTP_PORT;
}

// The text of a port field for the SMTP client: text, a word's name, or empty.
std::string port_field_text(Context* port, const char* name) {
    std::string text;
    field_text(context_find(port, name), text);
    return text;
}

// A collector-owned copy of `text`: an error's arguments outlive the native that raised it.
const char* lasting_text(const std::string& text) {
    auto copy = static_cast<char*>(memory_alloc_bytes(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The SMTP connections of open mail ports, found by the port's context. `__sock` only
// shows the socket number: a script that overwrites it cannot make insert or close act on
// another descriptor. The table is scanned by the collector, so a port with an open
// connection stays alive until it is closed.
struct MailConnection {
    Context* port;
    NetConnection* connection;
};
std::vector<MailConnection, traceable_allocator<MailConnection>> open_connections;
// The connections themselves are owned from ordinary memory, where leak checkers look:
// the table above lives in the collector's heap, which they do not scan.
std::vector<std::unique_ptr<NetConnection>> owned_connections;

NetConnection* connection_of(Context* port) {
    for (const MailConnection& entry : open_connections)
        if (entry.port == port) return entry.connection;
    return nullptr;
}

void forget_connection(Context* port) {
    for (auto entry = open_connections.begin(); entry != open_connections.end(); ++entry) {
        if (entry->port == port) {
            for (auto owned = owned_connections.begin(); owned != owned_connections.end();
                 ++owned) {
                if (owned->get() == entry->connection) {
                    owned_connections.erase(owned);
                    break;
                }
            }
            open_connections.erase(entry);
            break;
        }
    }
    Value* socket = context_find(port, "__sock");
    if (socket) *socket = make_integer(-1);
}

// Connects the port to its server; false when that fails (nothing is recorded then).
bool connect_port(Context* port) {
    SmtpLogin login;
    login.host = port_field_text(port, "host");
    const Value* port_id = context_find(port, "port-id");
    login.port = port_id && port_id->type == TypeCode::Integer &&
                         port_id->integer > 0 && port_id->integer <= 65535
                     ? static_cast<int>(port_id->integer)
                     : static_cast<int>(DEFAULT_SMTP_PORT);
    login.user = port_field_text(port, "user");
    login.pass = port_field_text(port, "pass");
    const Value* scheme = context_find(port, "scheme");
    login.implicit_tls = scheme && is_word_kind(scheme->type) && names_smtps(scheme->word.symbol);
    auto connection = std::make_unique<NetConnection>();
    if (!smtp_open(*connection, login)) return false;
    Value* socket = context_find(port, "__sock");
    if (socket) *socket = make_integer(connection->descriptor());
    open_connections.push_back({port, connection.get()});
    owned_connections.push_back(std::move(connection));
    return true;
}

// The text of a message element: a string-like value from its index, a word's name, or
// empty.
std::string element_text(const Value& element) {
    std::string text;
    field_text(&element, text);
    return text;
}

// The recipients of a message: every string!, file!, url! or email! of a block, or the
// one email! or string! given alone.
std::vector<std::string> recipient_texts(const Value& recipients) {
    std::vector<std::string> texts;
    auto wanted = [](TypeCode type) {
        return type == TypeCode::String || type == TypeCode::File || type == TypeCode::Url ||
               type == TypeCode::Email;
    };
    if (recipients.type == TypeCode::Block) {
        for (int64_t i = recipients.position; i < recipients.series->length; ++i) {
            const Value& element = *series_cell_at(recipients.series, i);
            if (wanted(element.type)) texts.push_back(element_text(element));
        }
    } else if (recipients.type == TypeCode::Email || recipients.type == TypeCode::String) {
        texts.push_back(element_text(recipients));
    }
    return texts;
}

// Connects when the port has no connection, then sends the message block. A connection
// the server closed while it idled is opened again once. Any other failure ends the
// connection and raises cannot-open with the host text.
void mail_port_deliver(Context* port, const Value& message) {
    const Value* elements = series_cell_at(message.series, message.position);
    std::string from = element_text(elements[0]);
    std::vector<std::string> recipients = recipient_texts(elements[1]);
    // Addresses end up inside commands: a line break there would start another command.
    bool safe = command_text_is_safe(from);
    for (const std::string& recipient : recipients) safe = safe && command_text_is_safe(recipient);
    if (!safe) raise_error("invalid-arg", "smtp address");
    std::string text = element_text(elements[2]);

    bool reused = connection_of(port) != nullptr;
    if (!reused && !connect_port(port))
        raise_error("cannot-open", lasting_text(port_field_text(port, "host")));
    SmtpOutcome outcome = smtp_send(*connection_of(port), from, recipients, text);
    if (outcome == SmtpOutcome::ConnectionLost && reused) {
        forget_connection(port);
        if (connect_port(port)) outcome = smtp_send(*connection_of(port), from, recipients, text);
    }
    if (outcome == SmtpOutcome::Sent) return;
    if (NetConnection* connection = connection_of(port)) {
        if (outcome == SmtpOutcome::Refused) smtp_quit(*connection);
    }
    forget_connection(port);
    raise_error("cannot-open", lasting_text(port_field_text(port, "host")));
}

}  // namespace

bool spec_names_mail_scheme(const Value& spec) {
    if (spec.type != TypeCode::Block) return false;
    const Value* scheme = spec_block_entry(spec, "scheme");
    if (!scheme || (scheme->type != TypeCode::Word && scheme->type != TypeCode::LitWord))
        return false;
    static Symbol* const smtp = intern_symbol("smtp");
    static Symbol* const esmtp = intern_symbol("esmtp");
    const Symbol* name = scheme->word.symbol;
    return same_word(name, smtp) || same_word(name, esmtp) || names_smtps(name);
}

Value mail_port_open(const Value& spec) {
    const Value* scheme = spec_block_entry(spec, "scheme");
    Context* port = context_new_child(current_context);
    context_append(port, "scheme", make_word(TypeCode::Word, scheme->word.symbol));
    context_append(port, "host",
                   first_text({spec_block_entry(spec, "host"),
                               system_field({"schemes", "default", "host"}),
                               system_field({"network", "smtp"})}));
    // smtps has a port of its own: the esmtp default would be a port that speaks in the
    // clear.
    bool secure = names_smtps(scheme->word.symbol);
    const Value* port_id = spec_block_entry(spec, "port-id");
    context_append(port, "port-id",
                   make_integer(secure && !(port_id && port_id->type == TypeCode::Integer)
                                    ? DEFAULT_SMTPS_PORT
                                    : first_port({port_id, system_field({"schemes", "esmtp",
                                                                         "port-id"})})));
    context_append(port, "user",
                   first_text({spec_block_entry(spec, "user"),
                               system_field({"schemes", "esmtp", "user"})}));
    context_append(port, "pass",
                   first_text({spec_block_entry(spec, "pass"),
                               system_field({"schemes", "esmtp", "pass"})}));
    context_append(port, "data", make_none());
    context_append(port, "state", make_none());
    context_append(port, "__port", make_logic(true));
    context_append(port, "__smtp", make_logic(true));
    context_append(port, "__sock", make_integer(-1));
    return make_object(port);
}

bool is_mail_port(const Value& value) { return object_flag_set(value, "__smtp"); }

Value mail_port_insert(const Value& port, const Value& message) {
    if (message.type != TypeCode::Block || message.series->length - message.position < 3)
        raise_error("invalid-arg", "smtp message");
    mail_port_deliver(port.context, message);
    return port;
}

void mail_port_close(const Value& port) {
    if (NetConnection* connection = connection_of(port.context)) smtp_quit(*connection);
    // A number a script wrote into __sock names no connection of ours: it is only reset.
    forget_connection(port.context);
}
