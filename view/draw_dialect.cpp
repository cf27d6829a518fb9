// The draw dialect's walk and commands. One DrawRun holds the graphics state for a run;
// each command reads its arguments from the block, maps points through the transform
// (scale, then rotation, then translation) and hands the shape to the rasteriser.
#include "view/draw_dialect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/context.h"
#include "core/series.h"
#include "core/symbol.h"
#include "natives/args.h"
#include "view/bitmap_font.h"
#include "view/coverage.h"
#include "view/draw_curves.h"
#include "view/raster.h"
#include "view/view_natives.h"
#include "view/view_values.h"

namespace {

// The default pen and fill colour, and the colour that any non-tuple colour argument falls back
// to.
constexpr RasterColour WHITE{255, 255, 255};
constexpr RasterColour BLACK{0, 0, 0};
// Pushes beyond 32 saved states are ignored. Pattern numbers beyond 8 are not read; they stay in
// the block and the walk skips them.
constexpr int STATE_STACK_DEPTH = 32;
constexpr int PATTERN_MAX = 8;
// Multiplies degrees into radians for std::cos and std::sin.
constexpr double DEGREES = std::numbers::pi / 180;

// The order must match COMMAND_NAMES entry for entry, since find_command turns the matching index
// straight into a Command. Count sizes that array.
enum class Command {
    Pen, FillPen, LineWidth, Colour, Flood, Emboss, Line, Box, Polygon, Triangle, Circle,
    Ellipse, Arc, Curve, Spline, Image, Gradient, Text, Font, Translate, Scale, Rotate, Skew,
    Clip, Push, Pop, Reset, AntiAlias, LineCap, LineJoin, LinePattern, Count
};

constexpr std::array<const char*, static_cast<size_t>(Command::Count)> COMMAND_NAMES = {
    "pen",      "fill-pen",  "line-width",  "color",  "flood",   "emboss",    "line",
    "box",      "polygon",   "triangle",    "circle", "ellipse", "arc",       "curve",
    "spline",   "image",     "gradient",    "text",   "font",    "translate", "scale",
    "rotate",   "skew",      "clip",        "push",   "pop",     "reset",     "anti-alias",
    "line-cap", "line-join", "line-pattern"};

// The command a word names, compared by the words' case-folded symbols.
bool find_command(const Value& word, Command& found) {
    // The names are interned once, on the first call. After that a command is found by comparing
    // folded symbol pointers, so spelling case does not matter.
    static const std::array<Symbol*, COMMAND_NAMES.size()> symbols = [] {
        std::array<Symbol*, COMMAND_NAMES.size()> folded{};
        for (size_t i = 0; i < COMMAND_NAMES.size(); ++i)
            folded[i] = intern_symbol(COMMAND_NAMES[i])->folded;
        return folded;
    }();
    // The caller has already checked that the value is a word.
    const Symbol* name = word.word.symbol->folded;
    for (size_t i = 0; i < symbols.size(); ++i) {
        if (symbols[i] == name) {
            found = static_cast<Command>(i);
            return true;
        }
    }
    return false;
}

// Scale first, then rotation, then translation; then the shift from the whole drawing to
// the part the image holds (zero unless the run paints a part).
struct Transform {
    // Set absolutely by translate, not added to.
    double tx = 0, ty = 0;
    // Subtracted last, so points land in the part image's own coordinates.
    double part_left = 0, part_top = 0;
    double sx = 1, sy = 1;
    double degrees = 0;
    double cosine = 1, sine = 0;

