// The face painter. A Painter walks one canvas's face tree with a moving origin and clip
// rectangle (both in target pixels); every step works out the part of its face that the
// clip shows before it loops, and children wholly outside the clip are not visited, so a
// huge face or a scrolled-away child costs no more than the pixels it can reach.
#include "view/face_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "core/checked_math.h"
#include "core/series.h"
#include "load/mold.h"
#include "view/bitmap_font.h"
#include "view/draw_dialect.h"
#include "view/face_image.h"
#include "view/face_text.h"
#include "view/face_text_layout.h"
#include "view/text_metrics.h"
#include "view/view_trace.h"
#include "view/view_values.h"

namespace {

// Fills the canvas's root face when its placement's window face is not an object, and a window
// face whose `color` is not a tuple.
constexpr RasterColour DEFAULT_BACKGROUND{224, 224, 224};
// Pen for a face edge whose `color` is not a tuple; it is also the button frame when the button's
// edge has no tuple colour.
constexpr RasterColour DEFAULT_EDGE{110, 120, 130};
constexpr RasterColour BLACK{0, 0, 0};
constexpr RasterColour BUTTON_FACE{212, 208, 200};
constexpr RasterColour BUTTON_HIGHLIGHT{218, 221, 223};
constexpr RasterColour BUTTON_SHADOW{55, 60, 65};
constexpr RasterColour BUTTON_DISABLED_TEXT{120, 120, 120};
// Share of the face's shorter side that the arrow's template is scaled by. paint_arrow halves it
// into a radius, and the template reaches 0.9 of that radius from the centre.
constexpr double DEFAULT_ARROW_FACTOR = 0.7;
// Floor for the host's line height in paint_text_of, so that a tiny or zero font still advances
// lines.
constexpr int MIN_LINE_HEIGHT = 6;
// Floor for the wrap width, so that origin and margin wider than the face still leave a band to
// lay text into.
constexpr int64_t MIN_WRAP_WIDTH = 8;
constexpr int64_t DEFAULT_TAB_WIDTH = 40;
constexpr int64_t DEFAULT_PARA_SPACING = 2;  // para/origin and para/margin: 2x2
// Floor for a font `size` integer in face_font_spec; smaller or negative sizes become 6.
constexpr int64_t MIN_FONT_HEIGHT = 6;
constexpr int64_t DEFAULT_FONT_HEIGHT = 12;
// Font names are cut to this many bytes when copied out of the string value.
constexpr size_t MAX_FONT_NAME = 127;

// Both language functions and natives are accepted as pane iterators and as `feel/redraw`
// handlers.
bool is_face_function(const Value& value) {
    return value.type == TypeCode::Function || value.type == TypeCode::Native;
}

// Guards paint_face against an image value with no image or no pixel buffer.
bool has_pixels(const Value& image) {
    return image.type == TypeCode::Image && image.image && image.image->pixels;
}

// Linear blend with t from 0 (all `from`) to 255 (all `to`), truncated. For example from 0, to
// 255, t 128 gives 32640 / 255 = 128. Callers keep t in 0..255.
uint8_t mix_channel(uint8_t from, uint8_t to, int64_t t) {
    return static_cast<uint8_t>((from * (255 - t) + to * t) / 255);
}

RasterColour mix_colour(RasterColour from, RasterColour to, int64_t t) {
    return {mix_channel(from.red, to.red, t), mix_channel(from.green, to.green, t),
            mix_channel(from.blue, to.blue, t)};
}

// A default Gradient has `on` false, which is what the scanners return when no usable gradient is
// found.
struct Gradient {
    bool on = false;
    RasterColour from{}, to{};
};

// What the painter reads from a face's `effect` block.
struct EffectSettings {
    // Placement flags for the face's image, read by paint_image: tile wins over fit, and emboss
    // works on a copy.
    bool fit = false, tile = false, emboss = false;
    Gradient gradient;
    bool arrow = false;
    RasterColour arrow_colour = BLACK;
    double arrow_factor = DEFAULT_ARROW_FACTOR;
    int64_t arrow_degrees = 0;
};

bool is_number(const Value& v) { return v.type == TypeCode::Integer || v.type == TypeCode::Decimal; }

// Walks the effect block once and skips non-word cells. Each known keyword moves `i` past the
// arguments it consumes, so those arguments are never read as keywords. Later keywords overwrite
// what earlier ones set; words it does not know are ignored.
EffectSettings scan_effect(const Value& effect) {
    EffectSettings settings;
    CellRange cells = block_cells(effect);
    for (int64_t i = 0; i < cells.count; ++i) {
        const Value& word = cells.cells[i];
        if (!is_word_kind(word.type)) continue;
        // `next(k)` is the cell k places after the current index, or null past the end. It reads
        // `i` by reference, so after `++i` it counts from the new position.
        auto next = [&](int64_t k) -> const Value* {
            return i + k < cells.count ? &cells.cells[i + k] : nullptr;
        };
        if (is_word_named(word, "fit")) {
            settings.fit = true;
        } else if (is_word_named(word, "tile") || is_word_named(word, "tile-view")) {
            settings.tile = true;
        } else if (is_word_named(word, "colorize")) {
            // The single argument of `colorize` is stepped over. The painter does not apply it.
            ++i;
        } else if (is_word_named(word, "emboss")) {
            settings.emboss = true;
        } else if (is_word_named(word, "gradient")) {
            // An optional direction pair is skipped; this painter always fills gradients row by
            // row from top to bottom.
            if (next(1) && next(1)->type == TypeCode::Pair) ++i;
            const Value* from = next(1);
            const Value* to = next(2);
            // A second `gradient` keyword resets the first. A gradient whose next two cells are
            // not both tuples leaves no gradient on.
            settings.gradient = Gradient{};
            if (from && to && from->type == TypeCode::Tuple && to->type == TypeCode::Tuple)
                settings.gradient = {true, tuple_colour(*from), tuple_colour(*to)};
            // Up to two cells are consumed whatever their type. In `gradient 0x1 10.20.30 40.50.60
            // fit`, `i` ends on the second tuple, so `fit` is read next.
            i += (from ? 1 : 0) + (to ? 1 : 0);
        } else if (is_word_named(word, "arrow")) {
            settings.arrow = true;
            // An optional tuple right after `arrow` sets its colour; then an optional number sets
            // its size.
            if (next(1) && next(1)->type == TypeCode::Tuple) settings.arrow_colour = tuple_colour(cells.cells[++i]);
            if (next(1) && is_number(*next(1))) {
                const Value& factor = cells.cells[++i];
                double f = factor.type == TypeCode::Integer ? static_cast<double>(factor.integer)
                                                            : factor.decimal;
                // A factor above 1 is read as a percentage (70 gives 0.7); 1 or less is used as it
                // is.
                settings.arrow_factor = f > 1 ? f / 100 : f;
            }
            // Rotation is only read as `rotate N` right after the arrow's optional arguments; a
            // decimal N is truncated to whole degrees.
            if (next(1) && is_word_named(*next(1), "rotate") && next(2) && is_number(*next(2))) {
                settings.arrow_degrees = integer_or_truncated(*next(2), 0);
                i += 2;
            }
        }
    }
    return settings;
}

// The first complete gradient of a window face's effect (the direction pair is skipped:
// window gradients are always vertical).
Gradient window_gradient(const Value& effect) {
    // Unlike scan_effect, this keeps searching past a gradient whose colours are not tuples and
    // takes the first one that has two.
    CellRange cells = block_cells(effect);
    for (int64_t i = 0; i < cells.count; ++i) {
        if (!is_word_named(cells.cells[i], "gradient")) continue;
        int64_t at = i + 1;
        if (at < cells.count && cells.cells[at].type == TypeCode::Pair) ++at;
        // A gradient that runs off the end of the block stops the search, so no gradient is
        // returned.
        if (at + 1 >= cells.count) break;
        const Value& from = cells.cells[at];
        const Value& to = cells.cells[at + 1];
        if (from.type == TypeCode::Tuple && to.type == TypeCode::Tuple)
            return {true, tuple_colour(from), tuple_colour(to)};
        // Resumes after the two cells just checked, so those cells are not taken as the start of
        // another gradient.
        i = at + 1;
    }
    return {};
}

// A rectangle in target pixels, inclusive.
struct PixelRect {
    // Both corners are inclusive, so a one-pixel rectangle has x1 == x2 and y1 == y2.
    int64_t x1, y1, x2, y2;
    bool empty() const { return x1 > x2 || y1 > y2; }
    // The result can be empty, for example when the two rectangles do not meet; callers test it
    // with empty().
    PixelRect intersect(const PixelRect& other) const {
        return {std::max(x1, other.x1), std::max(y1, other.y1), std::min(x2, other.x2),
                std::min(y2, other.y2)};
    }
};

// The clip window as raster_window reports it for the target, in target pixels.
PixelRect clip_rect(const RasterTarget& target) {
    RasterWindow window = raster_window(target);
    return {window.x1, window.y1, window.x2, window.y2};
}

// Turns the clip on and replaces all four bounds. Every caller here first intersects the new
// rectangle with the current clip, so painting only ever narrows it.
void set_clip(RasterTarget& target, const PixelRect& rect) {
    target.clip.on = true;
    target.clip.x1 = rect.x1;
    target.clip.y1 = rect.y1;
    target.clip.x2 = rect.x2;
    target.clip.y2 = rect.y2;
}

// Puts the target's clip back when painting ends, also when language code run during the
// paint unwinds through it.
class ClipRestorer {
public:
    // The clip is copied when the restorer is built and written back in the destructor. Copying is
    // deleted so that the clip is restored exactly once.
    explicit ClipRestorer(RasterTarget& target) : target_(target), saved_(target.clip) {}
    ~ClipRestorer() { target_.clip = saved_; }
    ClipRestorer(const ClipRestorer&) = delete;
    ClipRestorer& operator=(const ClipRestorer&) = delete;

private:
    RasterTarget& target_;
    RasterClip saved_;
};

// Face rows first to last of a face `height` rows high at target row `top` that the clip
// shows; from > to when none.
struct RowSpan {
    int64_t from, to;
};
// Rows are in face coordinates. For a face at top 10, 20 rows high, with a clip covering rows
// 15..100, this gives rows 5..19.
RowSpan visible_rows(const RasterTarget& target, int64_t top, int64_t height) {
    PixelRect clip = clip_rect(target);
    return {std::max<int64_t>(0, clip.y1 - top), std::min(height - 1, clip.y2 - top)};
}

// Vertical gradient rows over width × height at (left, top): row i gets t from `t_of`.
template <typename RowT>
void fill_gradient_rows(RasterTarget& target, int64_t left, int64_t top, int64_t width,
                        int64_t height, const Gradient& gradient, RowT t_of) {
    // Only the rows the clip shows are filled, but t_of is still given the face row, so a partly
    // hidden gradient keeps the colours of the full one.
    RowSpan rows = visible_rows(target, top, height);
    for (int64_t i = rows.from; i <= rows.to; ++i)
        raster_fill_rect(target, left, top + i, left + width - 1, top + i,
                         mix_colour(gradient.from, gradient.to, t_of(i)));
}

// `top` is the row of this area within the window's client area, and `full_height` is the client
// height. The gradient therefore spans the whole client area, and a band painted alone matches
// what it would be in a full fill.
void fill_window_background(RasterTarget& target, int64_t left, int64_t top_in_target,
                            const Value& window_face, int64_t top, int64_t width,
                            int64_t height, int64_t full_height) {
    Gradient gradient = window_gradient(object_field(window_face, "effect"));
    if (gradient.on) {
        // With no rows there is nothing to fill.
        if (height <= 0) return;
        // Avoids division by zero for a client area 0 or 1 rows high. For example, with
        // full_height 101 and top 50, target row 0 gets t = 50 * 255 / 100 = 127.
        int64_t divisor = full_height < 2 ? 1 : full_height - 1;
        // Rows beyond the client area (a canvas reaching past it) keep the end colour.
        fill_gradient_rows(target, left, top_in_target, width, height, gradient, [&](int64_t i) {
            int64_t row = saturating_add(top, i);
            return std::clamp<int64_t>(saturating_multiply(row, 255) / divisor, 0, 255);
        });
        return;
    }
    // Without a gradient, the window's own colour is used, or the default grey when it is not a
    // tuple.
    Value colour = object_field(window_face, "color");
    raster_fill_rect(target, left, top_in_target, left + width - 1, top_in_target + height - 1,
                     colour.type == TypeCode::Tuple ? tuple_colour(colour) : DEFAULT_BACKGROUND);
}

// The aliased polygon fill (alternating rule; a pixel is inside when its centre is) and its
// one-pixel outline, in target pixels.
void fill_polygon_aliased(RasterTarget& target, const int64_t* xs, const int64_t* ys, int count,
                          RasterColour colour) {
    // Only called with seven points here. An empty list would make min_element return end, which
    // must not be dereferenced.
    int64_t top = *std::min_element(ys, ys + count);
    int64_t bottom = *std::max_element(ys, ys + count);
    PixelRect clip = clip_rect(target);
    std::vector<double> crossings;
    // Only scanlines inside both the polygon's vertical extent and the clip are processed.
    for (int64_t y = std::max(top, clip.y1); y <= std::min(bottom, clip.y2); ++y) {
        double centre = static_cast<double>(y) + 0.5;
        crossings.clear();
        for (int k = 0; k < count; ++k) {
            // Edge k runs from vertex k - 1 to vertex k, wrapping so that the last vertex joins
            // the first.
            double xa = static_cast<double>(xs[(k + count - 1) % count]);
            double ya = static_cast<double>(ys[(k + count - 1) % count]);
            double xb = static_cast<double>(xs[k]), yb = static_cast<double>(ys[k]);
            // The half-open test counts a vertex shared by two edges once, and never counts a
            // horizontal edge, which would otherwise divide by zero.
            if ((ya <= centre && centre < yb) || (yb <= centre && centre < ya))
                crossings.push_back(xa + (centre - ya) / (yb - ya) * (xb - xa));
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings are paired as in/out spans; an odd leftover crossing is ignored.
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // A span takes the pixels whose centres lie in [crossing, next crossing). Crossings
            // 2.3 and 5.7 give ceil(1.8) = 2 through ceil(5.2) - 1 = 5, whose centres are 2.5 to
            // 5.5.
            int64_t from = raster_truncate(std::ceil(crossings[k] - 0.5));
            int64_t to = raster_truncate(std::ceil(crossings[k + 1] - 0.5)) - 1;
            raster_fill_rect(target, from, y, to, y, colour);
        }
    }
    // The outline adds the boundary pixels that the centre rule leaves out, so thin parts of the
    // shape still show.
    for (int k = 0; k < count; ++k) {
        int next = (k + 1) % count;
        raster_thick_line(target, xs[k], ys[k], xs[next], ys[next], colour, 1);
    }
}

// The arrow: seven template points of an up arrow, turned, scaled and centred.
void paint_arrow(RasterTarget& target, int64_t left, int64_t top, int64_t width, int64_t height,
                 const EffectSettings& effect) {
    // The template is an up arrow with its tip at y = -0.9, since target y grows downward. Its
    // shaft is 0.4 wide and its head 1.0 wide.
    static constexpr double TEMPLATE_X[7] = {-0.2, 0.2, 0.2, 0.5, 0, -0.5, -0.2};
    static constexpr double TEMPLATE_Y[7] = {0.9, 0.9, -0.15, -0.15, -0.9, -0.15, -0.15};
    // For a 40x20 face with factor 0.7, the radius is 20 * 0.7 / 2 = 7 around the centre (20, 10),
    // so the tip lands near row 10 - 6.3.
    double radius = static_cast<double>(std::min(width, height)) * effect.arrow_factor * 0.5;
    double cx = static_cast<double>(width) / 2, cy = static_cast<double>(height) / 2;
    // With y pointing down, positive degrees turn the arrow clockwise on screen: 90 moves the tip
    // from (0, -0.9) to (0.9, 0), pointing right.
    double angle = static_cast<double>(effect.arrow_degrees) * std::numbers::pi / 180;
    double cosine = std::cos(angle), sine = std::sin(angle);
    int64_t xs[7], ys[7];
    for (int k = 0; k < 7; ++k) {
        double x = TEMPLATE_X[k], y = TEMPLATE_Y[k];
        xs[k] = left + raster_round(cx + radius * (x * cosine - y * sine));
        ys[k] = top + raster_round(cy + radius * (x * sine + y * cosine));
    }
    fill_polygon_aliased(target, xs, ys, 7, effect.arrow_colour);
}

// Only used in debug traces; any value that is not a pair prints as "?".
std::string molded_or_unknown(const Value& value) {
    if (value.type != TypeCode::Pair) return "?";
    Value text = mold_to_string(value, MoldMode::Mold);
    return std::string(text.series->text());
}

// Paragraph and font settings of a face's text.
struct TextSettings {
    // When the font colour is a tuple, the shadow colour becomes that colour with each channel
    // divided by 4; otherwise both stay black.
    RasterColour colour = BLACK, shadow_colour = BLACK;
    bool shadow = false;
    // Offset of the shadow copy from the main text, in pixels.
    PairPayload shadow_offset{0, 0};
    int align = 0, valign = 0;  // 0 left/top, 1 centre/middle, 2 right/bottom
    PairPayload origin{0, 0}, margin{0, 0};
    // Passed to layout_text_lines together with the wrap flag and the wrap width.
    int64_t tab_width = DEFAULT_TAB_WIDTH;
    bool wrap = false;
};

// Both axes of a pair are passed through raster_saturate; any other value gives the same fallback
// for both axes.
PairPayload pair_or(const Value& value, int64_t fallback) {
    if (value.type == TypeCode::Pair)
        return {raster_saturate(value.pair.x), raster_saturate(value.pair.y)};
    return {fallback, fallback};
}

// Without a `para` object, origin and margin stay 0x0 and wrapping is off. With one, a missing
// origin or margin becomes 2x2, and wrapping is on unless `wrap?` is a logic value.
TextSettings text_settings(const Value& face) {
    TextSettings settings;
    Value font = object_field(face, "font");
    if (font.type == TypeCode::Object) {
        Value colour = object_field(font, "color");
        if (colour.type == TypeCode::Tuple) {
            settings.colour = tuple_colour(colour);
            settings.shadow_colour = {static_cast<uint8_t>(settings.colour.red / 4),
                                      static_cast<uint8_t>(settings.colour.green / 4),
                                      static_cast<uint8_t>(settings.colour.blue / 4)};
        }
        Value align = object_field(font, "align");
        // Any `align` other than the words center or right, including none, means left; valign
        // works the same way with middle and bottom.
        settings.align = is_word_named(align, "center") ? 1 : is_word_named(align, "right") ? 2 : 0;
        Value valign = object_field(font, "valign");
        settings.valign =
            is_word_named(valign, "middle") ? 1 : is_word_named(valign, "bottom") ? 2 : 0;
        Value shadow = object_field(font, "shadow");
        // A shadow is drawn only for a pair offset that is not 0x0.
        if (shadow.type == TypeCode::Pair) {
            settings.shadow_offset = pair_or(shadow, 0);
            settings.shadow = shadow.pair.x != 0 || shadow.pair.y != 0;
        }
    }
    Value para = object_field(face, "para");
    if (para.type == TypeCode::Object) {
        settings.origin = pair_or(object_field(para, "origin"), DEFAULT_PARA_SPACING);
        settings.margin = pair_or(object_field(para, "margin"), DEFAULT_PARA_SPACING);
        Value tabs = object_field(para, "tabs");
        // Only a positive integer changes the tab width; anything else keeps 40.
        if (tabs.type == TypeCode::Integer && tabs.integer > 0) settings.tab_width = tabs.integer;
        Value wrap = object_field(para, "wrap?");
        settings.wrap = wrap.type == TypeCode::Logic ? wrap.logic : true;
    }
    return settings;
}

// One Painter serves one canvas. depth_ and visits_ are shared by the whole face tree, so the
// visit budget bounds all children and pane rows together, not each level on its own.
class Painter {
public:
    Painter(RasterTarget& target, FacePaintHost& host) : target_(target), host_(host) {}

