// parse_wav: walking the RIFF chunks. Lengths are limited to the bytes that remain, so a
// truncated file gives what it holds, and odd-length chunks are followed by a pad byte.
#include "io/wav.h"

#include <cstring>

#include "core/context.h"
#include "core/series.h"

namespace {

// The fmt chunk's coding tags: integer PCM, and the extensible header whose sub-format
// GUID begins with the coding tag.
constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

// RIFF fields are little-endian, so the bytes 0x34 0x12 read as 0x1234.
uint16_t read16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t read32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

bool is_integer_pcm(const uint8_t* format, uint32_t length) {
    uint16_t coding = read16(format);
    if (coding == FORMAT_PCM) return true;
    // The extensible header carries the real coding at offset 24, after 8 more fields.
    return coding == FORMAT_EXTENSIBLE && length >= 26 && read16(format + 24) == FORMAT_PCM;
}

// The volume is not read from the file; every parsed sound starts at 0.5.
Value make_sound_object(int64_t rate, int64_t channels, int64_t bits, const uint8_t* data,
                        size_t length) {
    Context* sound = context_new_child(current_context);
    context_append(sound, "type", make_word(TypeCode::Word, "sound"));
    context_append(sound, "rate", make_integer(rate));
    context_append(sound, "channels", make_integer(channels));
    context_append(sound, "bits", make_integer(bits));
    context_append(sound, "volume", make_decimal(0.5));
    context_append(sound, "data", make_binary(data, length));
    return make_object(sound);
}

// Gives `fallback` both when the field is missing and when it holds something other than an
// integer!.
int64_t integer_field(Context* context, const char* name, int64_t fallback) {
    const Value* field = context_find(context, name);
    return field && field->type == TypeCode::Integer ? field->integer : fallback;
}

}  // namespace

Value parse_wav(const uint8_t* bytes, size_t length) {
    if (length < 20 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return make_none();
    // The rate starts at 0, so a file with no usable fmt chunk fails the check after the loop.
    int64_t rate = 0, channels = 0, bits = 16;
    bool pcm = true;
    const uint8_t* data = nullptr;
    size_t data_length = 0;
    size_t at = 12;
    // `at` never passes length + 1, and the break below catches that case, so this subtraction
    // cannot wrap.
    while (length - at >= 8) {
        const uint8_t* chunk = bytes + at;
        size_t remaining = length - at - 8;
        size_t chunk_length = read32(chunk + 4);
        // A chunk that claims 1000 bytes when 40 remain is read as 40 bytes.
        if (chunk_length > remaining) chunk_length = remaining;
        const uint8_t* body = chunk + 8;
        // Channels sit at offset 2, the rate at 4 and the bits at 14. A later fmt or data chunk
        // replaces an earlier one.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && chunk_length >= 16) {
            channels = read16(body + 2);
            rate = read32(body + 4);
            bits = read16(body + 14);
            pcm = is_integer_pcm(body, static_cast<uint32_t>(chunk_length));
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = body;
            data_length = chunk_length;
        }
        // An odd length is followed by a pad byte, so a 3-byte chunk advances `at` by 12.
        at += 8 + chunk_length + (chunk_length & 1);
        if (at > length) break;
    }
    // The bit depth is not checked here.
    if (!data || rate <= 0 || channels == 0 || !pcm) return make_none();
    return make_sound_object(rate, channels, bits, data, data_length);
}

SoundFields sound_fields(const Value& sound) {
    SoundFields fields;
    // A value that is not an object gives the struct's defaults.
    if (sound.type != TypeCode::Object) return fields;
    Context* context = sound.context;
    fields.rate = integer_field(context, "rate", 0);
    fields.channels = integer_field(context, "channels", 1);
    fields.bits = integer_field(context, "bits", 16);
    const Value* data = context_find(context, "data");
    if (data && data->type == TypeCode::Binary) {
        // The data starts at the binary's index, not at its head.
        ByteRange range = value_bytes_from_position(*data);
        fields.data = range.data;
        fields.length = static_cast<size_t>(range.length);
    }
    return fields;
}
