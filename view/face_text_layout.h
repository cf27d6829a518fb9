// How a face's text is cut into painted lines: paragraphs at line feeds, tabs expanded
// to spaces, and (when wrapping) lines broken at the last space that fits, or inside a
// word that alone is wider than the face. Widths come from the text metric model, so the
// lines are the same whatever font the window system draws them in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/text_metrics.h"

struct TextLayoutRules {
    FaceFont font;
    bool wrap;           // break lines wider than wrap_width
    int64_t wrap_width;  // at least 8
    int64_t tab_width;   // positive
};

// The width of one space for tab expansion: the metric model's, or 4 when that is below 1.
int64_t layout_space_width(const FaceFont& font);

// The lines of `text` (the face text), in order; an empty paragraph gives an empty line.
std::vector<std::string> layout_text_lines(std::string_view text, const TextLayoutRules& rules);
