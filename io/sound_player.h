// The platform sound player: one sound at a time for the whole process, played from a copy
// of its samples while the interpreter goes on. Playback failures are silent: without an
// audio device a sound simply is not heard.
#pragma once

#include <cstddef>
#include <cstdint>

// Raw integer PCM, interleaved: unsigned 8-bit, or signed 16- or 32-bit little-endian.
struct SoundSamples {
    const uint8_t* bytes;
    size_t length;    // cut to whole frames before playing
    int64_t rate;     // frames per second
    int64_t channels;
    int64_t bits;     // 8, 16 or 32
};

// Starts loading and starting the audio system on a thread of its own, so that the first
// sound waits for less of it; returns at once. Harmless to repeat, and after a sound.
void sound_player_prepare();
// True when the samples have a format the player can play.
bool sound_samples_playable(const SoundSamples& samples);

// Starts playing a copy of the samples, replacing whatever plays now; false when they are
// not playable or no audio device could be had. Returns at once.
bool sound_player_play(const SoundSamples& samples);
// Stops the sound that plays, if any, and closes the audio device; the next sound opens
// one again.
void sound_player_stop();
// Bytes queued and not yet played (0 when nothing plays).
size_t sound_player_pending();
