// The sound player on SDL2's audio subsystem, which is started only when a sound is first
// played, so that scripts without sound never touch an audio device. SDL itself is loaded
// then too (dlopen): linked in, it and the fifty libraries it pulls along would double the
// start-up time of every script.
//
// Loading SDL and starting its audio subsystem takes tens of milliseconds (the dynamic
// linker maps the fifty libraries; the default back end loads ALSA), so opening a sound
// port starts that work on a thread of its own and the first sound only waits for what is
// left of it. That thread touches nothing but SDL and the flags below: no collector memory.
//
// Samples are handed over with SDL_QueueAudio, which copies them before it returns: SDL's
// audio thread never reads the collector's memory. A device is opened for the samples'
// own format (SDL converts for the hardware) and kept while later sounds share it, until
// the sound is stopped.
#include "io/sound_player.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "io/system_library.h"

namespace {

// Highest rate and channel count accepted; far beyond real sounds, low enough that no
// device request overflows.
constexpr int64_t MAX_RATE = 768000;
constexpr int64_t MAX_CHANNELS = 8;

struct OpenDevice {
    SDL_AudioDeviceID id = 0;
    SDL_AudioFormat format = 0;
    int rate = 0;
    int channels = 0;
};

OpenDevice device;

// Where starting the audio subsystem stands. Made once and never destroyed: a start-up
// thread still running when the process exits must not find it gone.
struct AudioStart {
    std::mutex lock;
    std::condition_variable finished;
    bool begun = false;  // a start has been asked for, here or on the start-up thread
    bool done = false;   // it has ended, and `ready` says how
    bool ready = false;
};
AudioStart& audio_start = *new AudioStart;

// Sends standard error to /dev/null while it lives. Audio back ends (ALSA above all) print
// their complaints there when a machine has no sound card; sound failures are silent.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null_device >= 0) dup2(null_device, STDERR_FILENO);
        if (null_device >= 0) close(null_device);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

// The SDL functions the player calls, resolved from the library when audio first starts.
struct SdlFunctions {
    decltype(&SDL_SetHint) set_hint;
    decltype(&SDL_InitSubSystem) init_subsystem;
    decltype(&SDL_OpenAudioDevice) open_audio_device;
    decltype(&SDL_CloseAudioDevice) close_audio_device;
    decltype(&SDL_LockAudioDevice) lock_audio_device;
    decltype(&SDL_UnlockAudioDevice) unlock_audio_device;
    decltype(&SDL_ClearQueuedAudio) clear_queued_audio;
    decltype(&SDL_QueueAudio) queue_audio;
    decltype(&SDL_PauseAudioDevice) pause_audio_device;
    decltype(&SDL_GetQueuedAudioSize) get_queued_audio_size;
    decltype(&SDL_TLSCleanup) tls_cleanup;
};
SdlFunctions sdl;


bool load_sdl() {
    void* library = system_library_open("libSDL2-2.0.so.0");
    if (!library) return false;
    return system_library_function(library, "SDL_SetHint", sdl.set_hint) &&
           system_library_function(library, "SDL_InitSubSystem", sdl.init_subsystem) &&
           system_library_function(library, "SDL_OpenAudioDevice", sdl.open_audio_device) &&
           system_library_function(library, "SDL_CloseAudioDevice", sdl.close_audio_device) &&
           system_library_function(library, "SDL_LockAudioDevice", sdl.lock_audio_device) &&
           system_library_function(library, "SDL_UnlockAudioDevice", sdl.unlock_audio_device) &&
           system_library_function(library, "SDL_ClearQueuedAudio", sdl.clear_queued_audio) &&
           system_library_function(library, "SDL_QueueAudio", sdl.queue_audio) &&
           system_library_function(library, "SDL_PauseAudioDevice", sdl.pause_audio_device) &&
           system_library_function(library, "SDL_GetQueuedAudioSize", sdl.get_queued_audio_size) &&
           system_library_function(library, "SDL_TLSCleanup", sdl.tls_cleanup);
}

// Loads SDL and starts its audio subsystem; true when that worked. Writes only `sdl`,
// before it reports the outcome under the lock.
bool load_and_start_audio() {
    if (!load_sdl()) return false;
    // The audio subsystem brings up SDL's events, which would otherwise take over SIGINT
    // and SIGTERM: an interrupt must still end the interpreter.
    sdl.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return sdl.init_subsystem(SDL_INIT_AUDIO) == 0;
}

void report_audio_start(bool ready) {
    std::lock_guard<std::mutex> guard(audio_start.lock);
    audio_start.ready = ready;
    audio_start.done = true;
    audio_start.finished.notify_all();
}

// The audio subsystem, started here when no start-up thread was asked for, else waited
// for; true when it can be used.
bool start_audio() {
    std::unique_lock<std::mutex> guard(audio_start.lock);
    if (!audio_start.begun) {
        audio_start.begun = true;
        guard.unlock();
        // Back ends complain on standard error at start-up on some machines; here the
        // main thread can silence it, which the start-up thread cannot do for it.
        bool ready;
        {
            QuietStandardError quiet;
            ready = load_and_start_audio();
        }
        report_audio_start(ready);
        return ready;
    }
    audio_start.finished.wait(guard, [] { return audio_start.done; });
    return audio_start.ready;
}

SDL_AudioFormat format_of(int64_t bits) {
    switch (bits) {
        case 8: return AUDIO_U8;
        case 16: return AUDIO_S16LSB;
        default: return AUDIO_S32LSB;
    }
}

bool open_device_for(SDL_AudioFormat format, int rate, int channels) {
    if (device.id && device.format == format && device.rate == rate && device.channels == channels)
        return true;
    if (device.id) sdl.close_audio_device(device.id);
    device = OpenDevice{};
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = format;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = 1024;
    wanted.callback = nullptr;  // fed by SDL_QueueAudio
    QuietStandardError quiet;
    SDL_AudioDeviceID id = sdl.open_audio_device(nullptr, 0, &wanted, nullptr, 0);
    if (id == 0) return false;
    device = OpenDevice{id, format, rate, channels};
    return true;
}

}  // namespace

