// The WAV reader on files sox makes (values checked against what soxi reports), and the
// sound port's insert, close and wait on SDL's disk audio driver, whose output file holds
// exactly the samples the device was given. The language-level cases are in tests/ports/.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/context.h"
#include "core/series.h"
#include "io/ports.h"
#include "io/sound_player.h"
#include "io/sound_port.h"
#include "io/wav.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

class SoundFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/daxel-sound-test-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override {
        std::string command = "rm -rf '" + folder_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // A WAV file made by sox from `arguments` (format options, then the synth effect).
    std::string sox(const std::string& name, const std::string& format, const std::string& synth) {
        std::string path = folder_ + "/" + name;
        std::string command = "sox -n " + format + " '" + path + "' synth " + synth;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    // One number soxi reports for the file (-r rate, -c channels, -b bits, -s samples).
    int64_t soxi(const std::string& option, const std::string& path) {
        std::string command = "soxi " + option + " '" + path + "'";
        FILE* pipe = popen(command.c_str(), "r");
        long long number = -1;
        if (pipe) {
            if (std::fscanf(pipe, "%lld", &number) != 1) number = -1;
            pclose(pipe);
        }
        return number;
    }

    std::string folder_;
};

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int64_t field(const Value& object, const char* name) {
    const Value* value = context_find(object.context, name);
    return value && value->type == TypeCode::Integer ? value->integer : -1;
}

Bytes data_of(const Value& sound) {
    SoundFields fields = sound_fields(sound);
    return Bytes(fields.data, fields.data + fields.length);
}

// The sample bytes of a canonical sox file: what follows the "data" chunk's header.
Bytes samples_in(const Bytes& file) {
    static const uint8_t tag[] = {'d', 'a', 't', 'a'};
    auto at = std::search(file.begin(), file.end(), std::begin(tag), std::end(tag));
    return Bytes(at + 8, file.end());
}

Value parse(const Bytes& bytes) { return parse_wav(bytes.data(), bytes.size()); }

TEST_F(SoundFiles, ValuesAreThoseSoxiReports) {
    const std::string files[] = {
        sox("mono8.wav", "-r 8000 -c 1 -b 8 -e unsigned-integer", "0.5 sine 440"),
        sox("stereo16.wav", "-r 22050 -c 2 -b 16", "0.25 sine 300"),
        // 32-bit integers come in the extensible header.
        sox("mono32.wav", "-r 11025 -c 1 -b 32 -e signed-integer", "0.1 sine 500"),
    };
    for (const std::string& path : files) {
        Bytes file = read_bytes(path);
        Value sound = parse(file);
        ASSERT_EQ(sound.type, TypeCode::Object) << path;
        int64_t channels = soxi("-c", path), bits = soxi("-b", path);
        EXPECT_EQ(field(sound, "rate"), soxi("-r", path)) << path;
        EXPECT_EQ(field(sound, "channels"), channels) << path;
        EXPECT_EQ(field(sound, "bits"), bits) << path;
        Bytes data = data_of(sound);
        EXPECT_EQ(static_cast<int64_t>(data.size()), soxi("-s", path) * channels * bits / 8) << path;
        EXPECT_EQ(data, samples_in(file)) << path;
        const Value* type = context_find(sound.context, "type");
        EXPECT_EQ(std::string(type->word.symbol->text), "sound");
        EXPECT_EQ(context_find(sound.context, "volume")->decimal, 0.5);
    }
}

TEST_F(SoundFiles, ExtraOddAndTruncatedChunks) {
    Bytes file = read_bytes(sox("base.wav", "-r 8000 -c 1 -b 16", "0.05 sine 440"));
    Bytes samples = samples_in(file);
    // Chunks of odd length (with their pad byte) before and between fmt and data are skipped.
    Bytes odd = {'L', 'I', 'S', 'T', 5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0};
    Bytes spliced(file.begin(), file.begin() + 12);
    spliced.insert(spliced.end(), odd.begin(), odd.end());
    spliced.insert(spliced.end(), file.begin() + 12, file.end() - samples.size() - 8);
    spliced.insert(spliced.end(), odd.begin(), odd.end());
    spliced.insert(spliced.end(), file.end() - samples.size() - 8, file.end());
    Value sound = parse(spliced);
    ASSERT_EQ(sound.type, TypeCode::Object);
    EXPECT_EQ(field(sound, "rate"), 8000);
    EXPECT_EQ(data_of(sound), samples);
    // A cut file gives the samples that are there.
    Bytes cut(file.begin(), file.end() - 101);
    sound = parse(cut);
    ASSERT_EQ(sound.type, TypeCode::Object);
    EXPECT_EQ(data_of(sound), Bytes(samples.begin(), samples.end() - 101));
}

TEST_F(SoundFiles, RefusesWhatIsNoIntegerPcmSound) {
    Bytes good = read_bytes(sox("good.wav", "-r 8000 -c 1 -b 8 -e unsigned-integer", "0.01 sine 440"));
    Bytes float_file = read_bytes(sox("float.wav", "-r 8000 -c 1 -b 32 -e floating-point", "0.01 sine 440"));
    Bytes adpcm = read_bytes(sox("adpcm.wav", "-r 8000 -c 1 -e ms-adpcm", "0.01 sine 440"));
    Bytes no_wave = good;
    no_wave[8] = 'X';
    Bytes no_channels = good;
    no_channels[22] = no_channels[23] = 0;  // fmt's channel count
    Bytes no_rate = good;
    std::fill(no_rate.begin() + 24, no_rate.begin() + 28, 0);
    const Bytes refused[] = {float_file, adpcm, no_wave, no_channels, no_rate,
                             Bytes(good.begin(), good.begin() + 19), Bytes(good.begin(), good.begin() + 36)};
    for (const Bytes& bytes : refused) EXPECT_EQ(parse(bytes).type, TypeCode::None);
    EXPECT_EQ(parse(good).type, TypeCode::Object);
}

// A sound port as the port model opens it (only the fields insert, close and wait use).
Value sound_port() {
    Context* port = context_new();
    context_append(port, "scheme", make_word(TypeCode::Word, "sound"));
    context_append(port, "data", make_none());
    context_append(port, "state", make_none());
    context_append(port, "__port", make_logic(true));
    return make_object(port);
}

// A WAV of unsigned 8-bit mono samples at 8000 per second.
Bytes mono8_wav(const Bytes& samples) {
    auto put32 = [](Bytes& out, uint32_t n) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    };
    Bytes wav = {'R', 'I', 'F', 'F'};
    put32(wav, static_cast<uint32_t>(36 + samples.size()));
    for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<uint8_t>(c));
    put32(wav, 16);
    Bytes format = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0};
    wav.insert(wav.end(), format.begin(), format.end());
    for (char c : std::string("data")) wav.push_back(static_cast<uint8_t>(c));
    put32(wav, static_cast<uint32_t>(samples.size()));
    wav.insert(wav.end(), samples.begin(), samples.end());
    return wav;
}