    // Cosine and sine are cached here so map needs no trigonometry per point. rotate sets an
    // absolute angle.
    void rotate_to(double d) {
        degrees = d;
        cosine = std::cos(d * DEGREES);
        sine = std::sin(d * DEGREES);
    }
    // Example: sx = 2, 90 degrees (cosine about 0, sine 1), tx = 10 and no part. The point (3, 0)
    // scales to (6, 0), rotates to (0, 6) and moves to (10, 6).
    void map(double x, double y, double& out_x, double& out_y) const {
        double scaled_x = sx * x, scaled_y = sy * y;
        out_x = cosine * scaled_x - sine * scaled_y + tx - part_left;
        out_y = sine * scaled_x + cosine * scaled_y + ty - part_top;
    }
};

// push and pop save and restore only these two. Pens, widths, caps, patterns and font size are not
// on the stack.
struct SavedState {
    Transform transform;
    RasterClip clip;
};

bool is_number(const Value& v) {
    return v.type == TypeCode::Integer || v.type == TypeCode::Decimal;
}

// Only meaningful after is_number; any other type reads the decimal field.
double number_value(const Value& v) {
    return v.type == TypeCode::Integer ? static_cast<double>(v.integer) : v.decimal;
}

// `none` as a value or as the word.
bool is_none(const Value& v) {
    return v.type == TypeCode::None || (v.type == TypeCode::Word && is_word_named(v, "none"));
}

// One instance per drawing. A cursor at_ moves through the block's cells, and each command
// consumes its own arguments by advancing it. State set by one command affects every later one.
class DrawRun {
public:
    DrawRun(Image* image, const Value& commands, const DrawPart& part)
        : target_(raster_target(image)), part_(part) {
        transform_ = fresh_transform();
        CellRange range = block_cells(commands);
        cells_ = range.cells;
        count_ = range.count;
    }

    void run() {
        // Values that are not words, and words that name no command, are skipped one at a time.
        // This is how arguments a command leaves unconsumed get passed over. A command returning
        // false ends the run.
        while (at_ < count_) {
            const Value& element = cells_[at_++];
            Command command;
            if (element.type != TypeCode::Word || !find_command(element, command)) continue;
            if (!run_command(command)) return;
        }
    }

private:
    // ---- Reading the block

    bool at_end() const { return at_ >= count_; }
    // Callers check at_end first; peek does not.
    const Value& peek() const { return cells_[at_]; }
    bool next_is(TypeCode type) const { return !at_end() && peek().type == type; }
    bool next_is_word(const char* name) const {
        return !at_end() && peek().type == TypeCode::Word && is_word_named(peek(), name);
    }
    const Value& take() { return cells_[at_++]; }

    // The pairs that follow, as real image positions (pixel centres) or integer pixels.
    void take_points(bool real) {
        // Consumes consecutive pairs only; the first non-pair stays in place for the walk.
        points_.clear();
        while (next_is(TypeCode::Pair)) {
            const Value& pair = take();
            add_point(static_cast<double>(pair.pair.x), static_cast<double>(pair.pair.y), real);
        }
    }
    void add_point(double x, double y, bool real) {
        double mx, my;
        transform_.map(x, y, mx, my);
        // The 0.5 puts an integer coordinate at its pixel's centre for the coverage rasteriser.
        // The integer branch rounds instead, for the aliased routines.
        if (real)
            points_.add(mx + 0.5, my + 0.5);
        else
            points_.add(static_cast<double>(raster_round(mx)),
                        static_cast<double>(raster_round(my)));
    }
    // Gives whole pixels for the aliased routines: box corners, the aliased circle centre, and
    // image and text positions.
    void map_integer(const Value& pair, int64_t& x, int64_t& y) const {
        double mx, my;
        transform_.map(static_cast<double>(pair.pair.x), static_cast<double>(pair.pair.y), mx, my);
        x = raster_round(mx);
        y = raster_round(my);
    }

    StrokeStyle stroke_style(RasterColour colour, bool with_pattern) const {
        // Without with_pattern the pattern stays null, so the stroke is solid; circles ask for
        // that.
        StrokeStyle style;
        style.colour = colour;
        style.pen_on = pen_on_;
        style.has_second_colour = has_second_colour_;
        style.second_colour = second_colour_;
        style.cap = cap_;
        if (with_pattern) {
            style.pattern = pattern_.data();
            style.pattern_count = pattern_count_;
        }
        return style;
    }

    // Fills (when filling) and strokes the current points, as polygons, arcs and curves do.
    void fill_and_stroke(const PointList& points, bool fill, bool closed) {
        // The fill goes first so the stroke is painted over its edge.
        if (fill && filling_)
            fill_polygon_aa(target_, points.xs.data(), points.ys.data(), points.count(), fill_);
        stroke_polyline(target_, points.xs.data(), points.ys.data(), points.count(),
                        static_cast<double>(line_width_), stroke_style(pen_, true), closed);
    }

