// The path text natives: clean-path, split-path, dirize, suffix?, to-local-file and
// to-daxel-file. They work on the text alone and never touch the file system, except
// clean-path, which starts relative names from the working directory.
#include <unistd.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "core/series.h"
#include "io/file_natives.h"
#include "io/local_path.h"
#include "natives/args.h"

namespace {

bool is_file_or_string(const Value& value) {
    return value.type == TypeCode::File || value.type == TypeCode::String;
}

bool is_path_text(const Value& value) {
    return is_file_or_string(value) || value.type == TypeCode::Url;
}

// The process's working directory, "." when it cannot be found.
std::string working_directory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// A copy of `text` with every `from` byte turned into `to`.
std::string replace_byte(std::string_view text, char from, char to) {
    std::string copy(text);
    for (char& c : copy)
        if (c == from) c = to;
    return copy;
}

}  // namespace

// Relative names are joined to the working directory, then split on "/". Empty and "." parts are
// dropped, and ".." removes the part before it, or nothing at the root. For example, "a/../b/./c"
// in "/home/u" gives "/home/u/b/c", and "/.." gives "/". The result is always a file!, even for a
// string!.
void native_clean_path(Value& result, Value* args, int count) {
    const Value& target = arg_at(args, count, 0);
    if (!is_file_or_string(target)) {
        result = target;
        return;
    }
    std::string text(local_path_text(target));
    // Working directories here are already in the language's "/" syntax.
    if (text.empty() || text.front() != '/') text = working_directory() + "/" + text;

    // Repeated and trailing slashes make empty parts, which are skipped, so "/a//b/" cleans to
    // "/a/b".
    std::vector<std::string_view> components;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(component);
    }
    std::string cleaned;
    for (std::string_view component : components) cleaned.append("/").append(component);
    // With every part removed, as for "/." or "/a/..", the cleaned path is the root "/" alone.
    if (components.empty()) cleaned.push_back('/');
    result = make_text_value(TypeCode::File, cleaned);
}

// Answers a block of two file! values split after the last "/": "dir/x.txt" gives ["dir/"
// "x.txt"], and "dir/" gives ["dir/" ""]. A value that is not a file! or string! gives an empty
// block.
void native_split_path(Value& result, Value* args, int count) {
    const Value& target = arg_at(args, count, 0);
    result = make_block(2);
    if (!is_file_or_string(target)) return;
    std::string_view text = local_path_text(target);
    size_t slash = text.rfind('/');
    // A name with no slash at all is taken as relative to the current folder: "x.txt" gives ["./"
    // "x.txt"].
    if (slash == std::string_view::npos) {
        series_append_cell(result.series, make_text_value(TypeCode::File, "./"));
        series_append_cell(result.series, make_text_value(TypeCode::File, text));
        return;
    }
    series_append_cell(result.series, make_text_value(TypeCode::File, text.substr(0, slash + 1)));
    series_append_cell(result.series, make_text_value(TypeCode::File, text.substr(slash + 1)));
}

// The value keeps its own type, so a url! stays a url!. A text already ending in "/" comes back
// unchanged.
void native_dirize(Value& result, Value* args, int count) {
    const Value& path = arg_at(args, count, 0);
    if (!is_path_text(path)) {
        result = path;
        return;
    }
    std::string text(local_path_text(path));
    if (text.empty() || text.back() != '/') text.push_back('/');
    result = make_text_value(path.type, text);
}

void native_suffix_q(Value& result, Value* args, int count) {
    const Value& path = arg_at(args, count, 0);
    result = make_none();
    if (!is_path_text(path)) return;
    std::string_view text = local_path_text(path);
    // Scans back from the end and gives up at the first "/", so a dot in a folder name never
    // counts. "x.tar.gz" gives ".gz", "a.b/c" gives none, and ".profile" gives ".profile".
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == '/') return;
        if (text[i] == '.') {
            result = make_text_value(TypeCode::File, text.substr(i));
            return;
        }
    }
}

void native_to_local_file(Value& result, Value* args, int count) {
    const Value& file = arg_at(args, count, 0);
    if (!is_file_or_string(file)) {
        result = file;
        return;
    }
    // Local paths here use "/" as well, so the text is copied unchanged.
    result = make_string(local_path_text(file));
}

void native_to_daxel_file(Value& result, Value* args, int count) {
    const Value& file = arg_at(args, count, 0);
    if (!is_file_or_string(file)) {
        result = file;
        return;
    }
    // Only backslashes change: "a\\b" becomes "a/b". The answer is a file! even when given a
    // string!.
    result = make_text_value(TypeCode::File, replace_byte(local_path_text(file), '\\', '/'));
}
