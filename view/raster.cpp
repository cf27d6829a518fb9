// The aliased primitives: pixel writer, thick lines, scanline boxes, aliased ellipse,
// emboss and the scaled image blend. Each works out the part of its shape that the image
// and clip can show before it loops, so its cost is bounded by the visible pixels.
#include "view/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/value.h"

namespace {

constexpr int64_t LIMIT = RASTER_COORDINATE_LIMIT;

inline uint8_t* pixel_at(const RasterTarget& target, int64_t x, int64_t y) {
    return target.pixels + (y * target.width + x) * 4;
}

// Writes a run of one row, already inside the window.
inline void fill_run(RasterTarget& target, int64_t y, int64_t x1, int64_t x2, RasterColour colour) {
    uint8_t* p = pixel_at(target, x1, y);
    for (int64_t x = x1; x <= x2; ++x, p += 4) {
        p[0] = colour.red;
        p[1] = colour.green;
        p[2] = colour.blue;
        p[3] = 0;
    }
}

// Floor division for a positive divisor, in 128 bits (the Bresenham closed form multiplies
// two coordinates).
inline int64_t floor_divide(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return static_cast<int64_t>(q);
}

// Minor-axis steps taken after k major-axis steps of the Bresenham walk whose major and
// minor extents are `major` and `minor` (major >= minor, major > 0). The walk steps the
// minor axis at step k exactly when the minor count is below (2(k+1)·minor − major) /
// (2·major), which sums to this ceiling.
inline int64_t bresenham_minor_steps(int64_t k, int64_t major, int64_t minor) {
    if (major == 0) return 0;
    return floor_divide(__int128{2} * k * minor + major - 1, __int128{2} * major);
}

// The thick line seen along its major axis: for each visible major coordinate the squares
// of the steps within `half` of it cover one contiguous minor run (the minor coordinate
// moves by at most one per step), from the first such step's square to the last one's.
// `transposed` swaps x and y when the line is steeper than 45 degrees.
void thick_line_along_major(RasterTarget& target, const RasterWindow& window, int64_t a1,
                            int64_t b1, int64_t a2, int64_t b2, int64_t half, bool transposed,
                            RasterColour colour) {
    int64_t major = a2 >= a1 ? a2 - a1 : a1 - a2;
    int64_t minor = b2 >= b1 ? b2 - b1 : b1 - b2;
    int64_t step_a = a1 <= a2 ? 1 : -1;
    int64_t step_b = b1 <= b2 ? 1 : -1;
    int64_t window_a1 = transposed ? window.y1 : window.x1;
    int64_t window_a2 = transposed ? window.y2 : window.x2;
    int64_t window_b1 = transposed ? window.x1 : window.y1;
    int64_t window_b2 = transposed ? window.x2 : window.y2;
    int64_t from = std::max(window_a1, std::min(a1, a2) - half);
    int64_t to = std::min(window_a2, std::max(a1, a2) + half);
    for (int64_t a = from; a <= to; ++a) {
        // Steps k (0..major) whose major coordinate a1 + step_a·k lies within half of a.
        int64_t k_low = step_a > 0 ? a - half - a1 : a1 - a - half;
        int64_t k_high = step_a > 0 ? a + half - a1 : a1 - a + half;
        k_low = std::max<int64_t>(k_low, 0);
        k_high = std::min(k_high, major);
        if (k_low > k_high) continue;
        int64_t b_first = b1 + step_b * bresenham_minor_steps(k_low, major, minor);
        int64_t b_last = b1 + step_b * bresenham_minor_steps(k_high, major, minor);
        int64_t run_from = std::max(window_b1, std::min(b_first, b_last) - half);
        int64_t run_to = std::min(window_b2, std::max(b_first, b_last) + half);
        if (run_from > run_to) continue;
        if (transposed) {
            fill_run(target, a, run_from, run_to, colour);
        } else {
            for (int64_t b = run_from; b <= run_to; ++b) {
                uint8_t* p = pixel_at(target, a, b);
                p[0] = colour.red;
                p[1] = colour.green;
                p[2] = colour.blue;
                p[3] = 0;
            }
        }
    }
}

inline uint8_t round_byte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v + 0.5);
}

}  // namespace

RasterTarget raster_target(Image* image) {
    RasterTarget target;
    target.pixels = image->pixels;
    target.width = image->width;
    target.height = image->height;
    return target;
}

