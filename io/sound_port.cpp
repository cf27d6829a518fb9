// The sound port's insert and close over the platform sound player.
#include "io/sound_port.h"

#include "core/context.h"
#include "core/series.h"
#include "io/sound_player.h"
#include "io/wav.h"

namespace {

// The play time in milliseconds of the sound's bytes; 0 unless its byte rate is positive
// (a rate too large to count also gives 0).
int64_t play_milliseconds(const SoundFields& sound) {
    int64_t bytes_per_second;
    if (__builtin_mul_overflow(sound.channels, sound.rate, &bytes_per_second) ||
        __builtin_mul_overflow(bytes_per_second, sound.bits / 8, &bytes_per_second) ||
        bytes_per_second <= 0)
        return 0;
    return static_cast<int64_t>(static_cast<__int128>(sound.length) * 1000 / bytes_per_second);
}

}  // namespace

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
