// Coverage masks and everything drawn through them: polygon coverage by 32 sub-scanlines
// under the non-zero winding rule, circles, stroked segments, the compositor, filled
// polygons and solid or dashed polylines.
#include "view/coverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int SUB_SCANLINES = 32;
constexpr int CIRCLE_SIDES = 48;
constexpr double MIN_STROKE_WIDTH = 0.01;
constexpr double DOT_LENGTH = 1e-9;
constexpr double PATTERN_EPSILON = 1e-9;
// A dash or gap shorter than this is drawn this long, and a polyline is cut into at most
// MAX_DASH_PIECES pieces: a pattern of zeros would otherwise cut a line into billions.
constexpr double MIN_DASH_PIECE = 0.25;
constexpr int64_t MAX_DASH_PIECES = int64_t{1} << 20;

// An edge from point a to point b, with the y range in which it crosses sub-scanlines.
struct Edge {
    double xa, ya, xb, yb;
    double y_min, y_max;
    int direction;
};

struct Crossing {
    double x;
    int direction;
};

// A span [x_start, x_end) of one sub-scanline.
struct Span {
    double x_start, x_end;
};

// Scratch reused across calls, so that stroking a polyline's many segments allocates once.
struct PolygonScratch {
    std::vector<Edge> edges;
    std::vector<int> active;
    std::vector<Crossing> crossings;
    std::vector<Span> spans;          // the current row's spans, sub-scanline by sub-scanline
    std::vector<int32_t> full_count;  // per column: sub-scanlines that cover it whole
    std::vector<int32_t> run_end;     // per fully covered column: the column after its run
};

PolygonScratch& scratch() {
    static thread_local PolygonScratch held;
    return held;
}

bool is_finite(double v) { return std::isfinite(v); }

// floor and ceil of a real as an integer, saturated.
int64_t floor_int(double v) { return raster_truncate(std::floor(v)); }
int64_t ceil_int(double v) { return raster_truncate(std::ceil(v)); }

// Builds the edges (closing edge included), sorted by their top; false when a point is not
// finite. Horizontal edges never cross a sub-scanline and are left out.
bool build_edges(std::vector<Edge>& edges, const double* xs, const double* ys, int count) {
    edges.clear();
    for (int k = 0; k < count; ++k) {
        if (!is_finite(xs[k]) || !is_finite(ys[k])) return false;
        int previous = k == 0 ? count - 1 : k - 1;
        double ya = ys[previous], yb = ys[k];
        if (ya == yb) continue;
        edges.push_back(
            {xs[previous], ya, xs[k], yb, std::min(ya, yb), std::max(ya, yb), ya < yb ? 1 : -1});
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& a, const Edge& b) { return a.y_min < b.y_min; });
    return true;
}

// The spans of one sub-scanline at y: crossings sorted by x, a span from where the winding
// sum leaves 0 to where it returns (crossings at the same x count as one step).
void sub_scanline_spans(PolygonScratch& s, size_t& next_edge, double& next_expiry, double y) {
    while (next_edge < s.edges.size() && s.edges[next_edge].y_min <= y) {
        next_expiry = std::min(next_expiry, s.edges[next_edge].y_max);
        s.active.push_back(static_cast<int>(next_edge++));
    }
    // Edges leave the active list only when the first of them has ended.
    if (next_expiry <= y) {
        s.active.erase(std::remove_if(s.active.begin(), s.active.end(),
                                      [&](int e) { return s.edges[e].y_max <= y; }),
                       s.active.end());
        next_expiry = INFINITY;
        for (int e : s.active) next_expiry = std::min(next_expiry, s.edges[e].y_max);
    }
    s.crossings.clear();
    for (int e : s.active) {
        const Edge& edge = s.edges[e];
        double x = edge.xa + (y - edge.ya) / (edge.yb - edge.ya) * (edge.xb - edge.xa);
        s.crossings.push_back({x, edge.direction});
    }
    // Mostly two or four crossings: sorted by insertion, longer lists by std::sort.
    auto by_x = [](const Crossing& a, const Crossing& b) { return a.x < b.x; };
    if (s.crossings.size() <= 8) {
        for (size_t i = 1; i < s.crossings.size(); ++i)
            for (size_t j = i; j > 0 && by_x(s.crossings[j], s.crossings[j - 1]); --j)
                std::swap(s.crossings[j], s.crossings[j - 1]);
    } else {
        std::sort(s.crossings.begin(), s.crossings.end(), by_x);
    }
    int winding = 0;
    double start = 0;
    for (size_t i = 0; i < s.crossings.size();) {
        double x = s.crossings[i].x;
        int before = winding;
        for (; i < s.crossings.size() && s.crossings[i].x == x; ++i)
            winding += s.crossings[i].direction;
        if (before == 0 && winding != 0) start = x;
        if (before != 0 && winding == 0) s.spans.push_back({start, x});
    }
}

