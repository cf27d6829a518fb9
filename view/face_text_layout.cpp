// Paragraphs, tab expansion and wrapping for painted face text. Each paragraph is walked
// once per line with a running width, so laying out a long text costs its length, not its
// length squared.
#include "view/face_text_layout.h"

#include "core/checked_math.h"

namespace {

// A tab width of millions of pixels would otherwise expand one tab into millions of spaces;
// no face shows a stop that far, and text after it still lies beyond any visible width.
constexpr int MAX_SPACES_PER_TAB = 4096;

// The paragraph with each tab replaced by spaces up to the next multiple of the tab width.
std::string expand_tabs(std::string_view paragraph, const TextLayoutRules& rules,
                        int64_t space_width) {
    std::string expanded;
    expanded.reserve(paragraph.size());
    int64_t running = 0;
    for (char c : paragraph) {
        if (c != '\t') {
            expanded.push_back(c);
            running = saturating_add(running, char_advance(static_cast<uint8_t>(c), rules.font));
            continue;
        }
        int64_t next_stop = saturating_multiply(running / rules.tab_width + 1, rules.tab_width);
        for (int spaces = 0; running < next_stop && spaces < MAX_SPACES_PER_TAB; ++spaces) {
            expanded.push_back(' ');
            running = saturating_add(running, space_width);
        }
    }
    return expanded;
}

void wrap_paragraph(const std::string& paragraph, const TextLayoutRules& rules,
                    std::vector<std::string>& lines) {
    size_t length = paragraph.size();
    size_t start = 0;
    while (start < length) {
        int64_t width = 0;
        size_t last_space = std::string::npos;
        size_t end = length;
        for (size_t j = start; j < length; ++j) {
            width = saturating_add(width,
                                   char_advance(static_cast<uint8_t>(paragraph[j]), rules.font));
            if (paragraph[j] == ' ') last_space = j;
            if (width > rules.wrap_width) {
                if (last_space != std::string::npos && last_space > start)
                    end = last_space;
                else if (j > start)
                    end = j;
                else
                    end = start + 1;  // a line holds at least one character
                break;
            }
        }
        lines.emplace_back(paragraph, start, end - start);
        start = end;
        while (start < length && paragraph[start] == ' ') ++start;
    }
}

}  // namespace

int64_t layout_space_width(const FaceFont& font) {
    int64_t width = char_advance(' ', font);
    return width < 1 ? 4 : width;
}

std::vector<std::string> layout_text_lines(std::string_view text, const TextLayoutRules& rules) {
    std::vector<std::string> lines;
    int64_t space_width = layout_space_width(rules.font);
    size_t at = 0;
    while (at < text.size()) {
        size_t feed = text.find('\n', at);
        size_t end = feed == std::string_view::npos ? text.size() : feed;
        std::string paragraph = expand_tabs(text.substr(at, end - at), rules, space_width);
        if (paragraph.empty() || !rules.wrap)
            lines.push_back(std::move(paragraph));
        else
            wrap_paragraph(paragraph, rules, lines);
        if (feed == std::string_view::npos) break;
        at = feed + 1;
    }
    return lines;
}
