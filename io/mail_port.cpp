// The mail port: opening it from a spec block, checking and sending messages, closing it.
//
// `open` only fills the fields: the connection is made by the first `insert` and kept in
// `__sock` (-1 while there is none) until `close` or a failed send. Everything that talks
// to the SMTP server goes through mail_port_deliver.
#include "io/mail_port.h"

#include <cstring>
#include <string>

#include "core/context.h"
#include "core/memory.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/error.h"
#include "io/ports.h"

namespace {

// Port number used when neither the spec nor system/schemes/esmtp gives one.
constexpr int64_t DEFAULT_SMTP_PORT = 25;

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

// Connects when the port has no connection, then sends the message block. This build has
// no SMTP client yet, so connecting fails the way an unreachable server does: cannot-open
// with the host text.
void mail_port_deliver(Context* port, const Value& /*message*/) {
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
    return same_word(name, smtp) || same_word(name, esmtp);
}

Value mail_port_open(const Value& spec) {
    const Value* scheme = spec_block_entry(spec, "scheme");
    Context* port = context_new_child(current_context);
    context_append(port, "scheme", make_word(TypeCode::Word, scheme->word.symbol));
    context_append(port, "host",
                   first_text({spec_block_entry(spec, "host"),
                               system_field({"schemes", "default", "host"}),
                               system_field({"network", "smtp"})}));
    context_append(port, "port-id",
                   make_integer(first_port({spec_block_entry(spec, "port-id"),
                                            system_field({"schemes", "esmtp", "port-id"})})));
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
    Value* socket = context_find(port.context, "__sock");
    // Only the SMTP client puts a socket number here; one a script wrote is not ours to
    // close, so the field is simply reset.
    if (socket && socket->type == TypeCode::Integer && socket->integer >= 0)
        *socket = make_integer(-1);
}