    // Paints `face` (width × height) with its top-left at target pixel (left, top), inside
    // the current clip.
    void paint_face(const Value& face, int64_t left, int64_t top, int64_t width, int64_t height,
                    const CanvasPlacement* placement, bool paint_text) {
        // Layers are painted in order: window background (only for the root, which has a
        // placement), colour, gradient, arrow, draw block, edge, image, text, then children. Each
        // later layer can cover earlier ones; for example, an image covers the edge.
        Value image = object_field(face, "image");
        Value effect = object_field(face, "effect");
        EffectSettings settings = scan_effect(effect);

        if (placement) {
            if (placement->window_face.type == TypeCode::Object)
                fill_window_background(target_, left, top, placement->window_face,
                                       placement->top, width, height, placement->client_height);
            else
                raster_fill_rect(target_, left, top, left + width - 1, top + height - 1,
                                 DEFAULT_BACKGROUND);
        }
        Value colour = object_field(face, "color");
        if (colour.type == TypeCode::Tuple)
            raster_fill_rect(target_, left, top, left + width - 1, top + height - 1,
                             tuple_colour(colour));
        if (settings.gradient.on && height > 0)
            fill_gradient_rows(target_, left, top, width, height, settings.gradient,
                               [&](int64_t i) { return height == 1 ? 0 : i * 255 / (height - 1); });
        if (settings.arrow) paint_arrow(target_, left, top, width, height, settings);
        paint_draw_block(effect, left, top, width, height);
        paint_edge(face, left, top, width, height);
        if (has_pixels(image)) paint_image(image.image, settings, left, top, width, height);
        if (paint_text) paint_text_of(face, left, top, width, height);
        paint_children(face, left, top);
    }

private:
    void paint_draw_block(const Value& effect, int64_t left, int64_t top, int64_t width,
                          int64_t height) {
        // An empty face has no pixels to draw into.
        if (width <= 0 || height <= 0) return;
        if (effect.type != TypeCode::Block && effect.type != TypeCode::Object) return;
        Value commands = effect_draw_block(effect);
        if (commands.type != TypeCode::Block) return;
        // Only the part of the face the clip shows, with one more pixel on each side so that
        // the emboss filter sees the same neighbours as in a drawing of the whole face.
        PixelRect face_rect{left, top, left + width - 1, top + height - 1};
        // For a 100x100 face at the origin with a clip of 10..19 on both axes, shown is 10..19 and
        // the drawn part is 9..20, a 12x12 image.
        PixelRect shown = face_rect.intersect(clip_rect(target_));
        if (shown.empty()) return;
        PixelRect part = PixelRect{shown.x1 - 1, shown.y1 - 1, shown.x2 + 1, shown.y2 + 1}
                             .intersect(face_rect);
        Value drawing = view_make_image(part.x2 - part.x1 + 1, part.y2 - part.y1 + 1, 0);
        Image* pixels = drawing.image;
        int64_t count = int64_t{pixels->width} * pixels->height;
        // blit_image treats the fourth byte as transparency (255 means invisible). Setting it on
        // every pixel lets the layers below show wherever the commands draw nothing.
        for (int64_t p = 0; p < count; ++p) pixels->pixels[p * 4 + 3] = 255;
        // The commands receive the part's offset within the face and the face's full height, and
        // draw into the part-sized image.
        run_draw_part(pixels, commands, DrawPart{part.x1 - left, part.y1 - top, height});
        blit_image(target_, pixels, part.x1, part.y1, pixels->width, pixels->height);
    }

