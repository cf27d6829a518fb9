// The software rasteriser's pixels: thick lines (against a plain step-by-step walk),
// boxes, ellipses, polygon coverage (the full-column shortcut against the plain
// sub-scanline sum, byte for byte), strokes, caps, dashes, compositing, emboss, the image
// blend and the bitmap font.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/value.h"
#include "view/bitmap_font.h"
#include "view/coverage.h"
#include "view/raster.h"

namespace {

// In these tests colours are red, green and blue bytes. A painted pixel also gets alpha 0, which
// Canvas::is checks.
constexpr RasterColour WHITE{255, 255, 255};
constexpr RasterColour RED{255, 0, 0};
constexpr RasterColour BLUE{0, 0, 255};

// An image of its own: RGBA bytes, every byte `fill` (0: opaque black).
struct Canvas {
    // image.pixels points into bytes, and target is made from image, so all three describe the
    // same memory.
    Image image;
    std::vector<uint8_t> bytes;
    RasterTarget target;

    Canvas(int width, int height, uint8_t fill = 0)
        : bytes(static_cast<size_t>(width) * height * 4, fill) {
        image.width = width;
        image.height = height;
        image.pixels = bytes.data();
        target = raster_target(&image);
    }
    // A transparent canvas: alpha 255, colour 0.
    static Canvas transparent(int width, int height) {
        Canvas canvas(width, height);
        for (size_t i = 3; i < canvas.bytes.size(); i += 4) canvas.bytes[i] = 255;
        return canvas;
    }
    // Pixels are stored row by row with 4 bytes each. For example, (2, 1) on a width-12 canvas
    // starts at byte (1 × 12 + 2) × 4 = 56.
    const uint8_t* at(int x, int y) const { return bytes.data() + (y * image.width + x) * 4; }
    bool is(int x, int y, RasterColour c) const {
        const uint8_t* p = at(x, y);
        return p[0] == c.red && p[1] == c.green && p[2] == c.blue && p[3] == 0;
    }
    // Only the three colour bytes are checked, so an alpha byte of 255 on a transparent canvas
    // still counts as untouched.
    bool untouched(int x, int y) const {
        const uint8_t* p = at(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
};

// The thick line as written: every Bresenham step paints its square through set_pixel.
void thick_line_step_by_step(RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                             RasterColour colour, int64_t width) {
    // Widths of zero or less draw as width 1. Integer halving turns width 2 into half 1, so each
    // step paints a 3 × 3 square. This is why the next test expects three pixels of thickness.
    int64_t half = (width > 0 ? width : 1) / 2;
    int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // e holds dx − dy. Doubling it decides whether the next step moves in x, in y or in both, so
    // lines of any slope reach (x2, y2) exactly.
    int64_t e = dx - dy, x = x1, y = y1;
    for (;;) {
        for (int64_t j = y - half; j <= y + half; ++j)
            for (int64_t i = x - half; i <= x + half; ++i) raster_set_pixel(target, i, j, colour);
        if (x == x2 && y == y2) break;
        int64_t e2 = 2 * e;
        if (e2 > -dy) {
            e -= dy;
            x += sx;
        }
        if (e2 < dx) {
            e += dx;
            y += sy;
        }
    }
}

TEST(RasterThickLine, WidthTwoIsThreePixelsThick) {
    Canvas canvas(12, 12);
    // Width 2 gives half 1. Column 5 covers rows 4 to 6, and row 5 covers columns 1 to 9, one past
    // each end of the 2-to-8 line.
    raster_thick_line(canvas.target, 2, 5, 8, 5, WHITE, 2);
    for (int y = 0; y < 12; ++y) EXPECT_EQ(canvas.is(5, y, WHITE), y >= 4 && y <= 6) << y;
    for (int x = 0; x < 12; ++x) EXPECT_EQ(canvas.is(x, 5, WHITE), x >= 1 && x <= 9) << x;
}

TEST(RasterThickLine, MatchesTheStepByStepWalk) {
    std::mt19937 random(7);
    // Coordinates from −12 to 40 reach past the 29 × 23 canvas on every side. Widths from −1 to 9
    // include the non-positive ones.
    std::uniform_int_distribution<int> coordinate(-12, 40), width(-1, 9), flag(0, 3);
    for (int round = 0; round < 3000; ++round) {
        Canvas fast(29, 23), plain(29, 23);
        // In about one round in four a clip is set on both canvases. Its sides are 0, 6, 12 or 18
        // pixels from a random corner.
        if (flag(random) == 0) {
            RasterClip clip{true, coordinate(random), coordinate(random), 0, 0};
            clip.x2 = clip.x1 + flag(random) * 6;
            clip.y2 = clip.y1 + flag(random) * 6;
            fast.target.clip = plain.target.clip = clip;
        }
        int64_t x1 = coordinate(random), y1 = coordinate(random);
        int64_t x2 = coordinate(random), y2 = coordinate(random);
        int64_t w = width(random);
        raster_thick_line(fast.target, x1, y1, x2, y2, RED, w);
        thick_line_step_by_step(plain.target, x1, y1, x2, y2, RED, w);
        // The whole byte arrays are compared, so any pixel that differs fails the round. The
        // message shows the inputs needed to reproduce it.
        ASSERT_EQ(fast.bytes, plain.bytes)
            << x1 << "," << y1 << " to " << x2 << "," << y2 << " width " << w;
    }
}

TEST(RasterThickLine, HugeWidthsAndCoordinatesCostOnlyTheVisiblePixels) {
    Canvas canvas(50, 40);
    // The line is a billion pixels wide and eight trillion long. The test finishing at all shows
    // that raster_thick_line does not walk every step, and every pixel of the 50 × 40 canvas must
    // end up white.
    raster_thick_line(canvas.target, -4000000000000LL, 3, 4000000000000LL, 7, WHITE, 1000000000);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_TRUE(canvas.is(x, y, WHITE));
    Canvas thin(50, 40);
    // Width 1 gives half 0, so only row 20 is painted. Row 19 staying untouched shows the line
    // keeps to a single row even with endpoints at ±2^62.
    raster_thick_line(thin.target, -(int64_t{1} << 62), 20, int64_t{1} << 62, 20, WHITE, 1);
    for (int x = 0; x < 50; ++x) EXPECT_TRUE(thin.is(x, 20, WHITE));
    EXPECT_TRUE(thin.untouched(0, 19));
}

TEST(RasterBox, LastRowOfAnAxisAlignedBoxHasNoCrossings) {
    Canvas canvas(10, 10);
    // The corners are (2,2), (6,2), (6,5) and (2,5). Columns 2 to 6 are filled, but only rows 2 to
    // 4, because row 5 is the last row and has no crossings.
    int64_t xs[4] = {2, 6, 6, 2}, ys[4] = {2, 2, 5, 5};
    raster_fill_box_scanlines(canvas.target, xs, ys, WHITE);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(canvas.is(x, y, WHITE), x >= 2 && x <= 6 && y >= 2 && y <= 4) << x << y;
}

TEST(RasterEllipse, FillAndOutlineRows) {
    Canvas canvas(20, 20);
    raster_aliased_ellipse(canvas.target, 10, 10, 4, 2, &BLUE, RED);
    // Row by row: t = -2 and 2 are full outline rows from 6 to 14; t = ±1 has half width
    // trunc(4 √(3/4)) = 3; t = 0 has 4.
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(canvas.is(x, 8, RED), x >= 6 && x <= 14) << x;
        EXPECT_EQ(canvas.is(x, 12, RED), x >= 6 && x <= 14) << x;
    }
    // Row 9 is t = −1, with half width 3. The outline sits at 10 − 3 and 10 + 3, fill lies between
    // them, and column 6 is left outside.
    EXPECT_TRUE(canvas.is(7, 9, RED));
    EXPECT_TRUE(canvas.is(13, 9, RED));
    EXPECT_TRUE(canvas.is(8, 9, BLUE));
    EXPECT_TRUE(canvas.untouched(6, 9));
    // At t = 0 the half width is 4, so the outline is at 6 and 14 with fill at the centre. Row 7,
    // above the top row, stays untouched.
    EXPECT_TRUE(canvas.is(6, 10, RED));
    EXPECT_TRUE(canvas.is(14, 10, RED));
    EXPECT_TRUE(canvas.is(10, 10, BLUE));
    EXPECT_TRUE(canvas.untouched(10, 7));
}

// Sum of coverage over a canvas painted white on transparent black: (255 − alpha) / 255.
double painted_area(const Canvas& canvas) {
    double sum = 0;
    // Alpha is byte 3 of each pixel. A fully painted pixel has alpha 0 and adds 1, and half
    // coverage adds about 0.5.
    for (size_t i = 3; i < canvas.bytes.size(); i += 4) sum += (255 - canvas.bytes[i]) / 255.0;
    return sum;
}

struct TouchedBox {
    // The box starts inverted, so the first touched pixel sets all four sides. If nothing is
    // touched, x2 stays −1.
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
};

TouchedBox touched_box(const Canvas& canvas) {
    TouchedBox box;
    for (int y = 0; y < canvas.image.height; ++y)
        for (int x = 0; x < canvas.image.width; ++x)
            if (canvas.at(x, y)[3] != 255) {
                box.x1 = std::min(box.x1, x);
                box.y1 = std::min(box.y1, y);
                box.x2 = std::max(box.x2, x);
                box.y2 = std::max(box.y2, y);
            }
    return box;
}

TEST(RasterCoverage, StarCentreIsFilledUnderNonZeroWinding) {
    Canvas canvas = Canvas::transparent(40, 40);
    // A pentagram drawn in one stroke: its centre pentagon has winding number 2.
    double xs[5], ys[5];
    for (int i = 0; i < 5; ++i) {
        // Stepping by 4π/5 from the top visits every second point of a pentagon. Five points then
        // trace the star in one stroke.
        double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        xs[i] = 20 + 18 * std::cos(angle);
        ys[i] = 20 + 18 * std::sin(angle);
    }
    // Under even-odd filling the centre pentagon would stay empty. Red at (20, 20) and (19, 21)
    // therefore shows that winding is counted.
    fill_polygon_aa(canvas.target, xs, ys, 5, RED);
    EXPECT_TRUE(canvas.is(20, 20, RED));
    EXPECT_TRUE(canvas.is(19, 21, RED));
    EXPECT_EQ(canvas.at(1, 1)[3], 255);  // outside every point
}

TEST(RasterCoverage, RoundDotIsADiscAndButtDotASquare) {
    StrokeStyle style;
    style.cap = LineCap::Round;
    double x = 20, y = 20;
    Canvas disc = Canvas::transparent(40, 40);
    // A single point with width 10 and a round cap becomes a disc of radius 5 about (20, 20),
    // which touches pixels 15 to 24 on each axis.
    stroke_polyline(disc.target, &x, &y, 1, 10, style, false);
    TouchedBox box = touched_box(disc);
    EXPECT_EQ(box.x1, 15);
    EXPECT_EQ(box.x2, 24);
    EXPECT_EQ(box.y1, 15);
    EXPECT_EQ(box.y2, 24);
    // The area of a 48-sided polygon of radius 5.
    EXPECT_NEAR(painted_area(disc), 24 * 25 * std::sin(2 * M_PI / 48), 0.3);
    EXPECT_TRUE(disc.is(20, 20, WHITE));
    EXPECT_TRUE(disc.is(16, 20, WHITE));
    EXPECT_EQ(disc.at(15, 15)[3], 255);  // the corner of the box is outside the disc

    style.cap = LineCap::Butt;
    Canvas square = Canvas::transparent(40, 40);
    // With a butt cap the dot is a 10 × 10 square on whole pixels. Every pixel inside is fully
    // opaque (alpha 0) and every pixel outside is untouched (alpha 255).
    stroke_polyline(square.target, &x, &y, 1, 10, style, false);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) {
            bool inside = i >= 15 && i <= 24 && j >= 15 && j <= 24;
            ASSERT_EQ(square.at(i, j)[3], inside ? 0 : 255) << i << "," << j;
        }
}

TEST(RasterCoverage, SquareCapsExtendByHalfTheWidth) {
    StrokeStyle style;
    style.cap = LineCap::Square;
    double xs[2] = {10, 20}, ys[2] = {10, 10};
    Canvas canvas = Canvas::transparent(30, 20);
    // Width 4 gives half width 2. The segment from 10 to 20 on row 10 becomes x 8 to 22 and y 8 to
    // 12, and the right and bottom edges end at pixels 21 and 11.
    stroke_polyline(canvas.target, xs, ys, 2, 4, style, false);
    TouchedBox box = touched_box(canvas);
    EXPECT_EQ(box.x1, 8);
    EXPECT_EQ(box.x2, 21);
    EXPECT_EQ(box.y1, 8);
    EXPECT_EQ(box.y2, 11);
}

TEST(RasterCoverage, DashesContinueAcrossACorner) {
    double pattern[2] = {5, 5};
    StrokeStyle style;
    style.colour = RED;
    style.has_second_colour = true;
    style.second_colour = BLUE;
    style.pattern = pattern;
    style.pattern_count = 2;
    // 7.5 pixels along the top: a dash to 5, then a gap of which 2.5 is left for the way
    // down, where the next dash runs from 13 to 18 and a gap follows.
    double xs[3] = {0, 7.5, 7.5}, ys[3] = {10.5, 10.5, 25};
    Canvas canvas = Canvas::transparent(12, 30);
    stroke_polyline(canvas.target, xs, ys, 3, 1, style, false);
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(canvas.is(x, 10, RED)) << x;
    EXPECT_TRUE(canvas.is(6, 10, BLUE));
    EXPECT_TRUE(canvas.is(7, 12, BLUE));
    for (int y = 13; y < 18; ++y) EXPECT_TRUE(canvas.is(7, y, RED)) << y;
    // Gap pixels are painted in the second colour rather than left empty.
    for (int y = 18; y < 23; ++y) EXPECT_TRUE(canvas.is(7, y, BLUE)) << y;
    EXPECT_TRUE(canvas.is(7, 23, RED));

    // Without a second colour the pattern is not used.
    style.has_second_colour = false;
    Canvas solid = Canvas::transparent(12, 30);
    stroke_polyline(solid.target, xs, ys, 3, 1, style, false);
    for (int y = 12; y < 24; ++y) EXPECT_TRUE(solid.is(7, y, RED)) << y;
}

TEST(RasterCoverage, ZeroLengthDashesAreBoundedAndStillPaint) {
    double pattern[2] = {0, 0};
    StrokeStyle style;
    style.has_second_colour = true;
    style.second_colour = BLUE;
    style.pattern = pattern;
    style.pattern_count = 2;
    // The pattern has two zero lengths along a line ten million pixels long. The test finishing
    // shows the dash walk is bounded, and pixel (10, 5) must still be painted.
    double xs[2] = {0, 1e7}, ys[2] = {5.5, 5.5};
    Canvas canvas = Canvas::transparent(20, 10);
    stroke_polyline(canvas.target, xs, ys, 2, 1, style, false);
    EXPECT_NE(canvas.at(10, 5)[3], 255);
}

TEST(RasterComposite, CoverageBlendsColourAndAlpha) {
    Canvas canvas = Canvas::transparent(2, 1);
    RasterTarget& target = canvas.target;
    // The mask spans the 2 × 1 canvas with a last argument of 0. The full square covers pixel 0,
    // and the half-width square covers half of pixel 1.
    CoverageMask mask = make_coverage_mask(target, {0, 0, 2, 1}, 0);
    ASSERT_EQ(mask.width, 2);
    double full_x[4] = {0, 1, 1, 0}, full_y[4] = {0, 0, 1, 1};
    double half_x[4] = {1, 1.5, 1.5, 1}, half_y[4] = {0, 0, 1, 1};
    cover_polygon(mask, full_x, full_y, 4);
    cover_polygon(mask, half_x, half_y, 4);
    composite_mask(mask, target, {0, 0, 0});
    const uint8_t opaque_black[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(canvas.at(0, 0), opaque_black, 4), 0);
    EXPECT_EQ(canvas.at(1, 0)[3], 128);  // round(0.5 × 255)

    // Every byte starts at 100, including alpha. A quarter coverage of (200, 0, 100) moves each
    // channel a quarter of the way: green becomes 0.75 × 100 = 75, and alpha becomes 0.75 × 100 +
    // 0.25 × 0 = 75.
    Canvas grey(1, 1, 100);
    CoverageMask quarter = make_coverage_mask(grey.target, {0, 0, 1, 1}, 0);
    double quarter_x[4] = {0, 0.25, 0.25, 0}, quarter_y[4] = {0, 0, 1, 1};
    cover_polygon(quarter, quarter_x, quarter_y, 4);
    composite_mask(quarter, grey.target, {200, 0, 100});
    EXPECT_EQ(grey.at(0, 0)[0], 125);  // 0.75 × 100 + 0.25 × 200
    EXPECT_EQ(grey.at(0, 0)[1], 75);
    EXPECT_EQ(grey.at(0, 0)[2], 100);
    EXPECT_EQ(grey.at(0, 0)[3], 75);
}

TEST(RasterCoverage, MaskIsCutToImageAndClip) {
    Canvas canvas(100, 100);
    canvas.target.clip = {true, 10, 20, 30, 40};
    // The rectangle is grown by 2. On x it is cut to the clip's 10 to 30, inclusive, giving width
    // 21. On y its top is cut to 20 and its bottom of 37.2 is rounded up.
    CoverageMask mask = make_coverage_mask(canvas.target, {-50.5, 5, 200, 35.2}, 2);
    EXPECT_EQ(mask.x0, 10);
    EXPECT_EQ(mask.width, 21);
    EXPECT_EQ(mask.y0, 20);
    EXPECT_EQ(mask.height, 18);  // ceil(37.2) = 38, exclusive
    // A rectangle wholly off the image still yields a 1 × 1 mask, not an empty one.
    CoverageMask outside = make_coverage_mask(canvas.target, {500, 500, 600, 600}, 1);
    EXPECT_EQ(outside.width, 1);
    EXPECT_EQ(outside.height, 1);
}

// The composited bytes of a mask over a transparent canvas.
std::vector<uint8_t> composited(const CoverageMask& mask, int width, int height) {
    Canvas canvas = Canvas::transparent(width, height);
    // The same colour is used for both masks, so equal bytes here mean equal rounding as well as
    // equal coverage.
    composite_mask(mask, canvas.target, {10, 200, 90});
    return canvas.bytes;
}

TEST(RasterCoverage, FullColumnShortcutMatchesThePlainSumByteForByte) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> real(-8, 72);
    std::uniform_int_distribution<int> whole(-4, 68), points(3, 14), style(0, 2);
    int covered = 0;
    for (int round = 0; round < 200; ++round) {
        Canvas canvas(64, 64);
        // Copying the empty mask gives both paths the same origin, size and cut before any shape
        // is added.
        CoverageMask fast = make_coverage_mask(canvas.target, {-10, -10, 80, 80}, 0);
        CoverageMask plain = fast;
        // Two or three shapes into one mask, so that coverage accumulates; some on whole
        // or half pixels, where spans meet column edges exactly.
        int shapes = 2 + round % 2;
        for (int shape = 0; shape < shapes; ++shape) {
            int n = points(random);
            std::vector<double> xs(n), ys(n);
            int kind = style(random);
            for (int i = 0; i < n; ++i) {
                // Kind 0 uses arbitrary reals, kind 1 whole pixels and kind 2 half pixels. In each
                // case coordinates can fall off the 64 × 64 canvas.
                xs[i] = kind == 0 ? real(random) : whole(random) + (kind == 2 ? 0.5 : 0.0);
                ys[i] = kind == 0 ? real(random) : whole(random) + (kind == 2 ? 0.5 : 0.0);
            }
            cover_polygon(fast, xs.data(), ys.data(), n);
            cover_polygon_reference(plain, xs.data(), ys.data(), n);
        }
        for (size_t i = 0; i < fast.coverage.size(); ++i) {
            // Coverage is compared capped at 1, so cells covered more than once match as long as
            // both paths reach full coverage.
            ASSERT_EQ(std::min(fast.coverage[i], 1.0f), std::min(plain.coverage[i], 1.0f))
                << "round " << round << " cell " << i;
            if (plain.coverage[i] >= 1) ++covered;
        }
        ASSERT_EQ(composited(fast, 64, 64), composited(plain, 64, 64)) << round;
    }
    EXPECT_GT(covered, 5000);  // the shortcut was taken
}