// The wait native on the port: it waits the port's play time.
void wait_on(const Value& port) {
    Value args[1] = {port};
    Value result;
    native_wait(result, args, 1);
}

Value binary_of(const Bytes& bytes) { return make_binary(bytes.data(), bytes.size()); }

// Samples that no stretch of silence or of a ramp with another step resembles.
Bytes ramp(size_t length, int step) {
    Bytes samples(length);
    for (size_t i = 0; i < length; ++i) samples[i] = static_cast<uint8_t>((i * step + i / 256) & 0xFF);
    return samples;
}

// SDL's disk driver, writing what the device plays to a file of the fixture's folder.
class DiskAudio : public SoundFiles {
protected:
    void SetUp() override {
        SoundFiles::SetUp();
        output_ = folder_ + "/played.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
    }

    // What the device wrote, once it is closed (which flushes the file), from the first
    // sound on: an open device writes silence (128 for unsigned 8-bit) until one plays.
    Bytes played() {
        sound_player_stop();
        Bytes all = read_bytes(output_);
        auto first_sound = std::find_if(all.begin(), all.end(), [](uint8_t b) { return b != 128; });
        return Bytes(first_sound, all.end());
    }

    std::string output_;
};

TEST_F(DiskAudio, PlaysTheExactSamplesAndWaitLastsTheirLength) {
    Bytes samples = ramp(4000, 5);
    Value port = sound_port();
    auto start = Clock::now();
    EXPECT_EQ(sound_port_insert(port, binary_of(mono8_wav(samples))).context, port.context);
    auto insert_time = Clock::now() - start;
    EXPECT_EQ(field(port, "state"), 500);  // 4000 bytes at 8000 bytes a second
    EXPECT_EQ(context_find(port.context, "data")->type, TypeCode::Binary);
    start = Clock::now();
    wait_on(port);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(waited.count(), 500);
    EXPECT_LT(waited.count(), 700);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Bytes output = played();
    ASSERT_GE(output.size(), samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), output.begin()));
    // After the sound, only silence: no sample played twice.
    EXPECT_TRUE(std::all_of(output.begin() + 4000, output.end(), [](uint8_t b) { return b == 128; }));
    sound_port_close(port);
    EXPECT_EQ(context_find(port.context, "state")->type, TypeCode::None);
    std::printf("insert took %.1f ms (audio start-up included)\n",
                std::chrono::duration<double, std::milli>(insert_time).count());
}