// A span's columns within the mask, as [first, last] relative to x0 (empty: first > last).
struct ColumnRange {
    int64_t first, last;
};

ColumnRange span_columns(const CoverageMask& mask, const Span& span) {
    int64_t first = std::max<int64_t>(floor_int(span.x_start) - mask.x0, 0);
    int64_t last = std::min<int64_t>(ceil_int(span.x_end) - 1 - mask.x0, mask.width - 1);
    return {first, last};
}

// One span's share of column m (relative): (min(xe, m + 1) − max(xs, m)) / 32.
inline float span_share(const CoverageMask& mask, const Span& span, int64_t m) {
    double column = static_cast<double>(mask.x0 + m);
    double part = std::min(span.x_end, column + 1) - std::max(span.x_start, column);
    return static_cast<float>(part / SUB_SCANLINES);
}

void widen_row(CoverageMask& mask, int64_t row, int64_t first, int64_t last) {
    mask.row_first[row] = static_cast<int32_t>(std::min<int64_t>(mask.row_first[row], first));
    mask.row_last[row] = static_cast<int32_t>(std::max<int64_t>(mask.row_last[row], last));
}

// Adds one pixel row's spans sub-scanline by sub-scanline, pixel by pixel.
void add_row_plainly(CoverageMask& mask, int64_t row, const std::vector<Span>& spans) {
    float* cells = mask.coverage.data() + row * mask.width;
    for (const Span& span : spans) {
        ColumnRange range = span_columns(mask, span);
        if (range.first > range.last) continue;
        widen_row(mask, row, range.first, range.last);
        for (int64_t m = range.first; m <= range.last; ++m) cells[m] += span_share(mask, span, m);
    }
}

// As add_row_plainly, but the columns that every sub-scanline covers whole get one
// addition of 1 at the end: they end at 1 or more either way, and they receive nothing
// else in this row, since one sub-scanline's spans never overlap.
void add_row_skipping_full_columns(CoverageMask& mask, PolygonScratch& s, int64_t row) {
    int64_t low = mask.width, high = -1;
    for (const Span& span : s.spans) {
        ColumnRange range = span_columns(mask, span);
        if (range.first > range.last) continue;
        low = std::min(low, range.first);
        high = std::max(high, range.last);
    }
    if (low > high) return;
    widen_row(mask, row, low, high);
    std::fill(s.full_count.begin() + low, s.full_count.begin() + high + 2, 0);
    for (const Span& span : s.spans) {
        int64_t whole_first = std::max<int64_t>(ceil_int(span.x_start) - mask.x0, low);
        int64_t whole_end = std::min<int64_t>(floor_int(span.x_end) - mask.x0, high + 1);
        if (whole_first >= whole_end) continue;
        ++s.full_count[whole_first];
        --s.full_count[whole_end];
    }
    // Turn the differences into counts, then mark each full run with the column after it.
    int32_t running = 0;
    for (int64_t m = low; m <= high; ++m) {
        running += s.full_count[m];
        s.full_count[m] = running;
    }
    int64_t after_run = high + 1;
    for (int64_t m = high; m >= low; --m) {
        if (s.full_count[m] == SUB_SCANLINES) {
            s.run_end[m] = static_cast<int32_t>(after_run);
        } else {
            after_run = m;
        }
    }
    float* cells = mask.coverage.data() + row * mask.width;
    for (const Span& span : s.spans) {
        ColumnRange range = span_columns(mask, span);
        for (int64_t m = range.first; m <= range.last;) {
            if (s.full_count[m] == SUB_SCANLINES) {
                m = s.run_end[m];
                continue;
            }
            cells[m] += span_share(mask, span, m);
            ++m;
        }
    }
    for (int64_t m = low; m <= high; ++m)
        if (s.full_count[m] == SUB_SCANLINES) cells[m] += 1.0f;
}