    void paint_edge(const Value& face, int64_t left, int64_t top, int64_t width, int64_t height) {
        // No edge object, a size that is not a pair, or a size that is not positive on either axis
        // draws nothing. Otherwise the edge is always one pixel, whatever the size.
        Value edge = object_field(face, "edge");
        if (edge.type != TypeCode::Object) return;
        Value size = object_field(edge, "size");
        if (size.type != TypeCode::Pair || (size.pair.x <= 0 && size.pair.y <= 0)) return;
        Value colour = object_field(edge, "color");
        RasterColour pen = colour.type == TypeCode::Tuple ? tuple_colour(colour) : DEFAULT_EDGE;
        // The outline of the rectangle from (1, 1) to (width - 1, height - 1), right and
        // bottom exclusive.
        int64_t x1 = left + 1, y1 = top + 1, x2 = left + width - 2, y2 = top + height - 2;
        // A face narrower or shorter than 3 pixels leaves no room for the inset outline. For width
        // 10, the sides sit at left + 1 and left + 8.
        if (x1 > x2 || y1 > y2) return;
        raster_fill_rect(target_, x1, y1, x2, y1, pen);
        raster_fill_rect(target_, x1, y2, x2, y2, pen);
        raster_fill_rect(target_, x1, y1, x1, y2, pen);
        raster_fill_rect(target_, x2, y1, x2, y2, pen);
    }