    void paint_window(RasterColour colour) {
        // Fills the whole rectangle raster_window reports.
        RasterWindow w = raster_window(target_);
        raster_fill_rect(target_, w.x1, w.y1, w.x2, w.y2, colour);
    }

    // ---- Commands; each returns false when the block ended inside its arguments.

    bool run_command(Command command) {
        switch (command) {
            case Command::Pen: return command_pen();
            case Command::FillPen: return command_fill_pen();
            case Command::LineWidth:
                // The argument is consumed whatever its type; only a block ending here returns
                // false.
                if (at_end()) return false;
                line_width_ = raster_saturate(integer_or_truncated(take(), 1));
                return true;
            case Command::Colour: {
                if (at_end()) return false;
                const Value& colour = take();
                // A non-tuple argument is still consumed and paints black.
                paint_window(colour.type == TypeCode::Tuple ? tuple_colour(colour) : BLACK);
                return true;
            }
            // Floods with the fill colour while filling is on, otherwise with the pen.
            case Command::Flood: paint_window(filling_ ? fill_ : pen_); return true;
            case Command::Emboss: raster_emboss(target_); return true;
            case Command::Line: command_line(); return true;
            case Command::Box: return command_box();
            case Command::Polygon:
                take_points(true);
                // Fewer than three pairs draw nothing, but they are still consumed.
                if (points_.count() >= 3) fill_and_stroke(points_, true, true);
                return true;
            case Command::Triangle: return command_triangle();
            case Command::Circle:
            case Command::Ellipse: return command_circle();
            case Command::Arc: return command_arc();
            case Command::Curve:
            // Curves and splines consume what they find and never end the run.
            case Command::Spline: command_curve(command == Command::Spline); return true;
            case Command::Image: return command_image();
            case Command::Gradient: command_gradient(); return true;
            case Command::Text: return command_text();
            case Command::Font: return command_font();
            case Command::Translate:
                if (at_end()) return false;
                // A non-pair argument is left for the walk, and the translation stays as it was.
                if (next_is(TypeCode::Pair)) {
                    const Value& pair = take();
                    transform_.tx = static_cast<double>(pair.pair.x);
                    transform_.ty = static_cast<double>(pair.pair.y);
                }
                return true;
            case Command::Scale: return command_scale();
            case Command::Rotate:
                if (at_end()) return false;
                // The angle is set, not added, and the argument is consumed whatever its type.
                transform_.rotate_to(static_cast<double>(integer_or_truncated(take(), 0)));
                return true;
            case Command::Skew:
                if (at_end()) return false;
                // Skew's argument is consumed and ignored.
                take();
                return true;
            case Command::Clip: return command_clip();
            case Command::Push:
                // A push past the 32nd is dropped, so the matching pop restores an older state.
                if (depth_ < STATE_STACK_DEPTH) stack_[depth_++] = {transform_, target_.clip};
                return true;
            case Command::Pop:
                // Pop with nothing saved changes nothing.
                if (depth_ > 0) {
                    --depth_;
                    transform_ = stack_[depth_].transform;
                    target_.clip = stack_[depth_].clip;
                }
                return true;
            case Command::Reset:
                // Pens, fill, line width, pattern and font size survive a reset.
                transform_ = fresh_transform();
                target_.clip = RasterClip();
                depth_ = 0;
                anti_alias_ = true;
                cap_ = LineCap::Butt;
                return true;
            case Command::AntiAlias: return command_anti_alias();
            case Command::LineCap: return command_line_cap();
            case Command::LineJoin:
                if (at_end()) return false;
                // Joins are not drawn. A word argument is consumed and ignored; anything else
                // stays for the walk.
                if (is_word_kind(peek().type)) take();
                return true;
            case Command::LinePattern: return command_line_pattern();
            // Count is the size marker and names no command.
            case Command::Count: break;
        }
        return true;
    }