void cover_polygon_with(CoverageMask& mask, const double* xs, const double* ys, int count,
                        bool skip_full_columns) {
    if (count < 1 || mask.coverage.empty()) return;
    PolygonScratch& s = scratch();
    if (!build_edges(s.edges, xs, ys, count) || s.edges.empty()) return;
    double top = s.edges.front().y_min, bottom = top;
    for (const Edge& edge : s.edges) bottom = std::max(bottom, edge.y_max);
    int64_t row_from = std::max(floor_int(top), mask.y0);
    int64_t row_to = std::min(ceil_int(bottom), mask.y0 + mask.height - 1);
    if (skip_full_columns) {
        s.full_count.resize(static_cast<size_t>(mask.width) + 2);
        s.run_end.resize(static_cast<size_t>(mask.width) + 2);
    }
    s.active.clear();
    size_t next_edge = 0;
    double next_expiry = INFINITY;
    for (int64_t row = row_from; row <= row_to; ++row) {
        s.spans.clear();
        for (int j = 0; j < SUB_SCANLINES; ++j) {
            double y = static_cast<double>(row) + (j + 0.5) / SUB_SCANLINES;
            sub_scanline_spans(s, next_edge, next_expiry, y);
        }
        if (skip_full_columns)
            add_row_skipping_full_columns(mask, s, row - mask.y0);
        else
            add_row_plainly(mask, row - mask.y0, s.spans);
    }
}

void add_square(CoverageMask& mask, double x, double y, double side) {
    double h = side / 2;
    double xs[4] = {x - h, x + h, x + h, x - h};
    double ys[4] = {y - h, y - h, y + h, y + h};
    cover_polygon(mask, xs, ys, 4);
}

inline uint8_t blend_channel(double keep, double k, uint8_t old_value, uint8_t new_value) {
    return static_cast<uint8_t>(keep * old_value + k * new_value + 0.5);
}

// The dash state that carries from segment to segment of a dashed polyline.
struct DashState {
    const StrokeStyle& style;
    int index = 0;
    bool dash_on = true;
    double remaining;
    int64_t pieces = 0;

    explicit DashState(const StrokeStyle& s) : style(s), remaining(entry(0)) {}

    double entry(int i) const {
        double length = style.pattern[i];
        return length > MIN_DASH_PIECE ? length : MIN_DASH_PIECE;
    }
};

// Cuts one segment into dash and gap pieces, each stroked with butt caps into its mask.
void dash_segment(DashState& state, CoverageMask& dashes, CoverageMask& gaps, double x1, double y1,
                  double x2, double y2, double width) {
    double dx = x2 - x1, dy = y2 - y1;
    double length = std::sqrt(dx * dx + dy * dy);
    if (!(length >= DOT_LENGTH) || !std::isfinite(length)) return;
    double done = 0;
    while (done < length && state.pieces < MAX_DASH_PIECES) {
        bool last_piece = state.remaining >= length - done;
        double piece = last_piece ? length - done : state.remaining;
        double from = done / length;
        double to = last_piece ? 1.0 : (done + piece) / length;
        stroke_segment(state.dash_on ? dashes : gaps, LineCap::Butt, x1 + dx * from, y1 + dy * from,
                       x1 + dx * to, y1 + dy * to, width);
        ++state.pieces;
        done = last_piece ? length : done + piece;
        state.remaining -= piece;
        if (state.remaining <= PATTERN_EPSILON) {
            state.index = (state.index + 1) % state.style.pattern_count;
            state.dash_on = !state.dash_on;
            state.remaining = state.entry(state.index);
        }
    }
}

}  // namespace