    void paint_image(const Image* picture, const EffectSettings& settings, int64_t left,
                     int64_t top, int64_t width, int64_t height) {
        Value embossed;
        // Embossing works on a copy, so the face's own image is never changed.
        if (settings.emboss) {
            embossed = make_image(picture->width, picture->height);
            std::memcpy(embossed.image->pixels, picture->pixels,
                        static_cast<size_t>(picture->width) * picture->height * 4);
            RasterTarget copy = raster_target(embossed.image);
            raster_emboss(copy);
            picture = embossed.image;
        }
        int64_t iw = picture->width, ih = picture->height;
        if (settings.tile) {
            // Tiles are placed by face coordinates, so only the part that meets the clip is
            // walked.
            if (height <= 0) return;
            // Only the tiles that meet the clip.
            PixelRect shown = PixelRect{left, top, left + width - 1, top + height - 1}.intersect(
                clip_rect(target_));
            if (shown.empty()) return;
            // The first tile row is the one at or above the first shown row. With top 0, shown
            // from row 70 and tiles 32 high, it starts at 64. Tiles keep their own size, and the
            // clip trims partial ones.
            for (int64_t y = (shown.y1 - top) / ih * ih; y < height && top + y <= shown.y2; y += ih)
                for (int64_t x = (shown.x1 - left) / iw * iw; x < width && left + x <= shown.x2;
                     x += iw)
                    blit_image(target_, picture, left + x, top + y, iw, ih);
        } else if (settings.fit) {
            // `fit` stretches the image to the face size.
            blit_image(target_, picture, left, top, width, height);
        } else if (iw > width || ih > height) {
            // An image larger than the face on either axis is centred at its own size and cropped
            // by the clip; a 100-wide image on a 60-wide face starts 20 pixels to the left.
            blit_image(target_, picture, left + (width - iw) / 2, top + (height - ih) / 2, iw, ih);
        } else {
            // An image that fits within the face without `fit` is still stretched to the face
            // size.
            blit_image(target_, picture, left, top, width, height);
        }
    }

