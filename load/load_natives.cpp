// load, save and script?: scanning sources into values and writing values back as text.
//
// Sources dispatch on their datatype. Decoders for pictures and sounds and the network
// fetcher are separate subsystems; where one is not present a source it would have
// claimed answers none (URLs, sound files) or falls through to the text path (bytes),
// never an invented value.
#include "load/load_natives.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/memory.h"
#include "core/series.h"
#include "eval/error.h"
#include "io/file_natives.h"
#include "io/local_path.h"
#include "load/mold.h"
#include "load/scanner.h"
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

// Scans a binary's bytes from its head as text; a NUL byte ends the text.
Value load_binary(const Value& source) {
    size_t length = source.series->length < 0 ? 0 : static_cast<size_t>(source.series->length);
    // Raw series keep no terminator, so the scanner gets its own NUL-ended copy.
    auto text = static_cast<char*>(memory_alloc_bytes(length + 1));
    std::memcpy(text, source.series->bytes(), length);
    text[length] = '\0';
    return load_single_value(load_text(text));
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

// Loads the file at the local `path`, with its lines for error reports when it is to be
// run; a failure names the file as the script wrote it.
Value load_file_at(const char* path, const Value& name, bool with_lines) {
    std::FILE* probe = std::fopen(path, "rb");
    struct stat status;
    bool readable = probe && fstat(fileno(probe), &status) == 0 && !S_ISDIR(status.st_mode);
    if (probe) std::fclose(probe);
    if (!readable) {
        std::string_view text = local_path_text(name);
        // The error keeps the text past this call, so it gets its own copy.
        auto copy = static_cast<char*>(memory_alloc_bytes(text.size() + 1));
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
        raise_error("cannot-open", copy);
    }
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
    if (is_sound_file(path)) {
        // No sound reader is built into this program: nothing to give.
        result = make_none();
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
    switch (source.type) {
        case TypeCode::String: {
            // From the position clamped into the text: a string left past its tail by a
            // removal holds nothing, not the stale bytes beyond the terminator.
            ByteRange text = value_bytes_from_position(source);
            result = load_single_value(load_text(reinterpret_cast<const char*>(text.data)));
            return;
        }
        case TypeCode::Binary:
            result = load_binary(source);
            return;
        case TypeCode::Url:
            // Fetching belongs to the network layer, absent here: no text, so none.
            result = make_none();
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
        // No PNG writer is built into this program; the file is left as it was.
        return;
    }
    Series* text = saved_text(value);
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file) return;
    std::fwrite(text->bytes(), 1, static_cast<size_t>(text->length), file.get());
}

void native_script_q(Value& result, Value*, int) { result = make_logic(true); }
