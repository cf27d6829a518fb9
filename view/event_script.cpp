// Reading event scripts into commands for the headless window system.
#include "view/event_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

// Key names that are neither a single letter or digit nor f1 to f12, matched exactly and
// case-sensitively by key_number; "enter" and "return" both give KEY_RETURN.
struct NamedKey {
    const char* name;
    int key;
};
constexpr NamedKey NAMED_KEYS[] = {
    {"backspace", KEY_BACKSPACE}, {"tab", KEY_TAB},         {"enter", KEY_RETURN},
    {"return", KEY_RETURN},       {"escape", KEY_ESCAPE},   {"space", KEY_SPACE},
    {"page-up", KEY_PAGE_UP},     {"page-down", KEY_PAGE_DOWN}, {"end", KEY_END},
    {"home", KEY_HOME},           {"left", KEY_LEFT},       {"up", KEY_UP},
    {"right", KEY_RIGHT},         {"down", KEY_DOWN},       {"insert", KEY_INSERT},
    {"delete", KEY_DELETE},
};

// Takes the next blank-separated word and accepts it only when the whole word is a base-10
// integer: "-3" passes, while "12x" or "x" fail and leave `out` unchanged.
bool read_integer(std::istringstream& in, int64_t& out) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    long long value = std::strtoll(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0') return false;
    out = value;
    return true;
}

// Modifier prefixes ("ctrl+", "shift+", "alt+") taken off `name`; false for an unknown one.
bool take_modifier(std::string_view& name, KeyModifiers& modifiers) {
    // Each pass takes off one known prefix. A '+' that is the last character ends the loop, so in
    // "ctrl++" the name left is "+", and "ctrl+shift+a" sets control and shift and leaves "a".
    for (;;) {
        size_t plus = name.find('+');
        if (plus == std::string_view::npos || plus + 1 == name.size()) return true;
        std::string_view prefix = name.substr(0, plus);
        if (prefix == "ctrl") {
            modifiers.control = true;
        } else if (prefix == "shift") {
            modifiers.shift = true;
        } else if (prefix == "alt") {
            modifiers.alt = true;
        } else {
            return false;
        }
        name.remove_prefix(plus + 1);
    }
}

// A single letter or digit gives its upper-case character code, so "a" and "A" both give 'A', and
// a lone "f" is the letter. "f1" to "f12" count up from KEY_F1, while "f0", "f13" or "fx" fall
// through to the table. 0 means unknown, which parse_line reports.
int key_number(std::string_view name) {
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::toupper(static_cast<unsigned char>(name[0]));
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = std::atoi(std::string(name.substr(1)).c_str());
        if (n >= 1 && n <= 12) return KEY_F1 + n - 1;
    }
    for (const NamedKey& row : NAMED_KEYS)
        if (name == row.name) return row.key;
    return 0;
}

// Trailing words of a pointer command: ctrl, shift, alt.
bool read_pointer_modifiers(std::istringstream& in, KeyModifiers& modifiers) {
    // Every remaining word must be a modifier, in any order and repeats allowed; any other word
    // fails the whole line.
    std::string word;
    while (in >> word) {
        if (word == "ctrl") {
            modifiers.control = true;
        } else if (word == "shift") {
            modifiers.shift = true;
        } else if (word == "alt") {
            modifiers.alt = true;
        } else {
            return false;
        }
    }
    return true;
}