    void paint_text_of(const Value& face, int64_t left, int64_t top, int64_t width,
                       int64_t height) {
        std::string text = face_text(face);
        if (text.empty()) return;
        TextSettings settings = text_settings(face);
        int64_t line_height = std::max(MIN_LINE_HEIGHT, host_.text_line_height(face));
        FaceFont font = face_font(face);
        // For a face 100 wide with origin 2 and margin 2, lines wrap at 96.
        int64_t wrap_width = std::max(MIN_WRAP_WIDTH, width - settings.origin.x - settings.margin.x);
        std::vector<std::string> lines =
            layout_text_lines(text, {font, settings.wrap, wrap_width, settings.tab_width});
        // The block height saturates, so a huge line count cannot overflow the centring
        // arithmetic.
        int64_t block_height = saturating_multiply(line_height, static_cast<int64_t>(lines.size()));
        int64_t y = settings.origin.y;
        // Middle alignment splits the space left between origin and margin. For a face 60 high,
        // origin and margin 2, and three 12-pixel lines: 2 + (60 - 2 - 2 - 36) / 2 = 12. Bottom
        // alignment gives 60 - 2 - 36 = 22. Neither moves text above the origin.
        if (settings.valign == 1)
            y = std::max(settings.origin.y,
                         settings.origin.y +
                             (height - settings.origin.y - settings.margin.y - block_height) / 2);
        else if (settings.valign == 2)
            y = std::max(settings.origin.y, height - settings.margin.y - block_height);
        PixelRect clip = clip_rect(target_);
        for (const std::string& line : lines) {
            // Lines are placed at fixed steps from y, and each step saturates.
            int64_t line_top = top + y;
            // Lines wholly above or below the clip are not drawn.
            if (line_top > clip.y2) break;
            // A line ending above the clip is skipped, but y still advances so the following lines
            // keep their places.
            if (line_top + line_height > clip.y1) {
                int64_t line_width = text_width(line, font);
                int64_t x = settings.origin.x;
                // Alignment works within the wrap width and has no floor, so a line wider than
                // that width starts left of the origin when centred or right-aligned.
                if (settings.align == 1)
                    x += (wrap_width - line_width) / 2;
                else if (settings.align == 2)
                    x += wrap_width - line_width;
                // The shadow is drawn first so the main text lies on top of it.
                if (settings.shadow)
                    host_.draw_text_line(target_, left + x + settings.shadow_offset.x,
                                         line_top + settings.shadow_offset.y, line, face,
                                         settings.shadow_colour);
                host_.draw_text_line(target_, left + x, line_top, line, face, settings.colour);
            }
            y = saturating_add(y, line_height);
        }
    }

