// The WAV reader: RIFF/WAVE bytes into a sound object (type, rate, channels, bits, volume,
// data) that `load` returns and a sound port plays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/value.h"

// A sound object from the WAV bytes, or none: the bytes must be at least 20 long, carry
// "RIFF" and "WAVE", and hold a "data" chunk with a positive rate and a channel count.
// Sample data that is not integer PCM (float, ADPCM and the other codings) gives none, so
// that it is never played as if it were.
Value parse_wav(const uint8_t* bytes, size_t length);

// The fields of a sound object, each read with its default when missing or not an
// integer!/binary!.
struct SoundFields {
    int64_t rate = 0;
    int64_t channels = 1;
    int64_t bits = 16;
    const uint8_t* data = nullptr;  // the data from its index, null when not a binary!
    size_t length = 0;
};
SoundFields sound_fields(const Value& sound);