    // The pen's colour, and a second colour for a pattern's gaps when a tuple follows.
    bool command_pen() {
        if (at_end()) return false;
        // A tuple sets the colour and none turns the pen off. Any other value is consumed and
        // gives black.
        const Value& value = take();
        if (value.type == TypeCode::Tuple) {
            pen_ = tuple_colour(value);
            pen_on_ = true;
        } else if (is_none(value)) {
            pen_ = WHITE;
            pen_on_ = false;
        } else {
            pen_ = BLACK;
            pen_on_ = true;
        }
        // Every pen command clears the second colour, so the gap colour must be given again after
        // each pen change. A following none is consumed and leaves it cleared.
        has_second_colour_ = false;
        if (next_is(TypeCode::Tuple)) {
            second_colour_ = tuple_colour(take());
            has_second_colour_ = true;
        } else if (!at_end() && is_none(peek())) {
            take();
        }
        return true;
    }

    bool command_fill_pen() {
        if (at_end()) return false;
        const Value& value = take();
        if (value.type == TypeCode::Tuple) {
            fill_ = tuple_colour(value);
            filling_ = true;
        } else if (is_none(value)) {
            // none turns filling off but keeps fill_, which gradient still uses as its default end
            // colour.
            filling_ = false;
        } else {
            fill_ = BLACK;
            filling_ = true;
        }
        return true;
    }

    void command_line() {
        // Anti-aliased lines take real points and go through the stroker with the pattern and cap.
        // Otherwise the points are rounded and each consecutive pair is drawn by
        // raster_thick_line. In that case the casts below only restore the rounded integers, and
        // the pattern and cap do not apply.
        take_points(anti_alias_);
        if (anti_alias_) {
            stroke_polyline(target_, points_.xs.data(), points_.ys.data(), points_.count(),
                            static_cast<double>(line_width_), stroke_style(pen_, true), false);
            return;
        }
        for (int i = 0; i + 1 < points_.count(); ++i)
            raster_thick_line(target_, static_cast<int64_t>(points_.xs[i]),
                              static_cast<int64_t>(points_.ys[i]),
                              static_cast<int64_t>(points_.xs[i + 1]),
                              static_cast<int64_t>(points_.ys[i + 1]), pen_, line_width_);
    }

    bool command_box() {
        // Each corner defaults to 0x0. A non-pair is not consumed but still counts as a corner, so
        // box followed by one pair and then a word draws from that pair to 0x0.
        Value corners[2] = {make_pair(0, 0), make_pair(0, 0)};
        for (Value& corner : corners) {
            if (at_end()) return false;
            if (next_is(TypeCode::Pair)) corner = take();
        }
        Value box[4] = {corners[0], make_pair(corners[1].pair.x, corners[0].pair.y), corners[1],
                        make_pair(corners[0].pair.x, corners[1].pair.y)};
        int64_t xs[4], ys[4];
        // All four corners are mapped, so under rotation the box becomes a turned quadrilateral
        // rather than an axis-aligned rectangle.
        for (int i = 0; i < 4; ++i) map_integer(box[i], xs[i], ys[i]);
        if (filling_) raster_fill_box_scanlines(target_, xs, ys, fill_);
        for (int i = 0; i < 4; ++i) {
            int next = (i + 1) % 4;
            raster_thick_line(target_, xs[i], ys[i], xs[next], ys[next], pen_, line_width_);
        }
        return true;
    }

    bool command_triangle() {
        // Reading stops without drawing at the first non-pair, which stays for the walk. A block
        // ending first returns false.
        points_.clear();
        for (int i = 0; i < 3; ++i) {
            if (at_end()) return false;
            if (!next_is(TypeCode::Pair)) return true;  // nothing drawn; the walk resumes here
            const Value& pair = take();
            add_point(static_cast<double>(pair.pair.x), static_cast<double>(pair.pair.y), true);
        }
        fill_and_stroke(points_, true, true);
        return true;
    }

    // The optional centre and the radii (a pair, or one number) shared by circles and arcs.
    // False when the block ends first.
    bool take_centre_and_radii(Value& centre, double& rx, double& ry, bool truncate) {
        // Circles pass truncate, so a decimal radius is cut to an integer; arcs keep it. A missing
        // or non-numeric radius leaves both radii 0 and is not consumed.
        centre = make_pair(0, 0);
        if (at_end()) return false;
        if (next_is(TypeCode::Pair)) {
            centre = take();
            if (at_end()) return false;
        }
        rx = ry = 0;
        if (next_is(TypeCode::Pair)) {
            const Value& radii = take();
            rx = static_cast<double>(radii.pair.x);
            ry = static_cast<double>(radii.pair.y);
        } else if (is_number(peek())) {
            const Value& radius = take();
            rx = ry = truncate ? static_cast<double>(integer_or_truncated(radius, 0))
                               : number_value(radius);
        }
        return true;
    }