    void paint_children(const Value& face, int64_t left, int64_t top) {
        // Children past PAINT_MAX_LEVEL levels below the root are not painted, nor are their own
        // children.
        if (depth_ + 1 > PAINT_MAX_LEVEL) return;
        Value pane = object_field(face, "pane");
        if (pane.type == TypeCode::Object) {
            paint_child(pane, left, top);
        } else if (pane.type == TypeCode::Block && pane.series) {
            // The pane is read again for every child: a redraw function may change it.
            for (int64_t i = std::max<int32_t>(pane.position, 0); i < pane.series->length; ++i) {
                Value child = pane.series->cells()[i];
                paint_child(child, left, top);
            }
        } else if (is_face_function(pane)) {
            paint_iterated_pane(face, pane, left, top);
        }
    }

    void paint_iterated_pane(const Value& face, const Value& function, int64_t left, int64_t top) {
        // The pane function is called with the face and row ids counting from 1. It stops at the
        // first failed call or non-object result (such as none), at PAINT_MAX_PANE_ROWS, or when
        // the shared visit budget runs out.
        for (int id = 1; id <= PAINT_MAX_PANE_ROWS; ++id) {
            if (visits_ >= PAINT_VISIT_BUDGET) return;
            Value args[2] = {face, make_integer(id)};
            Value row = make_none();
            bool ok = host_.call_guarded(function, args, 2, row);
            if (view_debug_on())
                view_trace("[pane-draw] id=%d ok=%d type=%d text=%s size=%s off=%s\n", id, ok ? 1 : 0,
                           static_cast<int>(row.type), face_text(row).c_str(),
                           molded_or_unknown(object_field(row, "size")).c_str(),
                           molded_or_unknown(object_field(row, "offset")).c_str());
            if (!ok || row.type != TypeCode::Object) return;
            // Every row is placed from the parent's origin; the row's own offset field positions
            // it.
            paint_child(row, left, top);
        }
    }

    // Where a child lies, read from its fields; false when it is not to be painted.
    struct ChildBox {
        // Left and top are in target pixels; width and height are the face's size after
        // raster_saturate.
        int64_t left, top, width, height;
    };
    bool child_box(const Value& child, int64_t parent_left, int64_t parent_top, ChildBox& box) {
        Value visible = object_field(child, "visible?");
        // Only a logic false hides a child; a missing or non-logic `visible?` counts as visible.
        if (visible.type == TypeCode::Logic && !visible.logic) return false;
        Value size = object_field(child, "size");
        if (size.type != TypeCode::Pair || size.pair.x <= 0 || size.pair.y <= 0) return false;
        // A missing offset places the child at the parent's top-left.
        PairPayload offset = pair_or(object_field(child, "offset"), 0);
        box = {parent_left + offset.x, parent_top + offset.y, raster_saturate(size.pair.x),
               raster_saturate(size.pair.y)};
        // Culled against what the clip shows, so that children above or left of a scrolled
        // parent's origin still paint their visible part.
        PixelRect rect{box.left, box.top, box.left + box.width - 1, box.top + box.height - 1};
        // For a parent at x 0, a child at offset -50x0 and size 40x10 ends at x -11, so it is
        // culled. One at -35x0 still shows its last five columns.
        return !rect.intersect(clip_rect(target_)).empty();
    }

    void paint_child(const Value& child, int64_t parent_left, int64_t parent_top) {
        if (child.type != TypeCode::Object) return;
        // The budget is taken before the box check, so hidden and culled children also use it up.
        if (visits_ >= PAINT_VISIT_BUDGET) return;
        ++visits_;
        if (view_debug_on())
            view_trace("[child-draw] depth=%d text=%s pane=%d size=%s off=%s\n", depth_,
                       face_text(child).c_str(), static_cast<int>(object_field(child, "pane").type),
                       molded_or_unknown(object_field(child, "size")).c_str(),
                       molded_or_unknown(object_field(child, "offset")).c_str());
        ChildBox box;
        if (!child_box(child, parent_left, parent_top, box)) return;
        Value redraw = object_field(object_field(child, "feel"), "redraw");
        // The redraw handler gets the child, the word draw and 0; its result is ignored and it
        // runs before the child's box is finalised.
        if (is_face_function(redraw)) {
            Value args[3] = {child, make_word(TypeCode::Word, "draw"), make_integer(0)};
            Value ignored = make_none();
            host_.call_guarded(redraw, args, 3, ignored);
            // The redraw function may have moved, resized or hidden the face.
            if (!child_box(child, parent_left, parent_top, box)) return;
        }
        // The clip is narrowed to the child's box for its whole subtree. If language code unwinds
        // out of the child's paint, the restore below is skipped and paint_canvas's ClipRestorer
        // puts the outer clip back.
        RasterClip saved = target_.clip;
        set_clip(target_, PixelRect{box.left, box.top, box.left + box.width - 1,
                                    box.top + box.height - 1}
                              .intersect(clip_rect(target_)));
        ++depth_;
        // Children never get a placement, so only the root paints a window background, and
        // children always paint their text.
        paint_face(child, box.left, box.top, box.width, box.height, nullptr, true);
        --depth_;
        target_.clip = saved;
    }

