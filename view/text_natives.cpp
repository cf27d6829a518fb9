// size-text, textinfo, caret-to-offset and offset-to-caret: a face's text measured with
// the text metric model. Everything is one pass over the text; wrapping keeps the last
// space and the width of the word after it as it goes, so even a text without spaces is
// measured in linear time.
#include <algorithm>
#include <string_view>

#include "core/checked_math.h"
#include "core/context.h"
#include "core/series.h"
#include "natives/args.h"
#include "view/text_metrics.h"
#include "view/view_natives.h"
#include "view/view_values.h"

namespace {

// Tab stop spacing in pixels when para/tabs is not a positive integer.
constexpr int64_t DEFAULT_TAB_WIDTH = 40;
// Lower bound on the wrap width, however much the origin and margin take away.
constexpr int64_t MIN_WRAP_WIDTH = 16;
// Wrapping applies only to faces wider than this.
constexpr int64_t WRAP_FACE_MIN_WIDTH = 8;
// Pixels taken off the advance of each character after the first on a line.
constexpr int64_t REDUCED_ADVANCE = 2;

// The face's text: its `text` when a string, from the string's index.
struct FaceText {
    // False when the face's text is not a string; bytes is then empty.
    bool present;
    // The text field as found, kept even when it is not a string so offset-to-caret can hand it
    // back.
    Value string;
    std::string_view bytes;
};

FaceText face_text(const Value& face) {
    Value text = object_field(face, "text");
    if (text.type != TypeCode::String) return {false, text, {}};
    ByteRange range = value_bytes_from_position(text);
    return {true, text, std::string_view(reinterpret_cast<const char*>(range.data), range.length)};
}

int64_t pair_x_or_zero(const Value& value) {
    return value.type == TypeCode::Pair ? value.pair.x : 0;
}

// Position of the argument within the face's text: a string of the same series gives its
// own position, counted from where the text starts (0 for a string before it).
int64_t position_in_text(const Value& argument, const FaceText& text) {
    // A negative text index counts as 0, and an argument positioned before the text's start gives
    // 0.
    int64_t from = text.string.position < 0 ? 0 : text.string.position;
    return std::max<int64_t>(0, int64_t{argument.position} - from);
}

bool same_series(const Value& argument, const FaceText& text) {
    // Both must share one series; a separate string holding the same characters does not qualify.
    return is_text_kind(argument.type) && argument.series == text.string.series;
}

// Start of line `line` (0-based): after the line-th line feed, or the last one when fewer.
int64_t line_start(std::string_view text, int64_t line) {
    int64_t start = 0;
    for (int64_t i = 0; i < static_cast<int64_t>(text.size()) && line > 0; ++i) {
        if (text[i] == '\n') {
            start = i + 1;
            --line;
        }
    }
    return start;
}

}  // namespace

void native_size_text(Value& result, Value* args, int count) {
    const Value& face = arg_at(args, count, 0);
    FaceFont font = face_font(face);
    int64_t height = line_height(font.size);
    FaceText text = face_text(face);
    Value para = object_field(face, "para");
    Value tabs = object_field(para, "tabs");
    int64_t tab_width =
        tabs.type == TypeCode::Integer && tabs.integer > 0 ? tabs.integer : DEFAULT_TAB_WIDTH;
    Value wrap = object_field(para, "wrap?");
    Value size = object_field(face, "size");
    // Wrapping needs wrap? to be true and a pair size wider than 8 pixels.
    bool wrapping = wrap.type == TypeCode::Logic && wrap.logic && size.type == TypeCode::Pair &&
                    size.pair.x > WRAP_FACE_MIN_WIDTH;
    int64_t wrap_width = 0;
    if (wrapping) {
        // A size of 200 with para/origin 2x2 and para/margin 2x2 leaves room 196; any room below
        // 16 is raised to 16.
        int64_t room = saturating_add(size.pair.x, -pair_x_or_zero(object_field(para, "origin")));
        room = saturating_add(room, -pair_x_or_zero(object_field(para, "margin")));
        wrap_width = std::max(MIN_WRAP_WIDTH, room);
    }
    int64_t line = 0, widest = 0, lines = 1;
    bool space_seen = false;
    int64_t word_width = 0;  // full advances of the characters after the last space
    for (char c : text.bytes) {
        uint8_t code = static_cast<uint8_t>(c);
        int64_t advance = char_advance(code, font);
        // The line feed's own advance is not added; the finished line's width is recorded before
        // the line count grows.
        if (code == '\n') {
            widest = std::max(widest, line);
            line = 0;
            lines = saturating_add(lines, 1);
        } else if (code == '\t') {
            // Moves to the next tab stop strictly past the current one: with stops every 40, a
            // line at 50 goes to 80, and a line at exactly 80 goes to 120.
            line = saturating_multiply(tab_width, saturating_add(line / tab_width, 1));
        } else if (line <= 0) {
            if (advance >= 0) line = saturating_add(line, advance);
        } else {
            // Each later character takes two pixels less, never below 0.
            int64_t reduced = std::max<int64_t>(0, advance - REDUCED_ADVANCE);
            line = saturating_add(line, reduced);
            // Example: wrap width 100, line at 96, word_width 30 and a reduced advance of 7 make
            // 103, so 73 counts toward the widest and the new line starts at 37.
            if (wrapping && line > wrap_width) {
                // Once any space has appeared, space_seen stays set for the rest of the text, and
                // only a space resets word_width.
                if (space_seen) {
                    widest = std::max(widest, line - word_width);
                    line = saturating_add(word_width, reduced);
                } else {
                    // Without a space, the line breaks at the current character, which starts the
                    // new line with its reduced advance.
                    widest = std::max(widest, line);
                    line = reduced;
                }
                lines = saturating_add(lines, 1);
            }
        }
        if (code == ' ') {
            space_seen = true;
            word_width = 0;
        } else {
            word_width = saturating_add(word_width, advance);
        }
    }
    // The last line counts toward the width though no line feed ended it, and the height is one
    // line height per line.
    result = make_pair(std::max(line, widest), saturating_multiply(height, lines));
}