    bool command_circle() {
        Value centre;
        double rx, ry;
        if (!take_centre_and_radii(centre, rx, ry, true)) return false;
        if (!anti_alias_) {
            int64_t cx, cy;
            map_integer(centre, cx, cy);
            // Aliased path: only the centre goes through the full transform. The radii are scaled
            // by |sx| and |sy| and truncated, so rotation moves the ellipse but does not turn it.
            raster_aliased_ellipse(target_, cx, cy, raster_truncate(std::fabs(transform_.sx) * rx),
                                   raster_truncate(std::fabs(transform_.sy) * ry),
                                   filling_ ? &fill_ : nullptr, pen_);
            return true;
        }
        double cx, cy;
        transform_.map(static_cast<double>(centre.pair.x), static_cast<double>(centre.pair.y), cx,
                       cy);
        cx += 0.5;
        cy += 0.5;
        // The anti-aliased path does the same: the radii are scaled, not rotated, and the points
        // are built around the already mapped centre.
        double radius_x = std::fabs(rx * transform_.sx), radius_y = std::fabs(ry * transform_.sy);
        // Example: scaled radii 10 and 40 give a maximum of 40, so 80 points; small circles get at
        // least 32.
        int n = circle_point_count(std::max(radius_x, radius_y));
        points_.clear();
        for (int i = 0; i < n; ++i) {
            double angle = 2 * std::numbers::pi * i / n;
            points_.add(cx + radius_x * std::cos(angle), cy + radius_y * std::sin(angle));
        }
        // A filled circle is outlined in the fill colour, not the pen, and without the pattern.
        RasterColour colour = filling_ ? fill_ : pen_;
        if (filling_) fill_polygon_aa(target_, points_.xs.data(), points_.ys.data(), n, colour);
        stroke_polyline(target_, points_.xs.data(), points_.ys.data(), n,
                        static_cast<double>(line_width_), stroke_style(colour, false), true);
        return true;
    }

    bool command_arc() {
        Value centre;
        double rx, ry;
        if (!take_centre_and_radii(centre, rx, ry, false)) return false;
        // Start and sweep are optional numbers in degrees and default to 0. A sweep of 0 still
        // gives 8 segments, all at one angle.
        double start = is_number_next() ? number_value(take()) : 0;
        double sweep = is_number_next() ? number_value(take()) : 0;
        bool closed = next_is_word("closed");
        if (closed) take();
        // n segments give n + 1 points, from start to start + sweep. Example: a sweep of 90 gives
        // 45 segments of 2 degrees each.
        int n = arc_segment_count(sweep);
        double cx = static_cast<double>(centre.pair.x), cy = static_cast<double>(centre.pair.y);
        points_.clear();
        for (int i = 0; i <= n; ++i) {
            double angle = (start + sweep * i / n) * DEGREES;
            // Unlike circles, each arc point goes through the transform, so rotation and scale
            // shape the arc itself.
            add_point(cx + rx * std::cos(angle), cy + ry * std::sin(angle), true);
        }
        // closed adds the centre, making a pie slice. An open arc is still filled along its chord
        // while filling is on, since fill is passed as true.
        if (closed) add_point(cx, cy, true);
        fill_and_stroke(points_, true, closed);
        return true;
    }
    bool is_number_next() const { return !at_end() && is_number(peek()); }

    void command_curve(bool spline) {
        // An optional closed word comes first, then an optional integer that is consumed and not
        // used.
        bool closed = next_is_word("closed");
        if (closed) take();
        if (next_is(TypeCode::Integer)) take();
        take_points(true);
        if (points_.count() < 2) return;
        samples_.clear();
        if (spline)
            sample_spline(points_, closed, samples_);
        else
            sample_curve(points_, closed, samples_);
        // Only closed curves are filled. The stroke is passed closed = false because the samplers
        // already end closed curves on their first sample.
        if (closed && filling_)
            fill_polygon_aa(target_, samples_.xs.data(), samples_.ys.data(), samples_.count(),
                            fill_);
        stroke_polyline(target_, samples_.xs.data(), samples_.ys.data(), samples_.count(),
                        static_cast<double>(line_width_), stroke_style(pen_, true), false);
    }