TEST(RasterEmboss, UniformImageBecomes127) {
    // Every byte is 90. With no differences between neighbours each colour channel becomes 127,
    // while alpha keeps its 90.
    Canvas canvas(5, 4, 90);
    raster_emboss(canvas.target);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(canvas.at(x, y)[0], 127);
            EXPECT_EQ(canvas.at(x, y)[2], 127);
            EXPECT_EQ(canvas.at(x, y)[3], 90);  // alpha untouched
        }
    // A bright middle pixel: lit from the left neighbour's side, dark on the right's.
    Canvas edge(3, 1);
    // Byte 4 is the red of the middle pixel. The left pixel gets 127 + 200, clamped to 255, and
    // the right pixel gets 127 − 200, clamped to 0.
    edge.bytes[4] = 100;
    raster_emboss(edge.target);
    EXPECT_EQ(edge.at(0, 0)[0], 255);  // 127 + 2 × 100
    EXPECT_EQ(edge.at(1, 0)[0], 127);
    EXPECT_EQ(edge.at(2, 0)[0], 0);  // 127 − 2 × 100
}

TEST(RasterBlend, OpacityWeightsEveryByteAndScales) {
    Canvas target(4, 2, 0);
    Canvas source(2, 1, 0);
    uint8_t* s = source.bytes.data();
    s[0] = 255, s[3] = 0;              // opaque red
    // Alpha 153 means an opacity of (255 − 153) / 255 = 0.4. Alpha 0 on the red pixel means it is
    // opaque.
    s[4] = 0, s[6] = 200, s[7] = 153;  // 40 % opaque blue
    // The 2 × 1 source is stretched over the 4 × 2 target. Each source pixel covers two columns
    // and both rows.
    raster_blend_image_scaled(&target.image, &source.image, 0, 0, 4, 2);
    EXPECT_EQ(target.at(1, 1)[0], 255);  // columns 0 and 1 take source pixel 0
    EXPECT_EQ(target.at(2, 0)[2], 80);   // 0.4 × 200
    EXPECT_EQ(target.at(2, 0)[3], 61);   // 0.4 × 153 (the alpha byte is blended too)
    Canvas clear(2, 2, 0);
    Canvas invisible = Canvas::transparent(1, 1);
    invisible.bytes[0] = 99;
    // A 0 × 0 destination writes nothing, even from a source with colour in it.
    raster_blend_image_scaled(&clear.image, &invisible.image, 0, 0, 0, 0);
    EXPECT_EQ(clear.at(0, 0)[0], 0);
    // The source spans x from −2^50 to 3 × 2^50. Column 0 lies in its first half, so it takes the
    // opaque red pixel.
    raster_blend_image_scaled(&clear.image, &source.image, -(int64_t{1} << 50), 0, int64_t{1} << 52,
                              1);
    EXPECT_EQ(clear.at(0, 0)[0], 255);
}

