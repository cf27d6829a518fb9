// open, close, insert and wait on ports.
//
// What a port does is decided by its marker fields each time, so a script may copy or
// extend a port object and it keeps working. A sound port's insert and close are in
// io/sound_port.cpp, over the sound player.
#include "io/ports.h"

#include "core/series.h"
#include "core/symbol.h"
#include "io/mail_port.h"
#include "io/sound_player.h"
#include "io/sound_port.h"
#include "io/url_read_write.h"
#include "natives/args.h"
#include "natives/series_natives.h"
#include "view/view_wait.h"

namespace {

// Slots of insert and wait.
constexpr int INSERT_SERIES = 0;
constexpr int INSERT_VALUE = 1;
constexpr int WAIT_VALUE = 0;

// True for a url! whose text from its index starts with sound://, in any letter case.
bool is_sound_url(const Value& spec) {
    return spec.type == TypeCode::Url && url_starts_with(spec, "sound://");
}

// A sound port for the URL. No device is opened until a sound is inserted, but the audio
// system starts loading now, so that the first sound plays sooner.
Value sound_port_open(const Value& url) {
    sound_player_prepare();
    Context* port = context_new_child(current_context);
    context_append(port, "scheme", make_word(TypeCode::Word, "sound"));
    for (const char* name : {"host", "port-id", "user", "pass", "target", "path"})
        context_append(port, name, make_none());
    context_append(port, "url", url);
    for (const char* name : {"data", "state", "size", "status"})
        context_append(port, name, make_none());
    context_append(port, "__port", make_logic(true));
    context_append(port, "locals", make_none());
    return make_object(port);
}

// What open makes of any other spec: an object with four empty fields.
Value inert_port_open() {
    Context* object = context_new_child(current_context);
    for (const char* name : {"feel", "spec", "state", "data"})
        context_append(object, name, make_none());
    return make_object(object);
}

}  // namespace

bool object_flag_set(const Value& object, const char* name) {
    if (object.type != TypeCode::Object || !object.context) return false;
    const Value* field = context_find(object.context, name);
    return field && field->type == TypeCode::Logic && field->logic;
}

const Value* spec_block_entry(const Value& block, const char* name) {
    if (block.type != TypeCode::Block) return nullptr;
    const Symbol* wanted = intern_symbol(name);
    const Value* cells = block.series->cells();
    for (int64_t i = block.position < 0 ? 0 : block.position; i < block.series->length; ++i) {
        if (cells[i].type == TypeCode::SetWord && same_word(cells[i].word.symbol, wanted))
            return i + 1 < block.series->length ? &cells[i + 1] : nullptr;
    }
    return nullptr;
}

const Value* system_field(std::initializer_list<const char*> names) {
    const Value* field = context_find(root_context, "system");
    for (const char* name : names) {
        if (!field || field->type != TypeCode::Object || !field->context) return nullptr;
        field = context_find(field->context, name);
    }
    return field;
}

void native_open(Value& result, Value* args, int count) {
    const Value& spec = arg_at(args, count, 0);
    if (is_sound_url(spec)) {
        result = sound_port_open(spec);
    } else if (spec_names_mail_scheme(spec)) {
        result = mail_port_open(spec);
    } else {
        result = inert_port_open();
    }
}

void native_close(Value& result, Value* args, int count) {
    const Value& port = arg_at(args, count, 0);
    if (is_mail_port(port)) {
        mail_port_close(port);
    } else if (object_flag_set(port, "__port")) {
        sound_port_close(port);
    }
    result = make_none();
}

void native_insert_port_or_series(Value& result, Value* args, int count) {
    const Value& target = arg_at(args, count, INSERT_SERIES);
    if (target.type == TypeCode::Object) {
        const Value& value = arg_at(args, count, INSERT_VALUE);
        if (is_mail_port(target)) {
            result = mail_port_insert(target, value);
            return;
        }
        if (object_flag_set(target, "__port")) {
            result = sound_port_insert(target, value);
            return;
        }
    }
    native_insert(result, args, count);
}

void native_wait(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, WAIT_VALUE);
    view_wait_for(value);
    result = make_none();
}
