// run and launch. Targets are never cut at a length (a shortened target would open a
// different one), and the started programs are left to run on their own.
#include "io/launch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/series.h"
#include "eval/error.h"
#include "io/launch_spawn.h"
#include "natives/args.h"
#include "natives/convert_internal.h"

namespace {

// launch's slots.
constexpr int LAUNCH_VALUE = 0;
constexpr int LAUNCH_UNINSTALL = 2;
constexpr int LAUNCH_QUIT = 5;
constexpr int LAUNCH_AS_IS = 7;
constexpr int LAUNCH_INSTALL = 8;

// The program's name when its own path cannot be read.
constexpr const char* FALLBACK_PROGRAM = "daxel-view";

// The text a target stands for: string!, file! and url! from their index, anything else
// formed.
std::string target_text(const Value& value) {
    if (value.type == TypeCode::String || value.type == TypeCode::File ||
        value.type == TypeCode::Url) {
        ByteRange bytes = value_bytes_from_position(value);
        return std::string(reinterpret_cast<const char*>(bytes.data), bytes.length);
    }
    std::string_view formed = convert_formed_text(value);
    return std::string(formed);
}

// Raises invalid-arg unless the text can travel as one argument the receiver reads as a
// name: an argument stops at a NUL byte, and a leading "-" would make it an option.
void check_passable(const std::string& text) {
    if (text.find('\0') != std::string::npos) raise_error("invalid-arg", "run");
    // The error keeps the text after this frame is gone, so it gets a copy of its own.
    if (!text.empty() && text[0] == '-') raise_error("invalid-arg", make_string(text).series->text());
}

void open_with_desktop(std::string target) {
    if (target.empty()) return;
    check_passable(target);
    launch_spawn_detached({"xdg-open", target});
}

std::string own_executable_path() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof path)) return FALLBACK_PROGRAM;
    return std::string(path, static_cast<size_t>(length));
}

}  // namespace

std::vector<std::string> launch_arguments(const std::string& text, const char* option,
                                          bool as_is) {
    std::vector<std::string> arguments;
    if (option) arguments.emplace_back(option);
    if (text.empty()) return arguments;
    arguments.emplace_back("-s");
    if (!as_is) {
        arguments.push_back(text);
        return arguments;
    }
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (in_word) arguments.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) arguments.push_back(word);
    return arguments;
}

void native_run(Value& result, Value* args, int count) {
    result = make_none();
    const Value& target = arg_at(args, count, 0);
    if (target.type == TypeCode::None) return;
    std::string text = target_text(target);
    if (target.type == TypeCode::File && !text.empty() && text[0] == '-') text = "./" + text;
    open_with_desktop(std::move(text));
}

void native_launch(Value& result, Value* args, int count) {
    result = make_none();
    const Value& value = arg_at(args, count, LAUNCH_VALUE);
    std::string text = value.type == TypeCode::None ? std::string() : target_text(value);
    if (text.find('\0') != std::string::npos) raise_error("invalid-arg", "launch");
    const char* option = refinement_set(args, count, LAUNCH_INSTALL)     ? "-i"
                         : refinement_set(args, count, LAUNCH_UNINSTALL) ? "-u"
                                                                         : nullptr;
    std::string program = own_executable_path();
    std::vector<std::string> argv{program};
    for (std::string& argument : launch_arguments(text, option, refinement_set(args, count, LAUNCH_AS_IS)))
        argv.push_back(std::move(argument));
    // Output written so far must not appear twice or after the child's.
    std::fflush(stdout);
    if (!launch_spawn_detached(argv)) open_with_desktop(text.empty() ? program : text);
    if (refinement_set(args, count, LAUNCH_QUIT)) {
        std::fflush(stdout);
        std::exit(0);
    }
}
