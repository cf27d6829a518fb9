// load, save and script?: scanning sources into values and writing values back as text.
//
// Sources dispatch on their datatype. Bytes and files are offered to the picture decoder
// first. The sound reader is a separate subsystem; where it is not present a sound file
// answers none, never an invented value. A URL's body is loaded as a binary! source is.
#include "load/load_natives.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "codecs/image_load.h"
#include "codecs/png_write.h"
#include "core/memory.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "ffi/library.h"
#include "io/file_natives.h"
#include "io/local_path.h"
#include "io/wav.h"
#include "load/mold.h"
#include "load/scanner.h"
#include "net/http_client.h"
#include "natives/args.h"

namespace {

// Slots of load and save in their full layouts.
constexpr int LOAD_SOURCE = 0;
constexpr int SAVE_WHERE = 0;
constexpr int SAVE_VALUE = 1;
constexpr int SAVE_PNG = 5;

// Largest sound file offered to the sound reader.
constexpr int64_t MAX_SOUND_FILE = 64 * 1024 * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A sound object from WAV bytes; otherwise the binary's bytes from its head scanned as
// text, where a NUL byte ends the text.
Value load_binary(const Value& source) {
    size_t length = source.series->length < 0 ? 0 : static_cast<size_t>(source.series->length);
    Value sound = parse_wav(source.series->bytes(), length);
    if (sound.type == TypeCode::Object) return sound;
    // Raw series keep no terminator, so the scanner gets its own NUL-ended copy.
    auto text = static_cast<char*>(memory_alloc_bytes(length + 1));
    std::memcpy(text, source.series->bytes(), length);
    text[length] = '\0';
    return load_single_value(load_text(text));
}

// load of a url!: the body the HTTP client fetches, loaded as a binary! source is; none
// when nothing was fetched.
Value load_url(const Value& source) {
    ByteRange url = value_bytes_from_position(source);
    Value body = http_get({reinterpret_cast<const char*>(url.data), static_cast<size_t>(url.length)},
                          TypeCode::Binary);
    return body.type == TypeCode::Binary ? load_binary(body) : make_none();
}

// True when the file at `path` is a RIFF/WAVE sound of a size the sound reader accepts.
bool is_sound_file(const char* path) {
    FileHandle file(std::fopen(path, "rb"));
    if (!file) return false;
    struct stat status;
    if (fstat(fileno(file.get()), &status) != 0) return false;
    if (status.st_size < 1 || status.st_size > MAX_SOUND_FILE) return false;
    unsigned char head[12];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head) return false;
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

// Raises cannot-open naming the file as the script wrote it.
[[noreturn]] void raise_cannot_open(const Value& name) {
    std::string_view text = local_path_text(name);
    // The error keeps the text past this call, so it gets its own copy.
    auto copy = static_cast<char*>(memory_alloc_bytes(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    raise_error("cannot-open", copy);
}

// True, with `result` set, when the file `source` names holds a picture.
bool load_picture_file(Value& result, const Value& source) {
    // read/binary: slots source and the /binary flag.
    Value read_args[2] = {source, make_logic(true)};
    Value bytes;
    native_read(bytes, read_args, 2);
    if (bytes.type != TypeCode::Binary) return false;
    Value image =
        image_from_bytes(bytes.series->bytes(), static_cast<size_t>(bytes.series->length));
    if (image.type != TypeCode::Image) return false;
    result = image;
    return true;
}

// The sound object of a WAV file is_sound_file accepted, or none.
Value load_sound_file(const char* path) {
    FileHandle file(std::fopen(path, "rb"));
    struct stat status;
    if (!file || fstat(fileno(file.get()), &status) != 0) return make_none();
    size_t size = static_cast<size_t>(status.st_size);
    auto bytes = static_cast<uint8_t*>(memory_alloc_bytes(size > 0 ? size : 1));
    size_t got = std::fread(bytes, 1, size, file.get());
    return parse_wav(bytes, got);
}

// Loads the file at the local `path`, with its lines for error reports when it is to be
// run; a failure names the file as the script wrote it.
Value load_file_at(const char* path, const Value& name, bool with_lines) {
    std::FILE* probe = std::fopen(path, "rb");
    struct stat status;
    bool readable = probe && fstat(fileno(probe), &status) == 0 && !S_ISDIR(status.st_mode);
    if (probe) std::fclose(probe);
    if (!readable) raise_cannot_open(name);
    return load_file(path, nullptr, with_lines);
}

// load of a file!: a folder listing, a sound, or the file's values.
void load_file_source(Value& result, const Value& source) {
    char path[LOCAL_PATH_CAPACITY];
    local_path(source, path);
    struct stat status;
    if (stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        // read owns folder listings and the refusal of a folder named without "/".
        Value read_args[1] = {source};
        native_read(result, read_args, 1);
        return;
    }
    if (load_picture_file(result, source)) return;
    if (is_sound_file(path)) {
        result = load_sound_file(path);
        return;
    }
    result = load_single_value(load_file_at(path, source, false));
}

// True when the path names a PNG file by its suffix, in any letter case.
bool has_png_suffix(const std::string& path) {
    if (path.size() <= 3) return false;
    const char* suffix = path.c_str() + path.size() - 4;
    return suffix[0] == '.' && std::tolower(static_cast<unsigned char>(suffix[1])) == 'p' &&
           std::tolower(static_cast<unsigned char>(suffix[2])) == 'n' &&
           std::tolower(static_cast<unsigned char>(suffix[3])) == 'g';
}

// The bytes save writes for a value that is not saved as a picture.
Series* saved_text(const Value& value) {
    Series* out = series_new(SeriesKind::Text, 64);
    if (value.type == TypeCode::String) {
        std::string_view text = local_path_text(value);
        series_append_bytes(out, text.data(), text.size());
    } else if (value.type == TypeCode::Block) {
        int64_t from = value.position < 0 ? 0 : value.position;
        for (int64_t i = from; i < value.series->length; ++i) {
            if (i > from) series_append_byte(out, ' ');
            mold_value(out, value.series->cells()[i], MoldMode::Mold);
        }
    } else {
        mold_value(out, value, MoldMode::Mold);
    }
    return out;
}

// True when /library is set. Its flag slot is found by name in the running native's spec:
// the table's spec and the boot declaration place it differently.
bool library_requested(const Value* args, int count) {
    static Symbol* const library = intern_symbol("library");
    const Callable* record = current_native;
    if (!record || record->handler != native_load) return false;
    int slot = record->arg_count;
    for (int r = 0; r < record->refinement_count; ++r) {
        if (same_word(record->refinement_names[r], library))
            return refinement_set(args, count, slot);
        slot += 1 + record->refinement_arg_counts[r];
    }
    return false;
}

}  // namespace

Value load_named_file(const Value& name) {
    char path[LOCAL_PATH_CAPACITY];
    return load_file_at(local_path(name, path), name, true);
}

Value load_single_value(const Value& block) {
    if (block.type == TypeCode::Block && block.series->length - block.position == 1)
        return block.series->cells()[block.position];
    return block;
}

void native_load(Value& result, Value* args, int count) {
    const Value& source = arg_at(args, count, LOAD_SOURCE);
    if ((source.type == TypeCode::String || source.type == TypeCode::File) &&
        library_requested(args, count)) {
        result = library_load(source);
        return;
    }
    switch (source.type) {
        case TypeCode::String: {
            // From the position clamped into the text: a string left past its tail by a
            // removal holds nothing, not the stale bytes beyond the terminator.
            ByteRange text = value_bytes_from_position(source);
            result = load_single_value(load_text(reinterpret_cast<const char*>(text.data)));
            return;
        }
        case TypeCode::Binary: {
            // Pictures first, from the head of the binary like the text below.
            Value image = image_from_bytes(source.series->bytes(),
                                           static_cast<size_t>(source.series->length));
            result = image.type == TypeCode::Image ? image : load_binary(source);
            return;
        }
        case TypeCode::Url:
            result = load_url(source);
            return;
        case TypeCode::File:
            load_file_source(result, source);
            return;
        default:
            result = source;
            return;
    }
}

void native_save(Value& result, Value* args, int count) {
    const Value& where = arg_at(args, count, SAVE_WHERE);
    const Value& value = arg_at(args, count, SAVE_VALUE);
    result = where;
    std::string path(local_path_text(where));
    if (value.type == TypeCode::Image && value.image && value.image->pixels &&
        (has_png_suffix(path) || refinement_set(args, count, SAVE_PNG))) {
        // A picture that did not reach the disk is an error, not a silent loss.
        if (!png_write_image(path.c_str(), value.image)) raise_cannot_open(where);
        return;
    }
    Series* text = saved_text(value);
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file) return;
    std::fwrite(text->bytes(), 1, static_cast<size_t>(text->length), file.get());
}

void native_script_q(Value& result, Value*, int) { result = make_logic(true); }