    RasterTarget& target_;
    FacePaintHost& host_;
    int depth_ = 0;
    int64_t visits_ = 0;
};

// (from * n / 4) per channel, for the button's shaded colours.
RasterColour scaled_colour(RasterColour colour, int numerator, int denominator) {
    // Truncating integer scaling: 212 scaled by 3/4 gives 159, and by 2/3 gives 141.
    return {static_cast<uint8_t>(colour.red * numerator / denominator),
            static_cast<uint8_t>(colour.green * numerator / denominator),
            static_cast<uint8_t>(colour.blue * numerator / denominator)};
}

}  // namespace

void paint_canvas(RasterTarget& target, const Value& face, int64_t width, int64_t height,
                  const CanvasPlacement& placement, FacePaintHost& host) {
    // A target with no pixels, or a canvas with no area, paints nothing and leaves the clip alone.
    if (!target.pixels || width <= 0 || height <= 0) return;
    ClipRestorer restore(target);
    width = raster_saturate(width);
    height = raster_saturate(height);
    // The canvas covers target pixels from (0, 0) and is limited to what the current clip already
    // allows; if nothing is left, the painter is not built.
    set_clip(target, PixelRect{0, 0, width - 1, height - 1}.intersect(clip_rect(target)));
    if (clip_rect(target).empty()) return;
    Painter painter(target, host);
    painter.paint_face(face, 0, 0, width, height, &placement, placement.paint_text);
}

void paint_window_background(RasterTarget& target, const Value& window_face, int64_t top,
                             int64_t width, int64_t height, int64_t full_height) {
    if (!target.pixels) return;
    // The band is filled from the target's own top-left, with every size saturated first.
    fill_window_background(target, 0, 0, window_face, raster_saturate(top),
                           raster_saturate(width), raster_saturate(height),
                           raster_saturate(full_height));
}

void paint_owner_button(RasterTarget& target, const Value& face, bool pressed, bool disabled,
                        FacePaintHost& host) {
    if (!target.pixels) return;
    Value colour = object_field(face, "color");
    // The button fills the whole target rather than a face-sized rectangle.
    RasterColour fill = colour.type == TypeCode::Tuple ? tuple_colour(colour) : BUTTON_FACE;
    Value edge_colour = object_field(object_field(face, "edge"), "color");
    RasterColour frame = DEFAULT_EDGE, highlight = BUTTON_HIGHLIGHT, shadow = BUTTON_SHADOW;
    if (edge_colour.type == TypeCode::Tuple) {
        frame = tuple_colour(edge_colour);
        // With an edge colour, the highlight moves each channel three quarters of the way to 255
        // and the shadow halves it. The default frame colour 110 gives (110 + 765) / 4 = 218.
        highlight = {static_cast<uint8_t>((frame.red + 3 * 255) / 4),
                     static_cast<uint8_t>((frame.green + 3 * 255) / 4),
                     static_cast<uint8_t>((frame.blue + 3 * 255) / 4)};
        shadow = scaled_colour(frame, 1, 2);
    }
    Value font_colour = object_field(object_field(face, "font"), "color");
    RasterColour text_colour = font_colour.type == TypeCode::Tuple ? tuple_colour(font_colour) : BLACK;
    // Disabled takes precedence over pressed: grey text and a fill at two thirds. Pressed alone
    // only darkens the fill to three quarters; the rings are not swapped.
    if (disabled) {
        text_colour = BUTTON_DISABLED_TEXT;
        fill = scaled_colour(fill, 2, 3);
    } else if (pressed) {
        fill = scaled_colour(fill, 3, 4);
    }
    int64_t right = target.width - 1, bottom = target.height - 1;
    raster_fill_rect(target, 0, 0, right, bottom, fill);
    // The outer ring is the frame colour on all four sides. The inner ring has the highlight on
    // the top and left and the shadow on the bottom and right, painted in that order, so the
    // shadow takes the shared corners.
    for (int ring = 0; ring < 2; ++ring) {
        RasterColour top_left = ring == 0 ? frame : highlight;
        RasterColour bottom_right = ring == 0 ? frame : shadow;
        raster_fill_rect(target, ring, ring, right - ring, ring, top_left);
        raster_fill_rect(target, ring, ring, ring, bottom - ring, top_left);
        raster_fill_rect(target, ring, bottom - ring, right - ring, bottom - ring, bottom_right);
        raster_fill_rect(target, right - ring, ring, right - ring, bottom - ring, bottom_right);
    }
    std::string text = face_text(face);
    if (text.empty()) return;
    // Centred on one line in the rectangle inset by 3 pixels left and right, 1 top and bottom.
    int64_t inner_width = target.width - 6, inner_height = target.height - 2;
    int64_t text_width_pixels = text_width(text, face_font(face));
    int64_t line_height = host.text_line_height(face);
    host.draw_text_line(target, 3 + (inner_width - text_width_pixels) / 2,
                        1 + (inner_height - line_height) / 2, text, face, text_colour);
}