TEST(RasterBitmapFont, GlyphsStayWithinFiveColumns) {
    for (int code = 32; code < 127; ++code) {
        const uint8_t* rows = bitmap_glyph(static_cast<uint8_t>(code));
        ASSERT_NE(rows, nullptr);
        // Each glyph is 8 row bytes. Clear low three bits leave only the top five bits, which are
        // the five columns.
        for (int row = 0; row < 8; ++row) EXPECT_EQ(rows[row] & 0x07, 0) << code;
    }
    // Only codes 32 to 126 have glyphs.
    EXPECT_EQ(bitmap_glyph(31), nullptr);
    EXPECT_EQ(bitmap_glyph(127), nullptr);
}

TEST(RasterBitmapFont, LineFeedAtScaleTwoMovesEighteenDown) {
    Canvas canvas(30, 40);
    // The text starts at (3, 2) at scale 2. A line feed moves 18 pixels down, so the second T's
    // bar is on row 20.
    bitmap_text(canvas.target, 3, 2, "T\nT", 2, WHITE);
    // T's bar is row 0, five columns: at scale 2, pixels 3..12 of rows 2-3 and 20-21.
    for (int x = 3; x <= 12; ++x) {
        EXPECT_TRUE(canvas.is(x, 2, WHITE)) << x;
        EXPECT_TRUE(canvas.is(x, 20, WHITE)) << x;
    }
    EXPECT_TRUE(canvas.untouched(13, 2));
    EXPECT_TRUE(canvas.untouched(3, 19));
    Canvas advance(30, 10);
    // At scale 1 each character advances 6 pixels: 5 columns and a gap. That puts the second I's
    // stroke at 7 and leaves column 5 blank.
    bitmap_text(advance.target, 0, 0, "II", 1, WHITE);
    EXPECT_TRUE(advance.is(1, 0, WHITE));
    EXPECT_TRUE(advance.is(7, 0, WHITE));  // the second I, six pixels on
    EXPECT_TRUE(advance.untouched(5, 0));
    Canvas stop(30, 10);
    bitmap_text(stop.target, 0, 0, std::string_view("\0I", 2), 1, WHITE);
    EXPECT_TRUE(stop.untouched(7, 0));
}

}  // namespace
