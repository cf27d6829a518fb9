// The sound port's insert, close and wait over the platform sound player.
#include "io/sound_port.h"

#include <time.h>

#include "core/context.h"
#include "core/series.h"
#include "io/sound_player.h"
#include "io/wav.h"

namespace {

bool field_is_true(const Value& object, const char* name) {
    const Value* field = context_find(object.context, name);
    return field && field->type == TypeCode::Logic && field->logic;
}

// The play time in milliseconds of the sound's bytes; 0 unless its byte rate is positive.
int64_t play_milliseconds(const SoundFields& sound) {
    __int128 bytes_per_second = static_cast<__int128>(sound.channels) * sound.rate * (sound.bits / 8);
    if (bytes_per_second <= 0) return 0;
    return static_cast<int64_t>(static_cast<__int128>(sound.length) * 1000 / bytes_per_second);
}

void sleep_milliseconds(int64_t milliseconds) {
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000};
    while (nanosleep(&remaining, &remaining) != 0) {
    }
}

}  // namespace

bool is_sound_port(const Value& value) {
    return value.type == TypeCode::Object && field_is_true(value, "__port") &&
           !field_is_true(value, "__smtp");
}

Value sound_port_insert(const Value& port, const Value& value) {
    Value sound = value;
    if (value.type == TypeCode::Binary) {
        ByteRange bytes = value_bytes_from_position(value);
        sound = parse_wav(bytes.data, static_cast<size_t>(bytes.length));
    }
    if (sound.type != TypeCode::Object) return port;
    SoundFields fields = sound_fields(sound);
    const Value* data = context_find(sound.context, "data");
    context_set(port.context, "state", make_integer(fields.data ? play_milliseconds(fields) : 0));
    context_set(port.context, "data", data ? *data : make_none());
    if (fields.data && fields.length > 0)
        sound_player_play({fields.data, fields.length, fields.rate, fields.channels, fields.bits});
    return port;
}

Value sound_port_close(const Value& port) {
    sound_player_stop();
    context_set(port.context, "state", make_none());
    return make_none();
}

Value sound_port_wait(const Value& port) {
    const Value* state = context_find(port.context, "state");
    if (state && state->type == TypeCode::Integer && state->integer > 0)
        sleep_milliseconds(state->integer);
    return make_none();
}