RasterWindow raster_window(const RasterTarget& target) {
    RasterWindow window{0, 0, int64_t{target.width} - 1, int64_t{target.height} - 1};
    if (target.clip.on) {
        window.x1 = std::max(window.x1, target.clip.x1);
        window.y1 = std::max(window.y1, target.clip.y1);
        window.x2 = std::min(window.x2, target.clip.x2);
        window.y2 = std::min(window.y2, target.clip.y2);
    }
    return window;
}

int64_t raster_saturate(int64_t value) { return std::clamp(value, -LIMIT, LIMIT); }

int64_t raster_round(double value) {
    if (std::isnan(value)) return 0;
    double rounded = std::round(value);  // half away from zero
    if (rounded <= static_cast<double>(-LIMIT)) return -LIMIT;
    if (rounded >= static_cast<double>(LIMIT)) return LIMIT;
    return static_cast<int64_t>(rounded);
}

int64_t raster_truncate(double value) {
    if (std::isnan(value)) return 0;
    double truncated = std::trunc(value);
    if (truncated <= static_cast<double>(-LIMIT)) return -LIMIT;
    if (truncated >= static_cast<double>(LIMIT)) return LIMIT;
    return static_cast<int64_t>(truncated);
}

void raster_set_pixel(RasterTarget& target, int64_t x, int64_t y, RasterColour colour) {
    RasterWindow window = raster_window(target);
    if (x < window.x1 || x > window.x2 || y < window.y1 || y > window.y2) return;
    fill_run(target, y, x, x, colour);
}

void raster_fill_rect(RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                      RasterColour colour) {
    RasterWindow window = raster_window(target);
    x1 = std::max(x1, window.x1);
    y1 = std::max(y1, window.y1);
    x2 = std::min(x2, window.x2);
    y2 = std::min(y2, window.y2);
    for (int64_t y = y1; y <= y2; ++y)
        if (x1 <= x2) fill_run(target, y, x1, x2, colour);
}

void raster_thick_line(RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                       RasterColour colour, int64_t width) {
    RasterWindow window = raster_window(target);
    if (window.empty()) return;
    x1 = raster_saturate(x1);
    y1 = raster_saturate(y1);
    x2 = raster_saturate(x2);
    y2 = raster_saturate(y2);
    int64_t half = (width > 0 ? raster_saturate(width) : 1) / 2;
    int64_t dx = x2 >= x1 ? x2 - x1 : x1 - x2;
    int64_t dy = y2 >= y1 ? y2 - y1 : y1 - y2;
    if (dx >= dy)
        thick_line_along_major(target, window, x1, y1, x2, y2, half, false, colour);
    else
        thick_line_along_major(target, window, y1, x1, y2, x2, half, true, colour);
}

void raster_fill_box_scanlines(RasterTarget& target, const int64_t xs[4], const int64_t ys[4],
                               RasterColour colour) {
    RasterWindow window = raster_window(target);
    int64_t top = *std::min_element(ys, ys + 4);
    int64_t bottom = *std::max_element(ys, ys + 4);
    int64_t from = std::max(top, window.y1);
    int64_t to = std::min(bottom, window.y2);
    for (int64_t y = from; y <= to; ++y) {
        int64_t crossings[4];
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            int64_t xa = xs[(i + 3) % 4], ya = ys[(i + 3) % 4];
            int64_t xb = xs[i], yb = ys[i];
            if (y < std::min(ya, yb) || y >= std::max(ya, yb)) continue;
            double x = static_cast<double>(xa) + static_cast<double>(xb - xa) *
                                                     static_cast<double>(y - ya) /
                                                     static_cast<double>(yb - ya);
            crossings[count++] = raster_round(x);
        }
        // At most four crossings: sorted by insertion.
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && crossings[j - 1] > crossings[j]; --j)
                std::swap(crossings[j - 1], crossings[j]);
        for (int i = 0; i + 1 < count; i += 2) {
            int64_t run_from = std::max(crossings[i], window.x1);
            int64_t run_to = std::min(crossings[i + 1], window.x2);
            if (run_from <= run_to) fill_run(target, y, run_from, run_to, colour);
        }
    }
}