void sound_player_prepare() {
    {
        std::lock_guard<std::mutex> guard(audio_start.lock);
        if (audio_start.begun) return;
        audio_start.begun = true;
    }
    try {
        std::thread([] {
            bool ready = load_and_start_audio();
            // What SDL keeps for this thread (its error text) would outlive the thread,
            // which SDL did not make and so does not clean up after.
            if (sdl.tls_cleanup) sdl.tls_cleanup();
            report_audio_start(ready);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the first sound starts the audio subsystem itself.
        std::lock_guard<std::mutex> guard(audio_start.lock);
        audio_start.begun = false;
    }
}

bool sound_samples_playable(const SoundSamples& samples) {
    return samples.bytes && (samples.bits == 8 || samples.bits == 16 || samples.bits == 32) &&
           samples.channels >= 1 && samples.channels <= MAX_CHANNELS && samples.rate >= 1 &&
           samples.rate <= MAX_RATE;
}

bool sound_player_play(const SoundSamples& samples) {
    if (!sound_samples_playable(samples)) return false;
    size_t frame = static_cast<size_t>(samples.channels * (samples.bits / 8));
    size_t length = samples.length - samples.length % frame;
    if (length == 0 || length > 0x7FFFFFFF) return false;
    if (!start_audio()) return false;
    if (!open_device_for(format_of(samples.bits), static_cast<int>(samples.rate),
                         static_cast<int>(samples.channels)))
        return false;
    // Under the device's lock the audio thread sees the old sound or the new one, never an
    // empty queue between them.
    sdl.lock_audio_device(device.id);
    sdl.clear_queued_audio(device.id);
    int queued = sdl.queue_audio(device.id, samples.bytes, static_cast<Uint32>(length));
    sdl.unlock_audio_device(device.id);
    if (queued != 0) return false;
    sdl.pause_audio_device(device.id, 0);
    return true;
}

// Closing the device (not only pausing it) also ends SDL's audio thread, which would go on
// writing silence to the device for as long as the process lives.
void sound_player_stop() {
    if (!device.id) return;
    sdl.close_audio_device(device.id);
    device = OpenDevice{};
}

size_t sound_player_pending() { return device.id ? sdl.get_queued_audio_size(device.id) : 0; }