void native_caret_to_offset(Value& result, Value* args, int count) {
    const Value& face = arg_at(args, count, 0);
    const Value& position = arg_at(args, count, 1);
    FaceText text = face_text(face);
    // Without text the caret sits at 0x0, and the face's origin is not applied.
    if (!text.present) {
        result = make_pair(0, 0);
        return;
    }
    int64_t p = 0;
    // A string from the text's own series gives its offset, and an integer is taken as 1-based, so
    // 5 gives 4; anything else gives 0.
    if (same_series(position, text))
        p = position_in_text(position, text);
    else if (position.type == TypeCode::Integer)
        p = saturating_add(position.integer, -1);
    // The clamp puts positions past the end after the last character and negative positions at the
    // start.
    p = std::clamp<int64_t>(p, 0, static_cast<int64_t>(text.bytes.size()));
    FaceFont font = face_font(face);
    int64_t line = 0, x = 0;
    for (int64_t i = 0; i < p; ++i) {
        uint8_t code = static_cast<uint8_t>(text.bytes[i]);
        if (code == '\n') {
            ++line;
            x = 0;
        } else {
            x = saturating_add(x, char_advance(code, font));
        }
    }
    PairPayload origin = text_origin(face);
    result = make_pair(saturating_add(x, origin.x),
                       saturating_add(saturating_multiply(line, line_height(font.size)), origin.y));
}

void native_offset_to_caret(Value& result, Value* args, int count) {
    const Value& face = arg_at(args, count, 0);
    const Value& point = arg_at(args, count, 1);
    FaceText text = face_text(face);
    // With no string text, the text field itself is returned unchanged.
    if (!text.present) {
        result = text.string;
        return;
    }
    PairPayload at = point.type == TypeCode::Pair ? point.pair : PairPayload{0, 0};
    PairPayload origin = text_origin(face);
    FaceFont font = face_font(face);
    int64_t line = std::max<int64_t>(0, saturating_add(at.y, -origin.y)) / line_height(font.size);
    int64_t x = saturating_add(at.x, -origin.x);
    // A line past the last one starts at the last line.
    int64_t i = line_start(text.bytes, line);
    int64_t running = 0;
    for (; i < static_cast<int64_t>(text.bytes.size()) && text.bytes[i] != '\n'; ++i) {
        int64_t advance = char_advance(static_cast<uint8_t>(text.bytes[i]), font);
        // The caret goes before the first character whose midpoint lies right of x: with advances
        // of 8, x = 3 gives index 0 and x = 5 gives index 1; otherwise it stops at the line feed
        // or the text's end.
        if (x < saturating_add(running, advance / 2)) break;
        running = saturating_add(running, advance);
    }
    int64_t from = text.string.position < 0 ? 0 : text.string.position;
    // The index within the text becomes a position in the whole string by adding the text's start.
    result = with_position(text.string, static_cast<int32_t>(from + i));
}

void native_textinfo(Value& result, Value* args, int count) {
    const Value& face = arg_at(args, count, 0);
    const Value& info = arg_at(args, count, 1);
    const Value& line_argument = arg_at(args, count, 2);
    // The result stays none; the findings are written into the info object's fields.
    result = make_none();
    FaceText text = face_text(face);
    if (!text.present || info.type != TypeCode::Object) return;
    int64_t line = 0;
    if (line_argument.type == TypeCode::Integer)
        line = line_argument.integer;
    else if (same_series(line_argument, text))
        line = position_in_text(line_argument, text);
    int64_t start = line > 0 ? line_start(text.bytes, line) : 0;
    int64_t length = static_cast<int64_t>(text.bytes.size());
    int64_t end = start;
    while (end < length && text.bytes[end] != '\n') ++end;
    FaceFont font = face_font(face);
    int64_t from = text.string.position < 0 ? 0 : text.string.position;
    PairPayload origin = text_origin(face);
    Context* fields = info.context;
    // start is the string positioned at the line's first character.
    context_set(fields, "start", with_position(text.string, static_cast<int32_t>(from + start)));
    context_set(fields, "num-chars", make_integer(end - start));
    context_set(fields, "offset", make_pair(origin.x, origin.y));
    context_set(
        fields, "size",
        make_pair(text_width(text.bytes.substr(start, end - start), font), line_height(font.size)));
}
