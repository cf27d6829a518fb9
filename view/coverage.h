// The anti-aliasing half of the software rasteriser: coverage masks, the non-zero winding
// polygon coverage with 32 sub-scanlines, circles, stroked segments with caps, the
// compositor, and the filled polygons and (dashed) polylines built from them.
//
// Coverage is single-precision and accumulates; the compositor counts anything above 1 as
// full. The polygon coverage adds a pixel row's fully covered columns as one addition
// instead of 32: such a pixel ends at 1 or more either way, so the composited bytes are
// those of the plain per-sub-scanline sum (cover_polygon_reference, which the tests
// compare it with).
#pragma once

#include <cstdint>
#include <vector>

#include "view/raster.h"

// A rectangle of the image with one coverage value per pixel, row by row.
struct CoverageMask {
    int64_t x0 = 0, y0 = 0;
    int64_t width = 1, height = 1;
    std::vector<float> coverage;
    // Per row, the columns (relative to x0) that may hold coverage: the compositor reads
    // only those. Empty rows have first > last.
    std::vector<int32_t> row_first, row_last;
};

// Real bounds of a shape.
struct CoverageBounds {
    double min_x, min_y, max_x, max_y;
};

enum class LineCap { Butt, Square, Round };

// How a polyline is stroked: the draw state's pens, cap and line pattern.
struct StrokeStyle {
    RasterColour colour{255, 255, 255};
    bool pen_on = true;
    bool has_second_colour = false;  // a second pen colour paints a pattern's gaps
    RasterColour second_colour{0, 0, 0};
    LineCap cap = LineCap::Butt;
    const double* pattern = nullptr;  // dash and gap lengths, in turn
    int pattern_count = 0;
};

// The mask for a shape with these bounds and margin, cut to the image and the clip (an
// empty result is 1 × 1).
CoverageMask make_coverage_mask(const RasterTarget& target, const CoverageBounds& bounds,
                                double margin);

// Adds the coverage of the polygon (non-zero winding) to the mask.
void cover_polygon(CoverageMask& mask, const double* xs, const double* ys, int count);
// The same, each sub-scanline's spans added pixel by pixel; the reference for the tests.
void cover_polygon_reference(CoverageMask& mask, const double* xs, const double* ys, int count);
// Adds a 48-sided polygon around (cx, cy).
void cover_circle(CoverageMask& mask, double cx, double cy, double radius);
// Adds one stroked segment (a dot when its ends meet) of width `width` with the cap.
void stroke_segment(CoverageMask& mask, LineCap cap, double x1, double y1, double x2, double y2,
                    double width);
// Blends the colour onto the target by each pixel's coverage (clip honoured).
void composite_mask(const CoverageMask& mask, RasterTarget& target, RasterColour colour);

// The anti-aliased filled polygon (three points or more).
void fill_polygon_aa(RasterTarget& target, const double* xs, const double* ys, int count,
                     RasterColour colour);
// The anti-aliased stroke through the points, dashed when the style has a pattern and a
// second colour.
void stroke_polyline(RasterTarget& target, const double* xs, const double* ys, int count,
                     double width, const StrokeStyle& style, bool closed);

// The bounds of a point list.
CoverageBounds coverage_bounds(const double* xs, const double* ys, int count);