// Opening a port starts the audio system on a thread of its own. An insert while that
// start is under way (no delay) waits for it, one later (a script that did other work in
// between) finds it done; either way the whole sound plays. The insert's time is printed.
class BackgroundStart : public DiskAudio, public ::testing::WithParamInterface<int> {};

TEST_P(BackgroundStart, TheFirstInsertPlaysTheExactSamples) {
    Bytes samples = ramp(2000, 3);
    Value port = sound_port();
    sound_player_prepare();
    sound_player_prepare();
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    auto start = Clock::now();
    sound_port_insert(port, binary_of(mono8_wav(samples)));
    auto insert_time = Clock::now() - start;
    EXPECT_GT(sound_player_pending(), 0u) << "the sound was not queued";
    wait_on(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Bytes output = played();
    ASSERT_GE(output.size(), samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), output.begin()));
    std::printf("insert %d ms after the start began took %.1f ms\n", GetParam(),
                std::chrono::duration<double, std::milli>(insert_time).count());
}

INSTANTIATE_TEST_SUITE_P(DelayAfterOpen, BackgroundStart, ::testing::Values(0, 150));

TEST_F(DiskAudio, ANewInsertReplacesThePlayingSound) {
    Bytes first = ramp(16000, 7), second = ramp(2000, 13);
    Value port = sound_port();
    sound_port_insert(port, binary_of(mono8_wav(first)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto start = Clock::now();
    sound_port_insert(port, binary_of(mono8_wav(second)));
    std::printf("a replacing insert took %.1f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    EXPECT_EQ(field(port, "state"), 250);
    wait_on(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Bytes output = played();
    // The first sound up to where it was replaced, silence at most, the whole second sound.
    auto at = std::search(output.begin(), output.end(), second.begin(), second.end());
    ASSERT_NE(at, output.end()) << "the second sound was not played";
    auto first_end = std::mismatch(output.begin(), at, first.begin(), first.end()).first;
    EXPECT_GT(first_end - output.begin(), 0);
    EXPECT_LT(first_end - output.begin(), 8000);
    EXPECT_TRUE(std::all_of(first_end, at, [](uint8_t b) { return b == 128; }));
}

TEST_F(DiskAudio, CloseStopsTheSound) {
    Bytes sound = ramp(16000, 7);
    Value port = sound_port();
    sound_port_insert(port, binary_of(mono8_wav(sound)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sound_port_close(port).type, TypeCode::None);
    EXPECT_EQ(sound_player_pending(), 0u);
    size_t closed_size = read_bytes(output_).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Bytes all = read_bytes(output_);
    EXPECT_EQ(all.size(), closed_size) << "the device went on after close";
    Bytes output = played();
    auto end = std::mismatch(output.begin(), output.end(), sound.begin(), sound.end()).first;
    EXPECT_GT(end - output.begin(), 0);
    EXPECT_LT(end - output.begin(), 8000);
    EXPECT_TRUE(std::all_of(end, output.end(), [](uint8_t b) { return b == 128; }));
}

TEST(SoundPort, WhatInsertIgnoresAndThePlayTime) {
    // Without a device (the dummy driver plays nothing) insert still sets state and data.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Value port = sound_port();
    EXPECT_EQ(sound_port_insert(port, make_integer(5)).context, port.context);
    EXPECT_EQ(context_find(port.context, "state")->type, TypeCode::None);
    // A sound object made by a script: defaults for missing fields, data from its index.
    Context* sound = context_new();
    Value data = binary_of(Bytes(44100, 0));
    data.position = 100;
    context_append(sound, "rate", make_integer(22050));
    context_append(sound, "data", data);
    sound_port_insert(port, make_object(sound));
    EXPECT_EQ(field(port, "state"), 44000 * 1000 / (22050 * 2));  // 1 channel, 16 bits
    context_set(sound, "rate", make_string("fast"));
    sound_port_insert(port, make_object(sound));
    EXPECT_EQ(field(port, "state"), 0);
}

}  // namespace
