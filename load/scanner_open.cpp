// A light pass over the scanner's brackets and strings, enough to tell whether the text
// typed so far can be complete. The scanner itself never fails, so it cannot say this.
#include "load/scanner_open.h"

#include <cstdint>

namespace {

// Skips a braced string from just after its `{`; false when the text ends inside it.
bool skip_braced(const char*& p) {
    int depth = 1;
    for (; *p; ++p) {
        if (*p == '^') {
            if (!*++p) return false;
        } else if (*p == '{') {
            ++depth;
        } else if (*p == '}' && --depth == 0) {
            ++p;
            return true;
        }
    }
    return false;
}

// Skips a quoted string from just after its `"`, to its closing quote or its line's end.
void skip_quoted(const char*& p) {
    for (; *p && *p != '\n'; ++p) {
        if (*p == '^' && p[1]) {
            ++p;
        } else if (*p == '"') {
            ++p;
            return;
        }
    }
}

}  // namespace

bool source_is_open(const char* text) {
    int64_t depth = 0;
    const char* p = text;
    while (*p) {
        char c = *p++;
        switch (c) {
            case ';':
                while (*p && *p != '\n') ++p;
                break;
            case '"':
                skip_quoted(p);
                break;
            case '{':
                if (!skip_braced(p)) return true;
                break;
            case '#':
                // A char (#"x") or a binary (#{...}) holds bytes that are not brackets.
                if (*p == '"') {
                    ++p;
                    skip_quoted(p);
                } else if (*p == '{') {
                    ++p;
                    while (*p && *p != '}') ++p;
                    if (!*p) return true;
                    ++p;
                }
                break;
            case '[':
            case '(':
                ++depth;
                break;
            case ']':
            case ')':
                // A stray closer ends loading: nothing after it could complete the text.
                if (--depth < 0) return false;
                break;
            default:
                break;
        }
    }
    return depth > 0;
}