CoverageBounds coverage_bounds(const double* xs, const double* ys, int count) {
    CoverageBounds bounds{0, 0, 0, 0};
    if (count < 1) return bounds;
    bounds = {xs[0], ys[0], xs[0], ys[0]};
    for (int i = 1; i < count; ++i) {
        bounds.min_x = std::min(bounds.min_x, xs[i]);
        bounds.max_x = std::max(bounds.max_x, xs[i]);
        bounds.min_y = std::min(bounds.min_y, ys[i]);
        bounds.max_y = std::max(bounds.max_y, ys[i]);
    }
    return bounds;
}

CoverageMask make_coverage_mask(const RasterTarget& target, const CoverageBounds& bounds,
                                double margin) {
    CoverageMask mask;
    RasterWindow window = raster_window(target);
    bool finite = is_finite(bounds.min_x) && is_finite(bounds.min_y) && is_finite(bounds.max_x) &&
                  is_finite(bounds.max_y) && is_finite(margin);
    int64_t x_from = std::max(floor_int(bounds.min_x - margin), window.x1);
    int64_t x_end = std::min(ceil_int(bounds.max_x + margin), window.x2 + 1);
    int64_t y_from = std::max(floor_int(bounds.min_y - margin), window.y1);
    int64_t y_end = std::min(ceil_int(bounds.max_y + margin), window.y2 + 1);
    mask.x0 = x_from;
    mask.y0 = y_from;
    // An empty mask keeps its 1 × 1 size but no storage: nothing can be added to it.
    if (!finite || x_from >= x_end || y_from >= y_end) return mask;
    mask.width = x_end - x_from;
    mask.height = y_end - y_from;
    mask.coverage.assign(static_cast<size_t>(mask.width * mask.height), 0.0f);
    mask.row_first.assign(static_cast<size_t>(mask.height), static_cast<int32_t>(mask.width));
    mask.row_last.assign(static_cast<size_t>(mask.height), -1);
    return mask;
}

void cover_polygon(CoverageMask& mask, const double* xs, const double* ys, int count) {
    cover_polygon_with(mask, xs, ys, count, true);
}

void cover_polygon_reference(CoverageMask& mask, const double* xs, const double* ys, int count) {
    cover_polygon_with(mask, xs, ys, count, false);
}

void cover_circle(CoverageMask& mask, double cx, double cy, double radius) {
    double xs[CIRCLE_SIDES], ys[CIRCLE_SIDES];
    for (int i = 0; i < CIRCLE_SIDES; ++i) {
        double angle = 2 * std::numbers::pi * i / CIRCLE_SIDES;
        xs[i] = cx + radius * std::cos(angle);
        ys[i] = cy + radius * std::sin(angle);
    }
    cover_polygon(mask, xs, ys, CIRCLE_SIDES);
}

void stroke_segment(CoverageMask& mask, LineCap cap, double x1, double y1, double x2, double y2,
                    double width) {
    if (!(width >= MIN_STROKE_WIDTH) || mask.coverage.empty()) return;
    // Every cap stays within `width` of the ends: a segment that far from the mask adds
    // nothing (many dash pieces of a long line lie outside the image).
    if (std::min(x1, x2) - width >= static_cast<double>(mask.x0 + mask.width) ||
        std::max(x1, x2) + width <= static_cast<double>(mask.x0) ||
        std::min(y1, y2) - width >= static_cast<double>(mask.y0 + mask.height) ||
        std::max(y1, y2) + width <= static_cast<double>(mask.y0))
        return;
    double dx = x2 - x1, dy = y2 - y1;
    double length = std::sqrt(dx * dx + dy * dy);
    if (length < DOT_LENGTH) {
        if (cap == LineCap::Round)
            cover_circle(mask, x1, y1, width / 2);
        else
            add_square(mask, x1, y1, width);
        return;
    }
    double ux = dx / length, uy = dy / length;
    double nx = -uy * width / 2, ny = ux * width / 2;
    double ax = x1, ay = y1, bx = x2, by = y2;
    if (cap == LineCap::Square) {
        ax -= ux * width / 2;
        ay -= uy * width / 2;
        bx += ux * width / 2;
        by += uy * width / 2;
    }
    double xs[4] = {ax + nx, bx + nx, bx - nx, ax - nx};
    double ys[4] = {ay + ny, by + ny, by - ny, ay - ny};
    cover_polygon(mask, xs, ys, 4);
    if (cap == LineCap::Round) {
        cover_circle(mask, x1, y1, width / 2);
        cover_circle(mask, x2, y2, width / 2);
    }
}