    bool command_image() {
        if (at_end()) return false;
        // A non-image argument is not consumed, and nothing is drawn.
        if (!next_is(TypeCode::Image)) return true;
        const Image* image = take().image;
        Value position = make_pair(0, 0), size = make_pair(0, 0);
        if (next_is(TypeCode::Pair)) position = take();
        if (next_is(TypeCode::Pair)) size = take();
        if (!image || !image->pixels) return true;
        int64_t iw = image->width, ih = image->height;
        // A size of 0 on an axis means the image's own size times |sx| or |sy|. A result below 1
        // falls back to the unscaled size.
        int64_t w = size.pair.x != 0 ? size.pair.x : raster_truncate(iw * std::fabs(transform_.sx));
        int64_t h = size.pair.y != 0 ? size.pair.y : raster_truncate(ih * std::fabs(transform_.sy));
        if (w < 1) w = iw;
        if (h < 1) h = ih;
        w = raster_saturate(w);
        h = raster_saturate(h);
        int64_t tx, ty;
        map_integer(position, tx, ty);
        RasterWindow window = raster_window(target_);
        // Destination offsets are limited to the window relative to tx and ty; with no overlap
        // nothing is copied.
        int64_t x_from = std::max<int64_t>(0, window.x1 - tx),
                x_to = std::min(w - 1, window.x2 - tx);
        int64_t y_from = std::max<int64_t>(0, window.y1 - ty),
                y_to = std::min(h - 1, window.y2 - ty);
        if (x_from > x_to) return true;
        for (int64_t y = y_from; y <= y_to; ++y) {
            // Nearest-neighbour row choice, with the product taken in 128 bits so it cannot
            // overflow. Example: ih = 10, h = 25, y = 24 gives row 240 / 25 = 9.
            auto source_row = static_cast<int64_t>(__int128{ih} * y / h);
            uint8_t* out = target_.pixels + ((ty + y) * target_.width + tx + x_from) * 4;
            for (int64_t x = x_from; x <= x_to; ++x, out += 4) {
                auto source_column = static_cast<int64_t>(__int128{iw} * x / w);
                const uint8_t* in = image->pixels + (source_row * iw + source_column) * 4;
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 0;
            }
        }
        return true;
    }

    void command_gradient() {
        // An optional pair is consumed and ignored. The next two values, of any type, are taken as
        // the colours: non-tuples give black, and the defaults are the pen and fill.
        if (next_is(TypeCode::Pair)) take();
        RasterColour from = pen_, to = fill_;
        if (!at_end()) {
            const Value& colour = take();
            from = colour.type == TypeCode::Tuple ? tuple_colour(colour) : BLACK;
        }
        if (!at_end()) {
            const Value& colour = take();
            to = colour.type == TypeCode::Tuple ? tuple_colour(colour) : BLACK;
        }
        RasterWindow window = raster_window(target_);
        // When painting a part, t follows the whole drawing's height and row, so the parts join
        // into one gradient.
        int64_t height = part_.full_height > 0 ? part_.full_height : target_.height;
        for (int64_t y = std::max<int64_t>(window.y1, 0); y <= window.y2; ++y) {
            int64_t whole_row = y + part_.top;
            // Example: height 101, row 50 gives t = 50 * 255 / 100 = 127, so mixing black and
            // white gives 127. A single-row drawing uses t = 0, which avoids dividing by zero.
            int t = height == 1 ? 0 : static_cast<int>(whole_row * 255 / (height - 1));
            auto mix = [t](uint8_t a, uint8_t b) {
                return static_cast<uint8_t>((a * (255 - t) + b * t) / 255);
            };
            RasterColour row{mix(from.red, to.red), mix(from.green, to.green),
                             mix(from.blue, to.blue)};
            raster_fill_rect(target_, window.x1, y, window.x2, y, row);
        }
    }

