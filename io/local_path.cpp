// Script file names to local paths, and the base folder relative names start from.
//
// Local paths are POSIX: a name beginning with "/" is absolute and used unchanged, "/c/x"
// included (drive letters belong to other hosts), and backslashes are ordinary name bytes.
#include "io/local_path.h"

#include <cstring>

#include "core/context.h"
#include "core/series.h"

namespace {

// Appends `text` to the path being built, cutting it at the buffer's end.
void append_cut(char* buffer, size_t& used, std::string_view text) {
    size_t room = LOCAL_PATH_CAPACITY - 1 - used;
    size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer + used, text.data(), n);
    used += n;
    buffer[used] = 0;
}

}  // namespace

std::string_view local_path_text(const Value& value) {
    // Empty texts point at a real (empty) string: callers copy from data() with memcpy,
    // which must never be handed a null pointer, even for no bytes.
    static constexpr std::string_view EMPTY = "";
    if (!is_text_kind(value.type) || !value.series) return EMPTY;
    int64_t length = value.series->length;
    int64_t start = value.position < 0 ? 0 : value.position;
    if (start >= length) return EMPTY;
    return std::string_view(value.series->text() + start, static_cast<size_t>(length - start));
}

std::string_view local_path_base() {
    static constexpr std::string_view WORKING_DIRECTORY = "./";
    if (!root_context) return WORKING_DIRECTORY;
    const Value* system = context_find(root_context, "system");
    if (!system || system->type != TypeCode::Object) return WORKING_DIRECTORY;
    const Value* script = context_find(system->context, "script");
    if (!script || script->type != TypeCode::Object) return WORKING_DIRECTORY;
    const Value* path = context_find(script->context, "path");
    if (!path || path->type != TypeCode::File) return WORKING_DIRECTORY;
    return local_path_text(*path);
}

const char* local_path_from_text(std::string_view text, std::string_view base, char* buffer) {
    size_t used = 0;
    buffer[0] = 0;
    if (text.empty() || text == "." || text == "./") {
        append_cut(buffer, used, base);
    } else if (text.front() == '/') {
        append_cut(buffer, used, text);
    } else {
        append_cut(buffer, used, base);
        append_cut(buffer, used, text);
    }
    return buffer;
}

const char* local_path(const Value& name, char* buffer) {
    std::string_view text;
    if (name.type == TypeCode::File || name.type == TypeCode::String) text = local_path_text(name);
    return local_path_from_text(text, local_path_base(), buffer);
}
