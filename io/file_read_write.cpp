// The read and write natives on local files, and folder listings; URLs are handed on to
// io/url_read_write.cpp.
//
// Files are read and written whole as bytes: no line-end or character-set translation
// happens except where /lines asks for lines. Sizes are 64-bit; a file too large for one
// series raises the series' own error rather than being cut short.
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/series.h"
#include "eval/error.h"
#include "io/console_port.h"
#include "io/file_natives.h"
#include "io/local_path.h"
#include "io/url_read_write.h"
#include "load/mold.h"
#include "natives/args.h"

namespace {

// Slots of read in its full layout.
constexpr int READ_SOURCE = 0;
constexpr int READ_BINARY = 1;
constexpr int READ_LINES = 5;
constexpr int READ_PART = 6;
constexpr int READ_PART_SIZE = 7;

// Slots of write in its full layout.
constexpr int WRITE_DESTINATION = 0;
constexpr int WRITE_VALUE = 1;
constexpr int WRITE_APPEND = 5;
constexpr int WRITE_LINES = 7;
constexpr int WRITE_PART = 8;
constexpr int WRITE_PART_SIZE = 9;

// Open files and folders are closed however the native is left, raised errors included.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct FolderCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
using FolderHandle = std::unique_ptr<DIR, FolderCloser>;

// Longest folder entry name a listing keeps.
constexpr size_t MAX_ENTRY_NAME = 1023;

// True when a folder named by this local path should be listed rather than refused.
bool names_folder_for_listing(const char* path) {
    size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] == '/') return true;
    return std::strcmp(path, ".") == 0 || std::strcmp(path, "..") == 0;
}

// A block of file! names, folders marked with a trailing "/"; none when it cannot be opened.
Value list_folder(const char* path) {
    FolderHandle folder(opendir(path));
    if (!folder) return make_none();
    Value block = make_block(16);
    std::string entry_path;
    while (const dirent* entry = readdir(folder.get())) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        size_t length = strnlen(name, MAX_ENTRY_NAME);
        entry_path.assign(path).append("/").append(name, length);
        struct stat status;
        bool is_folder = stat(entry_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        std::string shown(name, length);
        if (is_folder) shown.push_back('/');
        series_append_cell(block.series, make_text_value(TypeCode::File, shown));
    }
    return block;
}

// Reads up to `wanted` bytes (negative: the whole file) into a new series of `kind`.
Series* read_file_bytes(std::FILE* file, int64_t wanted, SeriesKind kind) {
    int64_t size = 0;
    if (fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
    if (size < 0) size = 0;
    fseeko(file, 0, SEEK_SET);
    if (wanted >= 0 && wanted < size) size = wanted;
    Series* series = series_new(kind, 1);
    series_reserve(series, size + 1);
    int64_t total = static_cast<int64_t>(std::fread(series->data, 1, static_cast<size_t>(size), file));
    // A file whose size the system does not tell (/proc, a pipe) or that grew meanwhile is
    // read on to its end.
    while (total == size && (wanted < 0 || total < wanted)) {
        int64_t room = wanted < 0 ? 65536 : std::min<int64_t>(65536, wanted - total);
        series_reserve(series, total + room + 1);
        size_t more = std::fread(static_cast<char*>(series->data) + total, 1,
                                 static_cast<size_t>(room), file);
        if (more == 0) break;
        total += static_cast<int64_t>(more);
        size = total;
    }
    series_set_length(series, total);
    return series;
}

// Appends the bytes `value` writes without /lines: a string from its index, a binary from
// its head, anything else molded; `limit` (negative: none) caps strings and binaries.
void append_plain_bytes(Series* out, const Value& value, int64_t limit) {
    if (value.type == TypeCode::String || value.type == TypeCode::Binary) {
        int64_t from = value.type == TypeCode::String ? value.position : 0;
        if (from < 0) from = 0;
        int64_t length = value.series->length - from;
        if (length < 0) length = 0;
        if (limit >= 0 && limit < length) length = limit;
        series_append_bytes(out, value.series->bytes() + from, static_cast<size_t>(length));
        return;
    }
    mold_value(out, value, MoldMode::Mold);
}

// Appends the formed text of each element of a block (or of one value), each with a LF.
void append_lines(Series* out, const Value& value) {
    if (value.type == TypeCode::Block) {
        int64_t from = value.position < 0 ? 0 : value.position;
        for (int64_t i = from; i < value.series->length; ++i) {
            mold_value(out, value.series->cells()[i], MoldMode::Form);
            series_append_byte(out, '\n');
        }
        return;
    }
    mold_value(out, value, MoldMode::Form);
    series_append_byte(out, '\n');
}

}  // namespace