// Only leading spaces are dropped; tabs and trailing blanks stay. An exhausted stream gives an
// empty string.
std::string rest_of_line(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

// The file names of a `choose`: blank-separated, a name in double quotes taken whole.
bool read_file_names(const std::string& rest, std::vector<std::string>& files) {
    // For `a "b c" d` this gives a, b c and d. A quote inside an unquoted word stays part of it.
    // An unclosed or empty quoted name, or no names at all, gives false.
    size_t at = 0;
    for (;;) {
        at = rest.find_first_not_of(" \t", at);
        if (at == std::string::npos) return !files.empty();
        if (rest[at] == '"') {
            size_t close = rest.find('"', at + 1);
            if (close == std::string::npos || close == at + 1) return false;
            files.push_back(rest.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        size_t end = rest.find_first_of(" \t", at);
        if (end == std::string::npos) end = rest.size();
        files.push_back(rest.substr(at, end - at));
        at = end;
    }
}

// One line into a command; an error text when it cannot be read.
const char* parse_line(const std::string& line, ScriptCommand& command) {
    // The caller has already removed leading blanks, so the verb starts the line.
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    struct Pointer {
        const char* verb;
        ScriptCommandKind kind;
    };
    static const Pointer POINTER[] = {{"move", ScriptCommandKind::Move},
                                      {"down", ScriptCommandKind::Down},
                                      {"up", ScriptCommandKind::Up},
                                      {"click", ScriptCommandKind::Click}};
    for (const Pointer& row : POINTER) {
        if (verb != row.verb) continue;
        command.kind = row.kind;
        // A click whose rest is wholly quoted names a face's text. Otherwise the rest is read
        // again as a fresh stream, because rest_of_line has used up `in`.
        if (row.kind == ScriptCommandKind::Click) {
            std::string rest = rest_of_line(in);
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
                command.kind = ScriptCommandKind::ClickText;
                command.text = rest.substr(1, rest.size() - 2);
                return nullptr;
            }
            in = std::istringstream(rest);
        }
        // Both coordinates are required, and any words after them must be modifiers.
        if (!read_integer(in, command.x) || !read_integer(in, command.y))
            return "a point X Y was expected";
        return read_pointer_modifiers(in, command.modifiers) ? nullptr : "unknown modifier";
    }
    if (verb == "key") {
        std::string name;
        if (!(in >> name)) return "a key name was expected";
        std::string_view view(name);
        if (!take_modifier(view, command.modifiers)) return "unknown modifier";
        command.kind = ScriptCommandKind::Key;
        command.key = key_number(view);
        return command.key ? nullptr : "unknown key";
    }
    if (verb == "type") {
        // Everything after the one space that ends the verb, blanks included.
        command.kind = ScriptCommandKind::Type;
        // Index 5 assumes the verb begins the line, since leading blanks were removed, and is
        // followed by exactly one separator. "type   x" keeps "  x", and a bare "type" gives empty
        // text.
        command.text = line.size() > 5 ? line.substr(5) : std::string();
        return nullptr;
    }
    if (verb == "echo" || verb == "snapshot") {
        command.kind = verb == "echo" ? ScriptCommandKind::Echo : ScriptCommandKind::Snapshot;
        command.text = rest_of_line(in);
        if (command.kind == ScriptCommandKind::Snapshot && command.text.empty())
            return "a file name was expected";
        return nullptr;
    }
    if (verb == "focus" || verb == "tick") {
        command.kind = verb == "focus" ? ScriptCommandKind::Focus : ScriptCommandKind::Tick;
        // Counts may be zero but not negative.
        if (!read_integer(in, command.x) || command.x < 0) return "a count was expected";
        return nullptr;
    }
    if (verb == "resize") {
        command.kind = ScriptCommandKind::Resize;
        // No sign check is made on the width and height here.
        if (!read_integer(in, command.x) || !read_integer(in, command.y))
            return "a size W H was expected";
        return nullptr;
    }
    if (verb == "close" || verb == "answer") {
        command.kind = verb == "close" ? ScriptCommandKind::Close : ScriptCommandKind::Answer;
        return nullptr;
    }
    if (verb == "choose") {
        command.kind = ScriptCommandKind::Choose;
        return read_file_names(rest_of_line(in), command.files) ? nullptr
                                                                 : "file names were expected";
    }
    if (verb == "cancel" || verb == "describe") {
        command.kind = verb == "cancel" ? ScriptCommandKind::Cancel : ScriptCommandKind::Describe;
        return nullptr;
    }
    return "unknown command";
}

}  // namespace

// Commands are appended, so anything already in `commands` stays. True whenever the file opens,
// even if every line was rejected.
bool event_script_read(const char* path, std::vector<ScriptCommand>& commands) {
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        // Counts every physical line, blank and comment lines included, so reported numbers match
        // the file.
        ++number;
        // Drops the carriage return of CRLF line endings before parsing.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // A fresh value-initialised command for each line, so no fields carry over from the
        // previous command.
        ScriptCommand command{};
        command.line = number;
        // A rejected line is reported with its line number and skipped; reading goes on with the
        // next line.
        if (const char* problem = parse_line(line.substr(start), command)) {
            std::fprintf(stderr, "event script line %d: %s\n", number, problem);
            continue;
        }
        commands.push_back(std::move(command));
    }
    return true;
}