void composite_mask(const CoverageMask& mask, RasterTarget& target, RasterColour colour) {
    if (mask.coverage.empty()) return;
    RasterWindow window = raster_window(target);
    for (int64_t row = 0; row < mask.height; ++row) {
        int64_t y = mask.y0 + row;
        if (y < window.y1 || y > window.y2) continue;
        const float* cells = mask.coverage.data() + row * mask.width;
        int64_t first = std::max<int64_t>(mask.row_first[row], window.x1 - mask.x0);
        int64_t last = std::min<int64_t>(mask.row_last[row], window.x2 - mask.x0);
        if (first > last) continue;
        uint8_t* p = target.pixels + (y * target.width + mask.x0 + first) * 4;
        for (int64_t m = first; m <= last; ++m, p += 4) {
            float k = cells[m];
            if (!(k > 0)) continue;
            if (k >= 1) {
                p[0] = colour.red;
                p[1] = colour.green;
                p[2] = colour.blue;
                p[3] = 0;
                continue;
            }
            double kd = k, keep = 1.0 - kd;
            p[0] = blend_channel(keep, kd, p[0], colour.red);
            p[1] = blend_channel(keep, kd, p[1], colour.green);
            p[2] = blend_channel(keep, kd, p[2], colour.blue);
            p[3] = static_cast<uint8_t>(keep * p[3] + 0.5);
        }
    }
}

void fill_polygon_aa(RasterTarget& target, const double* xs, const double* ys, int count,
                     RasterColour colour) {
    if (count < 3) return;
    CoverageMask mask = make_coverage_mask(target, coverage_bounds(xs, ys, count), 0);
    cover_polygon(mask, xs, ys, count);
    composite_mask(mask, target, colour);
}

void stroke_polyline(RasterTarget& target, const double* xs, const double* ys, int count,
                     double width, const StrokeStyle& style, bool closed) {
    if (count < 1) return;
    CoverageBounds bounds = coverage_bounds(xs, ys, count);
    double margin = 0.75 * width + 1;
    if (style.pattern_count > 0 && style.has_second_colour) {
        if (count < 2) return;
        CoverageMask dashes = make_coverage_mask(target, bounds, margin);
        CoverageMask gaps = make_coverage_mask(target, bounds, margin);
        DashState state(style);
        int segments = closed ? count : count - 1;
        for (int k = 0; k < segments; ++k) {
            int next = (k + 1) % count;
            dash_segment(state, dashes, gaps, xs[k], ys[k], xs[next], ys[next], width);
        }
        composite_mask(gaps, target, style.second_colour);
        if (style.pen_on) composite_mask(dashes, target, style.colour);
        return;
    }
    if (!style.pen_on) return;
    CoverageMask mask = make_coverage_mask(target, bounds, margin);
    if (count == 1) {
        stroke_segment(mask, style.cap, xs[0], ys[0], xs[0], ys[0], width);
    } else {
        for (int k = 0; k + 1 < count; ++k)
            stroke_segment(mask, style.cap, xs[k], ys[k], xs[k + 1], ys[k + 1], width);
        if (closed)
            stroke_segment(mask, style.cap, xs[count - 1], ys[count - 1], xs[0], ys[0], width);
    }
    composite_mask(mask, target, style.colour);
}