Value split_lines(const uint8_t* bytes, size_t length) {
    Value block = make_block(16);
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        bool at_end = i == length;
        if (!at_end && bytes[i] != '\n') continue;
        if (at_end && start == length) break;  // no final piece after the last LF
        size_t end = i;
        if (!at_end && end > start && bytes[end - 1] == '\r') --end;
        std::string_view line(reinterpret_cast<const char*>(bytes + start), end - start);
        series_append_cell(block.series, make_string(line));
        start = i + 1;
    }
    return block;
}

void native_read(Value& result, Value* args, int count) {
    const Value& source = arg_at(args, count, READ_SOURCE);
    if (console_port_is(source)) {
        result = console_port_read_line();
        return;
    }
    if (source.type == TypeCode::Url) {
        result = url_read(source, refinement_set(args, count, READ_BINARY),
                          refinement_set(args, count, READ_LINES));
        return;
    }
    char path[LOCAL_PATH_CAPACITY];
    local_path(source, path);

    struct stat status;
    if (stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        if (names_folder_for_listing(path)) {
            result = list_folder(path);
            return;
        }
        char absolute[PATH_MAX];
        raise_error("cannot-open", realpath(path, absolute) ? absolute : path);
    }

    FileHandle file(std::fopen(path, "rb"));
    if (!file) {
        result = make_none();
        return;
    }
    int64_t wanted = -1;
    if (refinement_set(args, count, READ_PART))
        wanted = integer_arg_or(args, count, READ_PART_SIZE, -1);
    bool binary = refinement_set(args, count, READ_BINARY);
    Series* bytes =
        read_file_bytes(file.get(), wanted, binary ? SeriesKind::Raw : SeriesKind::Text);
    file.reset();

    if (binary) {
        result = make_series_value(TypeCode::Binary, bytes);
    } else if (refinement_set(args, count, READ_LINES)) {
        result = split_lines(bytes->bytes(), static_cast<size_t>(bytes->length));
    } else {
        result = make_series_value(TypeCode::String, bytes);
    }
}

void native_write(Value& result, Value* args, int count) {
    const Value& destination = arg_at(args, count, WRITE_DESTINATION);
    const Value& value = arg_at(args, count, WRITE_VALUE);
    if (destination.type == TypeCode::Url) {
        result = url_write(destination, value, refinement_set(args, count, WRITE_APPEND));
        return;
    }

    // The bytes are gathered before the file is opened, so molding cannot leave a
    // half-written file behind if it fails.
    Series* out = series_new(SeriesKind::Text, 64);
    if (refinement_set(args, count, WRITE_LINES)) {
        append_lines(out, value);
    } else {
        int64_t limit = -1;
        if (refinement_set(args, count, WRITE_PART))
            limit = integer_arg_or(args, count, WRITE_PART_SIZE, -1);
        append_plain_bytes(out, value, limit);
    }

    char path[LOCAL_PATH_CAPACITY];
    local_path(destination, path);
    std::FILE* file = std::fopen(path, refinement_set(args, count, WRITE_APPEND) ? "ab" : "wb");
    if (!file) {
        result = make_none();
        return;
    }
    size_t length = static_cast<size_t>(out->length);
    bool written = std::fwrite(out->data, 1, length, file) == length;
    // A short write or a failed close means the data did not reach the file: say so.
    bool closed = std::fclose(file) == 0;
    result = written && closed ? destination : make_none();
}
