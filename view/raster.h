// The aliased half of the software rasteriser: the pixel writer, thick lines, scanline
// boxes, the aliased ellipse, the emboss filter and the scaled image blend.
//
// Everything here is plain integer and floating-point code on an image's RGBA bytes
// (alpha 0 opaque, 255 transparent), so that the pixels are the same on every host, with
// or without a display. Every loop is cut to the image and the clip before it starts:
// a shape far outside the image, or a line a billion pixels wide, costs no more than the
// pixels it can reach. Integer coordinates are saturated into ±RASTER_COORDINATE_LIMIT
// by the callers (raster_saturate), so no sum here can overflow.
#pragma once

#include <cstdint>

struct Image;

// Integer coordinates and lengths stay within this magnitude (far outside any image).
constexpr int64_t RASTER_COORDINATE_LIMIT = int64_t{1} << 40;

// The draw state's clip: when on, only x1 <= x <= x2 and y1 <= y <= y2 may be written.
struct RasterClip {
    bool on = false;
    int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Where pixels go: an image's bytes, its size and the clip.
struct RasterTarget {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    RasterClip clip;
};

struct RasterColour {
    uint8_t red, green, blue;
};

// The writable rectangle (image and clip), inclusive; empty when x1 > x2 or y1 > y2.
struct RasterWindow {
    int64_t x1, y1, x2, y2;
    bool empty() const { return x1 > x2 || y1 > y2; }
};

// A target over an image, with the clip off.
RasterTarget raster_target(Image* image);
RasterWindow raster_window(const RasterTarget& target);

// A real number as an integer coordinate: rounded half away from zero (or truncated),
// saturated into ±RASTER_COORDINATE_LIMIT; NaN gives 0.
int64_t raster_round(double value);
int64_t raster_truncate(double value);
// An integer held within ±RASTER_COORDINATE_LIMIT.
int64_t raster_saturate(int64_t value);

// Writes the colour (opaque) when (x, y) is in the image and the clip.
void raster_set_pixel(RasterTarget& target, int64_t x, int64_t y, RasterColour colour);
// set_pixel over the inclusive rectangle, cut to the image and clip first.
void raster_fill_rect(RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                      RasterColour colour);

// The Bresenham line from (x1, y1) to (x2, y2), both ends included, each point painted as
// a square of side 2 × (width / 2) + 1 (width 1 or less: one pixel).
void raster_thick_line(RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                       RasterColour colour, int64_t width);

// The quadrilateral P0..P3 filled by scanlines, rows half-open at the bottom.
void raster_fill_box_scanlines(RasterTarget& target, const int64_t xs[4], const int64_t ys[4],
                               RasterColour colour);

// The aliased ellipse with integer centre and radii: filled when `fill` is given, then
// its outline (left and right points of each row, full top and bottom rows).
void raster_aliased_ellipse(RasterTarget& target, int64_t cx, int64_t cy, int64_t rx, int64_t ry,
                            const RasterColour* fill, RasterColour outline);

// The emboss filter: every pixel in the image and clip gets 127 plus the kernel's sum
// over its neighbours' colours as they were before (alpha unchanged).
void raster_emboss(RasterTarget& target);

// Blends `source` stretched to width × height onto `target` at (x, y) by each source
// pixel's opacity (nearest neighbour; a size below 1 means the source's own; the clip is
// not consulted).
void raster_blend_image_scaled(Image* target, const Image* source, int64_t x, int64_t y,
                               int64_t width, int64_t height);