void raster_aliased_ellipse(RasterTarget& target, int64_t cx, int64_t cy, int64_t rx, int64_t ry,
                            const RasterColour* fill, RasterColour outline) {
    RasterWindow window = raster_window(target);
    if (window.empty()) return;
    cx = raster_saturate(cx);
    cy = raster_saturate(cy);
    rx = std::max<int64_t>(0, raster_saturate(rx));
    int64_t r = std::max<int64_t>(0, raster_saturate(ry));
    auto half_width = [&](int64_t t) -> int64_t {
        if (r == 0) return 0;
        double ratio = static_cast<double>(t) * static_cast<double>(t) /
                       (static_cast<double>(r) * static_cast<double>(r));
        return raster_truncate(static_cast<double>(rx) * std::sqrt(1.0 - ratio));
    };
    // Only the rows the window shows.
    int64_t t_from = std::max(-r, window.y1 - cy);
    int64_t t_to = std::min(r, window.y2 - cy);
    if (fill) {
        for (int64_t t = t_from; t <= t_to; ++t) {
            int64_t w = half_width(t);
            int64_t run_from = std::max(cx - w, window.x1);
            int64_t run_to = std::min(cx + w, window.x2);
            if (run_from <= run_to) fill_run(target, cy + t, run_from, run_to, *fill);
        }
    }
    for (int64_t t = t_from; t <= t_to; ++t) {
        int64_t w = half_width(t);
        raster_set_pixel(target, cx - w, cy + t, outline);
        raster_set_pixel(target, cx + w, cy + t, outline);
    }
    raster_fill_rect(target, cx - rx, cy - r, cx + rx, cy - r, outline);
    raster_fill_rect(target, cx - rx, cy + r, cx + rx, cy + r, outline);
}

void raster_emboss(RasterTarget& target) {
    static constexpr int KERNEL[3][3] = {{-1, -1, 0}, {-1, 0, 1}, {0, 1, 1}};
    RasterWindow window = raster_window(target);
    if (window.empty()) return;
    int64_t width = target.width, height = target.height;
    std::vector<uint8_t> source(static_cast<size_t>(width * height * 3));
    for (int64_t i = 0; i < width * height; ++i)
        std::memcpy(&source[i * 3], target.pixels + i * 4, 3);
    for (int64_t y = window.y1; y <= window.y2; ++y) {
        for (int64_t x = window.x1; x <= window.x2; ++x) {
            uint8_t* out = pixel_at(target, x, y);
            for (int channel = 0; channel < 3; ++channel) {
                int sum = 127;
                for (int dy = -1; dy <= 1; ++dy) {
                    int64_t sy = std::clamp<int64_t>(y + dy, 0, height - 1);
                    for (int dx = -1; dx <= 1; ++dx) {
                        int k = KERNEL[dy + 1][dx + 1];
                        if (k == 0) continue;
                        int64_t sx = std::clamp<int64_t>(x + dx, 0, width - 1);
                        sum += k * source[(sy * width + sx) * 3 + channel];
                    }
                }
                out[channel] = static_cast<uint8_t>(std::clamp(sum, 0, 255));
            }
        }
    }
}

void raster_blend_image_scaled(Image* target, const Image* source, int64_t x, int64_t y,
                               int64_t width, int64_t height) {
    if (!target || !source || !target->pixels || !source->pixels) return;
    int64_t source_width = source->width, source_height = source->height;
    if (width < 1) width = source_width;
    if (height < 1) height = source_height;
    // Held within ±2^62 so that the sums below cannot overflow; the source position is
    // worked out in 128 bits.
    constexpr int64_t HOLD = int64_t{1} << 62;
    x = std::clamp(x, -HOLD, HOLD);
    y = std::clamp(y, -HOLD, HOLD);
    width = std::min(width, HOLD);
    height = std::min(height, HOLD);
    // Offsets j, i of the stretched picture that land inside the target.
    int64_t j_from = std::max<int64_t>(0, -x);
    int64_t j_to = std::min(width, int64_t{target->width} - x);
    int64_t i_from = std::max<int64_t>(0, -y);
    int64_t i_to = std::min(height, int64_t{target->height} - y);
    for (int64_t i = i_from; i < i_to; ++i) {
        auto source_row = static_cast<int64_t>(__int128{i} * source_height / height);
        uint8_t* out = target->pixels + ((y + i) * target->width + x + j_from) * 4;
        for (int64_t j = j_from; j < j_to; ++j, out += 4) {
            auto source_column = static_cast<int64_t>(__int128{j} * source_width / width);
            const uint8_t* in = source->pixels + (source_row * source_width + source_column) * 4;
            double opacity = 1.0 - in[3] / 255.0;
            if (opacity <= 0) continue;
            for (int b = 0; b < 4; ++b)
                out[b] = round_byte(opacity * in[b] + (1.0 - opacity) * out[b]);
        }
    }
}