    bool command_text() {
        static constexpr const char* PLACEMENT_WORDS[] = {"center", "right",  "middle",
                                                          "top",    "bottom", "left"};
        // Placement words are consumed and have no effect on where the text goes.
        while (!at_end() && peek().type == TypeCode::Word &&
               std::any_of(std::begin(PLACEMENT_WORDS), std::end(PLACEMENT_WORDS),
                           [&](const char* w) { return is_word_named(peek(), w); }))
            take();
        if (at_end()) return false;
        Value position = make_pair(0, 0);
        if (next_is(TypeCode::Pair)) {
            position = take();
            if (at_end()) return false;
        }
        // Without a string nothing is drawn and the value stays for the walk. An optional block
        // after the string is consumed and ignored.
        if (!next_is(TypeCode::String)) return true;
        const Value& text = take();
        if (next_is(TypeCode::Block)) take();
        // Font sizes beyond any glyph scale are held first, so the sum cannot overflow.
        int64_t size = std::min<int64_t>(font_size_, 1 << 20);
        // base is size / 9 rounded to nearest, at least 1. Example: 12 gives 16 / 9 = 1, 14 gives
        // 2 and 23 gives 3. It is then scaled by |sx| and rounded.
        int64_t base = size <= 4 ? 1 : (size + 4) / 9;
        int64_t scale = raster_round(static_cast<double>(base) * std::fabs(transform_.sx));
        int64_t x, y;
        map_integer(position, x, y);
        ByteRange bytes = value_bytes_from_position(text);
        // Text uses the fill colour while filling is on, otherwise the pen.
        bitmap_text(target_, x, y,
                    std::string_view(reinterpret_cast<const char*>(bytes.data), bytes.length),
                    scale, filling_ ? fill_ : pen_);
        return true;
    }

    bool command_font() {
        if (at_end()) return false;
        const Value& value = take();
        // A number sets the size directly. A block is searched for size: followed by an integer,
        // the last one winning. A word is looked up and its object's size field read. Any other
        // value is consumed and ignored.
        if (value.type == TypeCode::Integer) {
            font_size_ = value.integer;
        } else if (value.type == TypeCode::Block) {
            CellRange spec = block_cells(value);
            for (int64_t i = 0; i + 1 < spec.count; ++i)
                if (spec.cells[i].type == TypeCode::SetWord &&
                    is_word_named(spec.cells[i], "size") &&
                    spec.cells[i + 1].type == TypeCode::Integer)
                    font_size_ = spec.cells[i + 1].integer;
        } else if (value.type == TypeCode::Word) {
            const Value* named = view_word_value(value);
            if (named) {
                Value size = object_field(*named, "size");
                if (size.type == TypeCode::Integer) font_size_ = size.integer;
            }
        }
        return true;
    }

    bool command_scale() {
        if (at_end()) return false;
        const Value& value = take();
        // A pair sets both factors; any other value gives one factor for both. Scale replaces the
        // factors; it does not multiply them.
        if (value.type == TypeCode::Pair) {
            transform_.sx = static_cast<double>(value.pair.x);
            transform_.sy = static_cast<double>(value.pair.y);
        } else {
            transform_.sx = transform_.sy = static_cast<double>(integer_or_truncated(value, 1));
        }
        return true;
    }

    bool command_clip() {
        // Clipping switches on even when the block ends here and no corner follows.
        target_.clip.on = true;
        if (at_end()) return false;
        if (next_is(TypeCode::Pair)) {
            const Value& corner = take();
            // The corner is in drawing coordinates, shifted by the part offsets but not
            // transformed. Without a corner pair the earlier clip corner stays.
            target_.clip.x1 = raster_saturate(corner.pair.x) - part_.left;
            target_.clip.y1 = raster_saturate(corner.pair.y) - part_.top;
        }
        if (next_is(TypeCode::Pair)) {
            const Value& size = take();
            // The second pair is a size, so x2 = x1 + width. Example: corner 10x10 and size 20x5
            // give columns 10..30 and rows 10..15.
            target_.clip.x2 = target_.clip.x1 + raster_saturate(size.pair.x);
            target_.clip.y2 = target_.clip.y1 + raster_saturate(size.pair.y);
        }
        return true;
    }