void blit_image(RasterTarget& target, const Image* image, int64_t x, int64_t y, int64_t width,
                int64_t height) {
    // The destination size may differ from the image's size; the image is scaled to it by nearest
    // pixel.
    if (!image || !image->pixels || !target.pixels || width < 1 || height < 1) return;
    x = raster_saturate(x);
    y = raster_saturate(y);
    width = raster_saturate(width);
    height = raster_saturate(height);
    RasterWindow window = raster_window(target);
    // The loops cover only the destination pixels inside the target's window. A destination wholly
    // outside gives from > to, and nothing is written.
    int64_t j_from = std::max<int64_t>(0, window.x1 - x), j_to = std::min(width - 1, window.x2 - x);
    int64_t i_from = std::max<int64_t>(0, window.y1 - y), i_to = std::min(height - 1, window.y2 - y);
    int64_t source_width = image->width, source_height = image->height;
    for (int64_t i = i_from; i <= i_to; ++i) {
        // The source row is i * source_height / height, computed in 128-bit so that large sizes
        // cannot overflow. For a 10-row image drawn 20 rows high, rows 6 and 7 both read source
        // row 3.
        auto source_row = static_cast<int64_t>(__int128{i} * source_height / height);
        const uint8_t* source = image->pixels + source_row * source_width * 4;
        uint8_t* out = target.pixels + ((y + i) * target.width + x + j_from) * 4;
        for (int64_t j = j_from; j <= j_to; ++j, out += 4) {
            auto column = static_cast<int64_t>(__int128{j} * source_width / width);
            const uint8_t* in = source + column * 4;
            // The fourth byte is transparency, so opacity is its complement; fully transparent
            // source pixels are skipped.
            int opacity = 255 - in[3];
            if (opacity == 0) continue;
            int keep = 255 - opacity;
            // The source premultiplied by its opacity (integer division), laid over the
            // target scaled by what the source lets through.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(in[c] * opacity / 255 + (out[c] * keep + 127) / 255);
            // The target's transparency byte is scaled by what the source lets through, so an
            // opaque source pixel sets it to 0.
            out[3] = static_cast<uint8_t>((out[3] * keep + 127) / 255);
        }
    }
}

FaceFontSpec face_font_spec(const Value& face) {
    // A face with no font object gets a 12-pixel face named Arial with no styles.
    FaceFontSpec spec{"Arial", DEFAULT_FONT_HEIGHT, false, false, false};
    Value font = object_field(face, "font");
    if (font.type != TypeCode::Object) return spec;
    Value size = object_field(font, "size");
    if (size.type == TypeCode::Integer) spec.height = std::max(MIN_FONT_HEIGHT, size.integer);
    Value name = object_field(font, "name");
    if (name.type == TypeCode::String && name.series) {
        // The name is read from the string's current position, up to MAX_FONT_NAME bytes.
        ByteRange bytes = value_bytes_from_position(name);
        spec.name = std::string_view(reinterpret_cast<const char*>(bytes.data),
                                     std::min<size_t>(bytes.length, MAX_FONT_NAME));
    }
    Value style = object_field(font, "style");
    auto apply = [&](const Value& word) {
        if (is_word_named(word, "bold")) spec.bold = true;
        if (is_word_named(word, "italic")) spec.italic = true;
        if (is_word_named(word, "underline")) spec.underline = true;
    };
    // Style may be one word or a block of words. Cells that are not words are ignored, as are word
    // names other than bold, italic and underline.
    if (style.type == TypeCode::Word) {
        apply(style);
    } else if (style.type == TypeCode::Block) {
        CellRange words = block_cells(style);
        for (int64_t i = 0; i < words.count; ++i)
            if (words.cells[i].type == TypeCode::Word) apply(words.cells[i]);
    }
    return spec;
}

int headless_line_height(const Value& face) {
    // Capped at 2^20 so that the result fits in an int.
    int64_t height = line_height(face_font(face).size);
    return static_cast<int>(std::min<int64_t>(height, 1 << 20));
}

void headless_draw_text_line(RasterTarget& target, int64_t x, int64_t y, std::string_view text,
                             const Value& face, RasterColour colour) {
    FaceFont font = face_font(face);
    int64_t size = std::min<int64_t>(font.size, 1 << 20);
    // Bitmap glyph scale from the font size: 4 or less gives 1, and larger sizes give (size + 4) /
    // 9 within 1..BITMAP_MAX_SCALE. So 12 gives 1, 14 gives 2 and 23 gives 3.
    int64_t scale = size <= 4 ? 1 : std::clamp<int64_t>((size + 4) / 9, 1, BITMAP_MAX_SCALE);
    // Each glyph at the position the metric model gives it, so that measured layout
    // (wrapping, alignment, tabs) and drawn glyphs agree.
    RasterWindow window = raster_window(target);
    int64_t pen = raster_saturate(x);
    y = raster_saturate(y);
    // The whole line is skipped when its glyph band lies fully above or below the window.
    if (y > window.y2 || y + BITMAP_GLYPH_SIZE * scale <= window.y1) return;
    // Each byte is drawn as its own glyph. The pen stops once it passes the window's right edge,
    // and glyphs wholly left of the window are not drawn but still advance the pen.
    for (char c : text) {
        if (pen > window.x2) break;
        if (pen + BITMAP_GLYPH_SIZE * scale > window.x1)
            bitmap_text(target, pen, y, std::string_view(&c, 1), scale, colour);
        // The pen advances by the metric model's advance, not by the glyph's drawn width, and
        // saturates.
        pen = raster_saturate(pen + char_advance(static_cast<uint8_t>(c), font));
    }
}