    bool command_anti_alias() {
        if (at_end()) return false;
        const Value& value = peek();
        // off, false and none switch anti-aliasing off, and any other word switches it on. A logic
        // value sets it directly; anything else is not consumed and leaves it unchanged.
        if (is_word_kind(value.type)) {
            anti_alias_ = !(is_word_named(value, "off") || is_word_named(value, "false") ||
                            is_word_named(value, "none"));
            take();
        } else if (value.type == TypeCode::Logic) {
            anti_alias_ = value.logic;
            take();
        }
        return true;
    }

    bool command_line_cap() {
        if (at_end()) return false;
        if (!is_word_kind(peek().type)) return true;
        const Value& word = take();
        // projecting means the same as square, and any other word gives butt. A non-word is not
        // consumed.
        if (is_word_named(word, "round"))
            cap_ = LineCap::Round;
        else if (is_word_named(word, "square") || is_word_named(word, "projecting"))
            cap_ = LineCap::Square;
        else
            cap_ = LineCap::Butt;
        return true;
    }

    bool command_line_pattern() {
        // The count is reset before anything is read, so line-pattern none or a non-number
        // argument clears the pattern.
        pattern_count_ = 0;
        if (at_end()) return false;
        if (is_none(peek())) {
            take();
            return true;
        }
        while (pattern_count_ < PATTERN_MAX && !at_end() && is_number(peek()))
            pattern_[pattern_count_++] = std::max(0.0, number_value(take()));
        return true;
    }

    Transform fresh_transform() const {
        // Identity apart from the part offsets, which reset must keep.
        Transform transform;
        transform.part_left = static_cast<double>(part_.left);
        transform.part_top = static_cast<double>(part_.top);
        return transform;
    }

    RasterTarget target_;
    DrawPart part_;
    // cells_ and count_ describe the block being walked, and at_ is the cursor into it.
    const Value* cells_ = nullptr;
    int64_t count_ = 0;
    int64_t at_ = 0;

    // A run starts with a white pen, no fill, line width 1, font size 12, anti-aliasing on and
    // butt caps.
    RasterColour pen_ = WHITE;
    bool pen_on_ = true;
    RasterColour second_colour_ = BLACK;
    bool has_second_colour_ = false;
    RasterColour fill_ = WHITE;
    bool filling_ = false;
    int64_t line_width_ = 1;
    int64_t font_size_ = 12;
    Transform transform_;
    std::array<SavedState, STATE_STACK_DEPTH> stack_;
    // Number of saved states in stack_, at most 32.
    int depth_ = 0;
    bool anti_alias_ = true;
    LineCap cap_ = LineCap::Butt;
    std::array<double, PATTERN_MAX> pattern_{};
    int pattern_count_ = 0;

    // Reused from command to command: points_ holds the mapped points and samples_ the sampled
    // curve.
    PointList points_, samples_;
};

}  // namespace

// Draws the whole drawing: the default part gives no offsets.
void run_draw(Image* image, const Value& commands) { run_draw_part(image, commands, DrawPart{}); }

void run_draw_part(Image* image, const Value& commands, const DrawPart& part) {
    // Nothing happens without an image with pixels and a block of commands.
    if (!image || !image->pixels || commands.type != TypeCode::Block) return;
    DrawRun(image, commands, part).run();
}

const Value* view_word_value(const Value& word) {
    // Looks in the word's own binding, then the current context, then the root one. Returns null
    // for non-words or when none of them has the symbol.
    if (!is_word_kind(word.type)) return nullptr;
    if (word.binding)
        if (const Value* found = lookup_chain(word.binding, word.word.symbol)) return found;
    if (const Value* found = lookup_chain(current_context, word.word.symbol)) return found;
    return lookup_chain(root_context, word.word.symbol);
}

void native_draw(Value& result, Value* args, int count) {
    // An image target is drawn on in place and returned. A pair makes a new image of that size
    // first. Any other target is returned as it is, and the commands are not run.
    const Value& target = arg_at(args, count, 0);
    const Value& commands = arg_at(args, count, 1);
    if (target.type == TypeCode::Image) {
        run_draw(target.image, commands);
        result = target;
    } else if (target.type == TypeCode::Pair) {
        result = view_make_image(target.pair.x, target.pair.y, 0);
        run_draw(result.image, commands);
    } else {
        result = target;
    }
}
