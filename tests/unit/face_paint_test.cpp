// Face painting checked by pixels. Faces are made by running Daxel source in the full
// interpreter world (boot sections and modules), then painted into a plain RGBA buffer
// through a small FacePaintHost: headless fonts, and guarded calls made the way `try`
// makes them. Text layout is checked both by the lines the host was asked to draw and by
// where their ink landed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/image_load.h"
#include "codecs/png_write.h"
#include "core/context.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "eval/error_report.h"
#include "eval/evaluator.h"
#include "host/startup.h"
#include "load/scanner.h"
#include "view/face_paint.h"
#include "view/face_text.h"

namespace {

// Holds one pixel's three colour bytes, widened to int. The defaulted == lets EXPECT_EQ compare a
// sampled pixel with an expected colour directly, and the alpha byte is left out on purpose.
struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

// Prints a colour in the same dotted form Daxel tuples use, such as 9.9.9, so a failed EXPECT_EQ
// shows values that can be checked against the face source.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << c.red << "." << c.green << "." << c.blue;
}

// A canvas buffer, every pixel opaque 1.2.3 at first (a colour no step paints).
struct Canvas {
    // Owns the pixel storage: four bytes per pixel, row after row. Byte 3 holds transparency, so 0
    // means opaque; compare the blit test, where 155 stands for opacity 100.
    std::vector<uint8_t> bytes;
    // Its pixel pointer points into bytes. A copied Canvas would therefore still read and paint
    // the original's buffer, so each test keeps its Canvas where it was built.
    Image image;
    RasterTarget target;
    // The byte count is worked out in size_t so that width * height * 4 cannot overflow int. For
    // example, 100x50 gives 20000 bytes.
    Canvas(int width, int height) : bytes(static_cast<size_t>(width) * height * 4) {
        for (size_t p = 0; p < bytes.size(); p += 4) {
            bytes[p] = 1;
            bytes[p + 1] = 2;
            bytes[p + 2] = 3;
            bytes[p + 3] = 0;
        }
        // The image is set up only after bytes has its final size, so data() is the pointer
        // painting will use. The target is then made from that image.
        image = Image{width, height, bytes.data()};
        target = raster_target(&image);
    }
    Rgb at(int x, int y) const {
        // Byte offset of pixel (x, y): (y * width + x) * 4. In a 4-wide canvas, (2, 1) starts at
        // byte 24. There is no bounds check, so callers keep x and y inside the canvas.
        const uint8_t* p = &bytes[(static_cast<size_t>(y) * image.width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // True while the pixel still holds the starting 1.2.3. This tells "nothing painted here" apart
    // from the 224.224.224 background that faces without a colour get.
    bool untouched(int x, int y) const { return at(x, y) == Rgb{1, 2, 3}; }
    // Pixels of exactly this colour in the rectangle [x1, x2) × [y1, y2).
    int count(Rgb colour, int x1, int y1, int x2, int y2) const {
        // The rectangle is half-open, so count(c, 0, y, w, y + 1) tests exactly row y.
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) n += at(x, y) == colour;
        return n;
    }
    // Counts over the whole canvas. The fill tests compare this with width * height.
    int count(Rgb colour) const { return count(colour, 0, 0, image.width, image.height); }
};

// One text line the painter asked the host to draw, with its top-left position. Layout tests
// compare these with expected lines, separately from where the ink lands.
struct DrawnLine {
    int64_t x, y;
    std::string text;
};

// The host the painter calls back for text metrics, text drawing and guarded calls to Daxel
// functions (redraw feels and pane functions). It records every requested line and counts failed
// calls. Both accumulate over a test, so tests clear lines between cases.
class TestPaintHost : public FacePaintHost {
public:
    // Headless metrics: the layout tests below rely on a line height of 14 pixels.
    int text_line_height(const Value& face) override { return headless_line_height(face); }
    void draw_text_line(RasterTarget& target, int64_t x, int64_t y, std::string_view text,
                        const Value& face, RasterColour colour) override {
        // The line is recorded before it is drawn, so a test can check a line's place even when
        // its ink is clipped away.
        lines.push_back({x, y, std::string(text)});
        headless_draw_text_line(target, x, y, text, face, colour);
    }
    bool call_guarded(const Value& function, const Value* args, int count, Value& result) override {
        // call_callable gets a mutable copy because args is const. The array holds eight values,
        // so count must not exceed 8.
        Value copies[8];
        for (int i = 0; i < count; ++i) copies[i] = args[i];
        // Saved before the call so that, if the callee raises, painting goes on in the context it
        // was in rather than the callee's.
        Context* saved = current_context;
        try {
            // Installed inside the try, so that a raise during the call ends up in the catch
            // below, the way `try` guards a call.
            ErrorHandlerScope scope;
            result = call_callable(function.callable, copies, count);
            return true;
        } catch (const RaisedError&) {
            current_context = saved;
            ++failed_calls;
            // On failure result is left as it was. The painter gets false and skips that
            // callback's effect, as the failing-redraw and failing-pane tests show.
            return false;
        }
    }
    std::vector<DrawnLine> lines;
    // Counts calls that raised, over the fixture's lifetime. The redraw test expects exactly one.
    int failed_calls = 0;
};

// Paints faces built in the full interpreter world. The world is built once per process, and the
// root and current contexts are swapped in for the suite and restored afterwards, so other suites
// keep their own contexts.
class FacePaint : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Saved before startup_build_world, which leaves its world in root_context. Saving
        // afterwards would restore the wrong contexts.
        saved_root_ = root_context;
        saved_current_ = current_context;
        // Later suites reuse the world already built instead of booting it again.
        if (!world_) {
            startup_build_world();
            world_ = root_context;
        }
        // Both globals point at the world, so run() and context_find resolve words there.
        root_context = current_context = world_;
    }
    static void TearDownTestSuite() {
        root_context = saved_root_;
        current_context = saved_current_;
    }

    // Runs Daxel source in the world; fails the test when it raises.
    Value run(const char* source) {
        // The handler scope sits inside the try so that a raise reaches the catch. On failure the
        // error is printed, the test is marked failed, and none is returned so the rest of the
        // test still runs.
        try {
            ErrorHandlerScope scope;
            return do_block(load_text(source));
        } catch (const RaisedError&) {
            print_script_error();
            ADD_FAILURE() << "the source raised an error: " << source;
            return make_none();
        }
    }

    Value face(const char* source) {
        Value made = run(source);
        // A non-object result is still returned, so the checks that follow fail as well and show
        // what went wrong.
        EXPECT_EQ(made.type, TypeCode::Object) << source;
        return made;
    }

    // Reads a counter that Daxel source set in the world. It returns -1 when the word is missing
    // or is not an integer, so that case fails the tests' comparisons with 0 and above.
    int64_t integer(const char* word) {
        Value* found = context_find(root_context, word);
        return found && found->type == TypeCode::Integer ? found->integer : -1;
    }

    // The default placement has no window behind the canvas. A window placement gives the window
    // face, the canvas's top row in the window's client area and that area's height, as in the
    // gradient test.
    void paint(Canvas& canvas, const Value& face, CanvasPlacement placement = {make_none(), 0, 0}) {
        paint_canvas(canvas.target, face, canvas.image.width, canvas.image.height, placement,
                     host_);
    }

    // A new fixture object is made for each test, so host_ starts each test with no lines and no
    // failed calls.
    TestPaintHost host_;
    // Shared by every test in the process. Words a test defines (redraws, rows, visits) stay
    // visible to later tests, so each test resets its counters before use.
    static Context* world_;
    static Context* saved_root_;
    static Context* saved_current_;
};

Context* FacePaint::world_ = nullptr;
Context* FacePaint::saved_root_ = nullptr;
Context* FacePaint::saved_current_ = nullptr;

// ---- Backgrounds and gradients

TEST_F(FacePaint, WholeFaceFills) {
    struct Case {
        const char* face;
        Rgb colour;
    };
    const Case cases[] = {
        {"make object! [size: 4x3]", {224, 224, 224}},
        {"make object! [size: 4x3 color: 10.20.30]", {10, 20, 30}},
        // A gradient needs two tuples; the later gradient replaces the earlier.
        {"make object! [effect: [gradient 255.0.0 none]]", {224, 224, 224}},
        {"make object! [effect: [gradient 1.1.1 2.2.2 gradient 0.255.0 0.255.0]]", {0, 255, 0}},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 3);
        paint(canvas, face(c.face));
        // Each case paints a 4x3 canvas: all 12 pixels must take the expected colour, and
        // 224.224.224 is the colour a face without one gets.
        EXPECT_EQ(canvas.count(c.colour), 12) << c.face;
    }
}

TEST_F(FacePaint, GradientRowsRunFromStartToEndColour) {
    struct Case {
        int height;
        std::vector<Rgb> rows;
    };
    const Case cases[] = {
        {1, {{255, 0, 0}}},
        {2, {{255, 0, 0}, {0, 0, 255}}},
        {3, {{255, 0, 0}, {128, 0, 127}, {0, 0, 255}}},  // t = 127: (255 * 128) / 255
    };
    for (const Case& c : cases) {
        Canvas canvas(5, c.height);
        paint(canvas, face("make object! [effect: [gradient 1x0 255.0.0 0.0.255]]"));
        for (int y = 0; y < c.height; ++y) {
            // Each row is checked at both ends, so a row is one colour across the whole width.
            EXPECT_EQ(canvas.at(0, y), c.rows[y]) << "height " << c.height << " row " << y;
            EXPECT_EQ(canvas.at(4, y), c.rows[y]);
        }
    }
}

TEST_F(FacePaint, TopLevelCanvasContinuesTheWindowGradientBehindIt) {
    Value window = face("make object! [size: 10x256 effect: [gradient 0x1 0.0.0 255.255.255]]");
    Canvas canvas(3, 10);
    // The canvas's top edge at row 100 of a 256-row client area: t = row.
    paint(canvas, face("make object! [size: 3x10]"), {window, 100, 256});
    // A black-to-white gradient over 256 rows makes t equal the client-area row. Canvas row 0 sits
    // at row 100 and gives 100.100.100, and row 9 gives 109.
    EXPECT_EQ(canvas.at(0, 0), (Rgb{100, 100, 100}));
    EXPECT_EQ(canvas.at(2, 9), (Rgb{109, 109, 109}));

    Canvas window_area(2, 3);
    paint_window_background(window_area.target, face("make object! [color: 9.8.7]"), 0, 2, 3, 3);
    // A plain window colour fills all 2 * 3 = 6 pixels of the window area.
    EXPECT_EQ(window_area.count({9, 8, 7}), 6);
}

// ---- Arrow

TEST_F(FacePaint, ArrowCentreRadiusAndRotation) {
    struct Probe {
        int x, y;
        bool painted;
    };
    struct Case {
        const char* face;
        Rgb colour;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Up arrow of radius 17.5 about (50, 25): tip (50, 9.25) rounds to row 9, the base
        // corners (46.5, 40.75) and (53.5, 40.75) to (47, 41) and (54, 41), the head's left
        // corner (41.25, 22.375) to (41, 22).
        {"make object! [effect: [arrow]]",
         {0, 0, 0},
         {{50, 9, true}, {50, 8, false}, {50, 25, true}, {47, 41, true}, {54, 41, true},
          {50, 42, false}, {41, 22, true}, {40, 22, false}, {46, 41, false}}},
        // Red, factor 50 (0.5, radius 12.5), turned 90 degrees: it points right, tip at
        // (61.25, 25), tail from x 38.75 (39), shaft from y 22.5 to 27.5.
        {"make object! [effect: [arrow 255.0.0 50 rotate 90]]",
         {255, 0, 0},
         {{61, 25, true}, {62, 25, false}, {39, 25, true}, {38, 25, false}, {50, 25, true},
          {50, 10, false}}},
    };
    for (const Case& c : cases) {
        // All case coordinates assume this 100x50 canvas, whose centre is (50, 25).
        Canvas canvas(100, 50);
        paint(canvas, face(c.face));
        for (const Probe& probe : c.probes)
            EXPECT_EQ(canvas.at(probe.x, probe.y) == c.colour, probe.painted)
                << c.face << " at " << probe.x << "," << probe.y;
        // Every pixel is either the arrow's exact colour or the background, so the arrow is drawn
        // without blended edge pixels.
        EXPECT_EQ(canvas.count(c.colour) + canvas.count({224, 224, 224}), 100 * 50)
            << "only the arrow's colour over the background";
    }
}

// ---- Edge and images

TEST_F(FacePaint, EdgeIsOneLineInsetByOnePixel) {
    Canvas canvas(6, 5);
    // An edge of size 3x0 draws a single line.
    paint(canvas, face("make object! [color: 0.0.0 edge: make object! [size: 3x0 color: 9.9.9]]"));
    const Rgb edge{9, 9, 9};
    EXPECT_EQ(canvas.at(1, 1), edge);
    EXPECT_EQ(canvas.at(4, 3), edge);
    EXPECT_EQ(canvas.at(2, 3), edge);
    EXPECT_EQ(canvas.at(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(canvas.at(5, 4), (Rgb{0, 0, 0}));
    EXPECT_EQ(canvas.at(2, 2), (Rgb{0, 0, 0}));
    // The line runs one pixel in from the face, from (1, 1) to (4, 3): 4 pixels on the top and on
    // the bottom plus 1 on each side between them, 10 in all. The interior (2, 2) stays black.
    EXPECT_EQ(canvas.count(edge), 10);

    Canvas no_size(6, 5);
    paint(no_size, face("make object! [edge: make object! [size: 0x0 color: 9.9.9]]"));
    // An edge of size 0x0 draws nothing, even with a colour.
    EXPECT_EQ(no_size.count(edge), 0);
}

// A picture whose pixel (x, y) is x.y.7, opaque.
Value coordinate_picture(int width, int height) {
    Value picture = make_image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture.image->pixels + (y * width + x) * 4;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
            p[3] = 0;
        }
    return picture;
}

TEST_F(FacePaint, ImagePlacement) {
    context_set(root_context, "wide-picture", coordinate_picture(200, 50));
    context_set(root_context, "small-picture", coordinate_picture(10, 10));

    // Oversized: at its own size at (-50, 25), so canvas x shows picture x + 50.
    Canvas oversized(100, 100);
    paint(oversized, face("make object! [image: wide-picture]"));
    // 200x50 in 100x100 is placed at ((100 - 200) / 2, (100 - 50) / 2) = (-50, 25). Canvas (0, 25)
    // therefore shows picture (50, 0), and rows 24 and 75 lie outside it.
    EXPECT_EQ(oversized.at(0, 25), (Rgb{50, 0, 7}));
    EXPECT_EQ(oversized.at(99, 74), (Rgb{149, 49, 7}));
    EXPECT_EQ(oversized.at(0, 24), (Rgb{224, 224, 224}));
    EXPECT_EQ(oversized.at(0, 75), (Rgb{224, 224, 224}));

    // Small: stretched over the whole face.
    Canvas stretched(100, 100);
    paint(stretched, face("make object! [image: small-picture]"));
    // A 10x10 picture over 100 pixels is scaled by 10, so canvas (19, 20) samples picture (1, 2)
    // and (95, 95) samples (9, 9).
    EXPECT_EQ(stretched.at(0, 0), (Rgb{0, 0, 7}));
    EXPECT_EQ(stretched.at(95, 95), (Rgb{9, 9, 7}));
    EXPECT_EQ(stretched.at(19, 20), (Rgb{1, 2, 7}));

    // Tiled: repeats at its own size.
    Canvas tiled(25, 12);
    paint(tiled, face("make object! [image: small-picture effect: [tile]]"));
    // Tiles repeat every 10 pixels from the corner: (13, 11) is picture (3, 1) and (24, 0) is (4,
    // 0).
    EXPECT_EQ(tiled.at(13, 11), (Rgb{3, 1, 7}));
    EXPECT_EQ(tiled.at(24, 0), (Rgb{4, 0, 7}));

    // Fit: the wide picture squeezed to the face.
    Canvas fitted(100, 50);
    paint(fitted, face("make object! [image: wide-picture effect: [fit]]"));
    // Fit squeezes 200 columns into 100, so canvas x 99 samples picture x 198.
    EXPECT_EQ(fitted.at(99, 49), (Rgb{198, 49, 7}));
}

TEST_F(FacePaint, EmbossedImageOfOneColourIsMidGrey) {
    Value picture = make_image(4, 4);
    // Alpha is zeroed along with the colour, so the picture is opaque, and every pixel is then set
    // to red 200: one flat colour.
    std::memset(picture.image->pixels, 0, 4 * 4 * 4);
    for (int p = 0; p < 16; ++p) picture.image->pixels[p * 4] = 200;
    context_set(root_context, "flat-picture", picture);
    Canvas canvas(8, 8);
    paint(canvas, face("make object! [image: flat-picture effect: [emboss]]"));
    // All 8 * 8 = 64 pixels come out mid grey.
    EXPECT_EQ(canvas.count({127, 127, 127}), 64);
    // The emboss must not write into the face's own image.
    EXPECT_EQ(picture.image->pixels[0], 200) << "the face's own image is not changed";
}

TEST_F(FacePaint, BlitPremultipliesByOpacity) {
    Value picture = make_image(1, 1);
    uint8_t* p = picture.image->pixels;
    // Opacity is 255 - 155 = 100. The canvas pixel starts as 1.2.3.
    p[0] = 255, p[1] = 0, p[2] = 100, p[3] = 155;  // opacity 100
    Canvas canvas(2, 1);
    blit_image(canvas.target, picture.image, 0, 0, 1, 1);
    // 255 * 100 / 255 + (1 * 155 + 127) / 255; 0 + (2 * 155 + 127) / 255; 100 * 100 / 255 + ...
    EXPECT_EQ(canvas.at(0, 0), (Rgb{101, 1, 41}));
    // Only the 1x1 target rectangle at (0, 0) is written.
    EXPECT_TRUE(canvas.untouched(1, 0));
}

// ---- Draw blocks

TEST_F(FacePaint, DrawBlockBlendsOverWhatIsPaintedBelow) {
    Canvas canvas(20, 10);
    paint(canvas, face("make object! [color: 0.0.200 "
                       "effect: [draw [pen none fill-pen 255.255.0 box 2x2 5x5]]]"));
    // With pen none the box has only a fill, and (3, 3) inside it is yellow. Outside the box the
    // face colour painted earlier stays.
    EXPECT_EQ(canvas.at(3, 3), (Rgb{255, 255, 0}));
    EXPECT_EQ(canvas.at(10, 5), (Rgb{0, 0, 200}));
}

TEST_F(FacePaint, ClippedPaintOfADrawingMatchesTheWholeOne) {
    // The same face painted whole, and only through a clip window: every pixel the window
    // shows is the same (gradient rows, emboss neighbours and shape positions are those of
    // the whole drawing).
    Value drawn = face(
        "make object! [effect: [draw [gradient 200.0.0 0.0.200 pen 255.255.255 line-width 3 "
        "line 0x0 59x39 fill-pen 0.255.0 circle 30x20 9 clip 10x10 30x15 emboss "
        "text 5x25 \"Ab\"]]]");
    Canvas whole(60, 40), part(60, 40);
    paint(whole, drawn);
    // The clip rectangle's bounds are inclusive at both ends, as the inside test below treats
    // them.
    part.target.clip = RasterClip{true, 17, 11, 41, 33};
    paint(part, drawn);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            bool inside = x >= 17 && x <= 41 && y >= 11 && y <= 33;
            // Outside the clip every pixel must keep its starting 1.2.3, so clipped painting
            // writes nothing there, not even the background.
            if (inside ? !(part.at(x, y) == whole.at(x, y)) : !part.untouched(x, y)) ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// ---- Children

TEST_F(FacePaint, ChildrenArePaintedAtTheirOffsetAndClippedToTheirSize) {
    Value canvas_face = face(
        "make object! [color: 0.0.0 pane: reduce [make object! [offset: 2x3 size: 4x2 "
        "color: 9.9.9 pane: make object! [offset: 1x1 size: 50x50 color: 7.7.7]]]]");
    Canvas canvas(10, 10);
    paint(canvas, canvas_face);
    EXPECT_EQ(canvas.at(2, 3), (Rgb{9, 9, 9}));
    EXPECT_EQ(canvas.at(3, 4), (Rgb{7, 7, 7}));
    // The grandchild starts at (2 + 1, 3 + 1) = (3, 4) and is clipped to its parent's x 2..5, y
    // 3..4. That leaves x 3..5 on row 4: 3 pixels.
    EXPECT_EQ(canvas.count({7, 7, 7}), 3);  // inside the 4x2 parent: columns 3 to 5, row 4
    EXPECT_EQ(canvas.at(6, 4), (Rgb{0, 0, 0}));
}

TEST_F(FacePaint, HiddenEmptyAndFarChildrenAreNotPaintedNorRedrawn) {
    struct Case {
        const char* fields;
    };
    // Cases: hidden, zero width, negative height, no size, entirely right of the canvas, entirely
    // below it, and entirely left of it (x -5 to 0).
    const Case cases[] = {
        {"visible?: false offset: 0x0 size: 5x5"},
        {"offset: 0x0 size: 0x10"},
        {"offset: 0x0 size: 10x-1"},
        {"offset: 0x0 size: none"},
        {"offset: 20x0 size: 5x5"},
        {"offset: 0x20 size: 5x5"},
        {"offset: -5x0 size: 5x5"},
    };
    for (const Case& c : cases) {
        // redraws is reset for each case because the world is shared between cases and tests.
        run("redraws: 0");
        std::string source =
            std::string("make object! [size: 20x20 pane: reduce [make object! [") + c.fields +
            " color: 255.0.0 feel: make object! [redraw: func [f a o] [redraws: redraws + 1]]]]]";
        Canvas canvas(20, 20);
        paint(canvas, face(source.c_str()));
        EXPECT_EQ(canvas.count({255, 0, 0}), 0) << c.fields;
        // A skipped child is neither painted nor offered to its redraw.
        EXPECT_EQ(integer("redraws"), 0) << c.fields;
    }
    // The same child in view is painted and its redraw called once with (face, 'draw, 0).
    run("redraws: 0 seen: none");
    Canvas canvas(20, 20);
    paint(canvas, face("make object! [pane: reduce [make object! [offset: 5x5 size: 5x5 "
                       "color: 255.0.0 feel: make object! [redraw: func [f a o] "
                       "[redraws: redraws + 1 seen: reduce [a o]]]]]]"));
    EXPECT_EQ(canvas.count({255, 0, 0}), 25);
    EXPECT_EQ(integer("redraws"), 1);
    // redraw receives the face, the word draw and 0.
    EXPECT_EQ(run("mold seen").series->text(), std::string("[draw 0]"));
}

TEST_F(FacePaint, RedrawMayChangeTheFaceAndAFailingRedrawIsSkipped) {
    Canvas canvas(20, 20);
    paint(canvas, face("make object! [pane: reduce [make object! [offset: 0x0 size: 2x2 "
                       "color: 255.0.0 feel: make object! [redraw: func [f a o] "
                       "[f/size: 4x4 f/color: 0.255.0]]] "
                       "make object! [offset: 10x10 size: 2x2 color: 0.0.255 "
                       "feel: make object! [redraw: func [f a o] [1 / 0]]]]]"));
    // The first redraw grows its face to 4x4 and turns it green before painting, giving 16 green
    // pixels.
    EXPECT_EQ(canvas.count({0, 255, 0}), 16);
    // The second redraw raises a division by zero, yet its face is still painted blue over 2 * 2 =
    // 4 pixels.
    EXPECT_EQ(canvas.count({0, 0, 255}), 4);
    EXPECT_EQ(host_.failed_calls, 1);
}

TEST_F(FacePaint, ChildOfAScrolledPanelBeyondTheCanvasSizeIsPainted) {
    // The panel is scrolled up by 150: its child at y 160 shows at canvas row 10, though
    // its offset exceeds the canvas height.
    Canvas canvas(200, 100);
    paint(canvas, face("make object! [size: 200x100 color: 0.0.0 pane: reduce [make object! "
                       "[offset: 0x-150 size: 200x400 pane: reduce [make object! "
                       "[offset: 0x160 size: 50x20 color: 255.0.0]]]]]"));
    // The child sits at 160 - 150 = 10 on the canvas, and all 50 * 20 of its pixels are painted.
    EXPECT_EQ(canvas.count({255, 0, 0}), 50 * 20);
    EXPECT_EQ(canvas.at(0, 10), (Rgb{255, 0, 0}));
    EXPECT_EQ(canvas.at(0, 9), (Rgb{0, 0, 0}));
}

TEST_F(FacePaint, FacesBelowTheTenthLevelAreNotPainted) {
    // Twelve levels, each one pixel in from its parent, level n coloured n.n.n.
    run("nest: func [n] [make object! [offset: 1x0 size: 40x1 color: to tuple! reduce [n n n] "
        "pane: either n < 12 [reduce [nest n + 1]] [none]]]");
    Canvas canvas(40, 1);
    paint(canvas, face("make object! [size: 40x1 color: 0.0.0 pane: reduce [nest 1]]"));
    for (int level = 1; level <= 10; ++level) {
        uint8_t shade = static_cast<uint8_t>(level);
        EXPECT_EQ(canvas.at(level, 0), (Rgb{shade, shade, shade})) << "level " << level;
    }
    // Level 11 is not painted, so x 11 still shows level 10, which extends to the right.
    EXPECT_EQ(canvas.at(11, 0), (Rgb{10, 10, 10}));
    EXPECT_EQ(canvas.count({11, 11, 11}), 0);
}

TEST_F(FacePaint, IteratedPaneIsAskedForRowsUntilANonObjectAndNeverPast600) {
    // The pane function receives ids from 1. For id 4 the `if` yields none, which ends the rows.
    run("ids: copy [] rows: func [face id] [append ids id if id <= 3 [make object! "
        "[offset: to pair! reduce [0 id * 2] size: 5x1 color: 255.0.0]]]");
    Canvas canvas(10, 10);
    paint(canvas, face("make object! [pane: :rows]"));
    EXPECT_EQ(run("mold ids").series->text(), std::string("[1 2 3 4]"));
    // Rows at y 2, 4 and 6, each 5 pixels wide: 15 red pixels.
    EXPECT_EQ(canvas.count({255, 0, 0}), 15);
    EXPECT_EQ(canvas.at(0, 2), (Rgb{255, 0, 0}));

    run("calls: 0 last-id: 0 endless: func [face id] [calls: calls + 1 last-id: id "
        "make object! [size: 1x1]]");
    Canvas endless(4, 4);
    paint(endless, face("make object! [pane: :endless]"));
    // The function never returns a non-object, so iteration stops at the limit. The last id equals
    // the limit, so ids run from 1 with no gaps.
    EXPECT_EQ(integer("calls"), PAINT_MAX_PANE_ROWS);
    EXPECT_EQ(integer("last-id"), PAINT_MAX_PANE_ROWS);

    run("calls: 0 failing: func [face id] [calls: calls + 1 if id = 2 [1 / 0] "
        "make object! [size: 1x1]]");
    Canvas failing(4, 4);
    paint(failing, face("make object! [pane: :failing]"));
    // A raise in the call for id 2 ends the iteration: two calls in all.
    EXPECT_EQ(integer("calls"), 2);
}

TEST_F(FacePaint, PanesListingOneFaceManyTimesStopAtTheVisitBudget) {
    // Three copies of the next level in every pane, ten levels deep: 88572 visits without
    // a budget.
    run("visits: 0 level: func [n] [make object! [size: 4x4 color: 0.255.0 "
        "feel: make object! [redraw: func [f a o] [visits: visits + 1]] "
        "pane: either n < 10 [array/initial 3 level n + 1] [none]]]");
    Canvas canvas(4, 4);
    auto start = std::chrono::steady_clock::now();
    paint(canvas, face("make object! [pane: array/initial 3 level 1]"));
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(integer("visits"), 0);
    // Without a limit there would be 3 + 9 + ... + 3^10 = 88572 visits, each calling redraw. The
    // count must stay within PAINT_VISIT_BUDGET, and the time limit checks that the repeated faces
    // are not fully walked.
    EXPECT_LE(integer("visits"), PAINT_VISIT_BUDGET);
    // The painted faces cover the whole 4x4 canvas in green.
    EXPECT_EQ(canvas.count({0, 255, 0}), 16);
    EXPECT_LT(seconds, 5.0);
}

TEST_F(FacePaint, HugeFacesCostOnlyTheirVisiblePixels) {
    // A child of 2^40 pixels a side with a colour, a gradient and a draw block whose box
    // sits a million pixels from the child's corner, which is itself a million pixels up
    // and left of the canvas.
    Canvas canvas(40, 30);
    auto start = std::chrono::steady_clock::now();
    // 1099511627776 is 2^40. The box corners relative to the child map to canvas (5, 5) and (10,
    // 10).
    paint(canvas, face("make object! [pane: reduce [make object! [offset: -1000000x-1000000 "
                       "size: 1099511627776x1099511627776 color: 0.0.0 "
                       "effect: [draw [pen 255.0.0 fill-pen 255.0.0 "
                       "box 1000005x1000005 1000010x1000010]]]]]"));
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(canvas.at(5, 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(canvas.at(10, 10), (Rgb{255, 0, 0}));
    EXPECT_EQ(canvas.at(4, 5), (Rgb{0, 0, 0}));
    EXPECT_EQ(canvas.at(11, 5), (Rgb{0, 0, 0}));
    // The box covers canvas x and y from 5 to 10 inclusive: 6 * 6 = 36 pixels, with the child's
    // black around it.
    EXPECT_EQ(canvas.count({255, 0, 0}), 36);
    EXPECT_LT(seconds, 2.0);

    Canvas gradient(10, 10);
    paint(gradient, face("make object! [pane: reduce [make object! [offset: 0x-1000 "
                         "size: 10x1000000000000 effect: [gradient 0.0.0 255.255.255 arrow]]]]"));
    // Canvas row 0 is row 1000 of a 10^12-row gradient, so t is 0 and the colour is the start
    // colour, black.
    EXPECT_EQ(gradient.at(0, 0), (Rgb{0, 0, 0}));
    // The child covers the whole canvas, so no default background shows through.
    EXPECT_EQ(gradient.count({224, 224, 224}), 0);
}

// ---- Text

// Rows of the canvas holding any pixel of this colour.
std::vector<int> ink_rows(const Canvas& canvas, Rgb ink) {
    // Rows are listed in ascending order, so front and back are the top and bottom ink rows.
    std::vector<int> rows;
    for (int y = 0; y < canvas.image.height; ++y)
        if (canvas.count(ink, 0, y, canvas.image.width, y + 1) > 0) rows.push_back(y);
    return rows;
}

TEST_F(FacePaint, TextLinesFromLineFeedsWrappingAndTabs) {
    struct Case {
        const char* name;
        const char* face;
        std::vector<DrawnLine> lines;
    };
    const Case cases[] = {
        // Two characters each followed by a line feed: two lines, 14 pixels apart.
        {"line feeds", "make object! [size: 100x40 text: \"a^/b^/\"]", {{0, 0, "a"}, {0, 14, "b"}}},
        {"empty paragraph", "make object! [size: 100x60 text: \"a^/^/b\"]",
         {{0, 0, "a"}, {0, 14, ""}, {0, 28, "b"}}},
        // Wrap width 30 - 2 - 2 = 26: "ab cd" is 32 wide and breaks at the space.
        {"wrap at a space", "make object! [size: 30x40 text: \"ab cd\" para: make object! []]",
         {{2, 2, "ab"}, {2, 16, "cd"}}},
        // One word of 43 pixels in a wrap width of 26: broken inside the word, after the
        // 26 pixels of "abc".
        {"wrap inside a word", "make object! [size: 30x40 text: \"abcde\" para: make object! []]",
         {{2, 2, "abc"}, {2, 16, "de"}}},
        {"no wrapping without para", "make object! [size: 30x40 text: \"ab cd\"]",
         {{0, 0, "ab cd"}}},
        {"wrap? false", "make object! [size: 30x40 text: \"ab cd\" para: make object! [wrap?: false]]",
         {{2, 2, "ab cd"}}},
        // "ii" is 10 wide; the tab fills with 5-pixel spaces to 40, or to 20.
        {"tab", "make object! [size: 100x20 text: \"ii^-b\"]", {{0, 0, "ii      b"}}},
        {"tab width", "make object! [size: 100x20 text: \"ii^-b\" para: make object! "
                      "[tabs: 20 wrap?: false origin: 0x0]]",
         {{0, 0, "ii  b"}}},
    };
    for (const Case& c : cases) {
        host_.lines.clear();
        // The canvas is the face's size.
        Value made = face(c.face);
        Value size = *context_find(made.context, "size");
        Canvas canvas(static_cast<int>(size.pair.x), static_cast<int>(size.pair.y));
        paint(canvas, made);
        // ASSERT stops the case before indexing past the recorded lines when the count differs.
        ASSERT_EQ(host_.lines.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(host_.lines[i].text, c.lines[i].text) << c.name;
            EXPECT_EQ(host_.lines[i].x, c.lines[i].x) << c.name;
            EXPECT_EQ(host_.lines[i].y, c.lines[i].y) << c.name;
        }
    }
}

TEST_F(FacePaint, TextInkLandsOnTheLaidOutLines) {
    Canvas canvas(100, 40);
    paint(canvas, face("make object! [size: 100x40 color: 255.255.255 text: \"a^/b\" "
                       "font: make object! [color: 200.0.0]]"));
    std::vector<int> rows = ink_rows(canvas, {200, 0, 0});
    ASSERT_FALSE(rows.empty());
    // The first line's ink sits in rows 0..7 and the second line's from row 14 to before 22. Rows
    // 8..13 must be empty.
    EXPECT_GE(rows.front(), 0);
    EXPECT_LT(rows.back(), 14 + 8);
    EXPECT_GE(rows.back(), 14);
    EXPECT_EQ(canvas.count({200, 0, 0}, 0, 8, 100, 14), 0) << "nothing between the two lines";

    // The b after a tab is drawn from x 40.
    Canvas tabbed(100, 14);
    paint(tabbed, face("make object! [size: 100x14 color: 255.255.255 text: \"ii^-b\" "
                       "font: make object! [color: 200.0.0]]"));
    // After the tab, the b's ink starts at x 40. The spaces that pad "ii" out to the stop leave no
    // ink from x 10 to 39.
    EXPECT_GT(tabbed.count({200, 0, 0}, 40, 0, 46, 14), 0);
    EXPECT_EQ(tabbed.count({200, 0, 0}, 10, 0, 40, 14), 0);
}

TEST_F(FacePaint, AlignmentAndShadow) {
    struct Case {
        const char* font;
        int64_t x, y;
    };
    // "ab" is 18 wide and one line 14 high in a 100x50 face with origin and margin 2x2:
    // wrap width 96.
    const Case cases[] = {
        {"align: 'left", 2, 2},
        {"align: 'center", 2 + (96 - 18) / 2, 2},
        {"align: 'right", 2 + 96 - 18, 2},
        {"valign: 'middle", 2, 2 + (50 - 2 - 2 - 14) / 2},
        {"valign: 'bottom", 2, 50 - 2 - 14},
    };
    for (const Case& c : cases) {
        host_.lines.clear();
        Canvas canvas(100, 50);
        std::string source = std::string("make object! [size: 100x50 text: \"ab\" "
                                         "para: make object! [] font: make object! [") +
                             c.font + "]]";
        paint(canvas, face(source.c_str()));
        ASSERT_EQ(host_.lines.size(), 1u) << c.font;
        EXPECT_EQ(host_.lines[0].x, c.x) << c.font;
        EXPECT_EQ(host_.lines[0].y, c.y) << c.font;
    }
    host_.lines.clear();
    Canvas shadowed(100, 50);
    paint(shadowed, face("make object! [text: \"ab\" font: make object! "
                         "[shadow: 2x1 color: 200.100.40]]"));
    // With a shadow, two lines are drawn. The first is the shadow, moved by 2x1 from the text's
    // 0x0 place, since this face has no para.
    ASSERT_EQ(host_.lines.size(), 2u);
    EXPECT_EQ(host_.lines[0].x, 2);
    EXPECT_EQ(host_.lines[0].y, 1);
    // 200.100.40 divided by 4 is 50.25.10.
    EXPECT_GT(shadowed.count({50, 25, 10}), 0) << "the shadow is the colour divided by 4";
    EXPECT_GT(shadowed.count({200, 100, 40}), 0);
}

TEST_F(FacePaint, SlidersAndProgressBarsPaintNoText) {
    Value labelled = face("make object! [text: \"abc\"]");
    Canvas canvas(40, 20);
    CanvasPlacement placement{make_none(), 0, 0};
    // With paint_text off, the face's text is never handed to the host, and only its background
    // covers all 40 * 20 = 800 pixels.
    placement.paint_text = false;
    paint(canvas, labelled, placement);
    EXPECT_TRUE(host_.lines.empty());
    EXPECT_EQ(canvas.count({224, 224, 224}), 800);
}

// ---- Trace

// Painted by the trace test below in a process of its own, where DX_VIEW_DEBUG is set
// before the switch is first read.
TEST_F(FacePaint, DISABLED_TraceSource) {
    // The pane function returns objects for ids 1 and 2 and none for 3, which gives the expected
    // trace below.
    run("rows: func [face id] [if id < 3 [make object! [offset: to pair! reduce [0 id] "
        "size: 5x1 text: join \"row \" id]]]");
    Canvas canvas(10, 10);
    paint(canvas, face("make object! [pane: reduce [make object! [offset: 1x2 size: 3x4 "
                       "text: \"child\" pane: :rows]]]"));
}

TEST_F(FacePaint, TraceLinesOfPainting) {
    // The test binary runs itself again through /proc/<pid>/exe, with DX_VIEW_DEBUG set from the
    // start and only the disabled trace test selected. Stderr is dropped, and the trace is read
    // from stdout.
    std::string command = "DX_VIEW_DEBUG=1 /proc/" + std::to_string(getpid()) +
                          "/exe --gtest_also_run_disabled_tests "
                          "--gtest_filter=FacePaint.DISABLED_TraceSource 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string trace;
    char line[512];
    while (std::fgets(line, sizeof line, child))
        if (std::strncmp(line, "[pane-", 6) == 0 || std::strncmp(line, "[child-", 7) == 0)
            trace += line;
    // pclose returns 0 only if the child's test passed and it exited normally.
    EXPECT_EQ(pclose(child), 0);
    int object = static_cast<int>(TypeCode::Object), none = static_cast<int>(TypeCode::None),
        function = static_cast<int>(TypeCode::Function);
    // Type fields print TypeCode values as numbers, so the expected text is built from the enum.
    // The third pane call returned none, so its size and offset print as ?.
    std::string expected =
        "[child-draw] depth=0 text=child pane=" + std::to_string(function) + " size=3x4 off=1x2\n" +
        "[pane-draw] id=1 ok=1 type=" + std::to_string(object) + " text=row 1 size=5x1 off=0x1\n" +
        "[child-draw] depth=1 text=row 1 pane=" + std::to_string(none) + " size=5x1 off=0x1\n" +
        "[pane-draw] id=2 ok=1 type=" + std::to_string(object) + " text=row 2 size=5x1 off=0x2\n" +
        "[child-draw] depth=1 text=row 2 pane=" + std::to_string(none) + " size=5x1 off=0x2\n" +
        "[pane-draw] id=3 ok=1 type=" + std::to_string(none) + " text= size=? off=?\n";
    EXPECT_EQ(trace, expected);
}

// ---- Face text

TEST_F(FacePaint, FaceTextRule) {
    struct Case {
        const char* face;
        std::string text;
    };
    const Case cases[] = {
        {"make object! [text: none]", ""},
        {"make object! []", ""},
        {"make object! [text: next \"xyz\"]", "yz"},
        {"make object! [text: %file.txt]", "file.txt"},
        {"make object! [text: 12]", "12"},
        {"make object! [text: [a b]]", "a b"},
    };
    for (const Case& c : cases) EXPECT_EQ(face_text(face(c.face)), c.text) << c.face;
    // 400 copies of 'ab form to a long text, and the face's text must have exactly
    // FACE_TEXT_FORMED_LIMIT characters.
    EXPECT_EQ(face_text(face("make object! [text: array/initial 400 'ab]")).size(),
              FACE_TEXT_FORMED_LIMIT);
}

TEST_F(FacePaint, FaceTextsStayValidWhileManyOthersAreFormed) {
    // Texts taken in a nested callback must not overwrite one taken before it.
    std::string first = face_text(face("make object! [text: 1001]"));
    std::vector<std::string> later;
    for (int i = 0; i < 20; ++i)
        later.push_back(face_text(face(("make object! [text: " + std::to_string(i) + "]").c_str())));
    // Each result is its own std::string, so texts taken later must not change one taken earlier.
    EXPECT_EQ(first, "1001");
    EXPECT_EQ(later[0], "0");
    EXPECT_EQ(later[19], "19");
}

// ---- Owner-drawn buttons

TEST_F(FacePaint, OwnerButtonStatesAndRings) {
    struct Case {
        bool pressed, disabled;
        Rgb fill;
    };
    const Case cases[] = {
        {false, false, {200, 200, 200}},
        {true, false, {150, 150, 150}},
        {false, true, {133, 133, 133}},
    };
    for (const Case& c : cases) {
        Canvas canvas(30, 20);
        paint_owner_button(canvas.target, face("make object! [color: 200.200.200]"), c.pressed,
                           c.disabled, host_);
        EXPECT_EQ(canvas.at(15, 10), c.fill);
        // Without an edge colour, the outer ring and the highlight and shadow lines have fixed
        // colours whatever the state.
        EXPECT_EQ(canvas.at(0, 0), (Rgb{110, 120, 130}));
        EXPECT_EQ(canvas.at(29, 19), (Rgb{110, 120, 130}));
        EXPECT_EQ(canvas.at(1, 5), (Rgb{218, 221, 223}));
        EXPECT_EQ(canvas.at(5, 1), (Rgb{218, 221, 223}));
        EXPECT_EQ(canvas.at(28, 5), (Rgb{55, 60, 65}));
        EXPECT_EQ(canvas.at(5, 18), (Rgb{55, 60, 65}));
    }
    // With an edge colour: highlight (e + 765) / 4, shadow e / 2; a disabled label is grey.
    Canvas edged(40, 20);
    host_.lines.clear();
    paint_owner_button(edged.target, face("make object! [text: \"ok\" "
                                          "edge: make object! [color: 100.40.0]]"),
                       false, true, host_);
    EXPECT_EQ(edged.at(0, 0), (Rgb{100, 40, 0}));
    // Highlight (e + 765) / 4: (100 + 765) / 4 = 216, (40 + 765) / 4 = 201 and 765 / 4 = 191. The
    // shadow is e / 2, which gives 50.20.0.
    EXPECT_EQ(edged.at(1, 1), (Rgb{216, 201, 191}));
    EXPECT_EQ(edged.at(38, 18), (Rgb{50, 20, 0}));
    // 212 * 2 / 3 = 141, 208 * 2 / 3 = 138 and 200 * 2 / 3 = 133: the result is truncated.
    EXPECT_EQ(edged.at(20, 16), (Rgb{141, 138, 133}));  // 212.208.200 at two thirds
    ASSERT_EQ(host_.lines.size(), 1u);
    // "ok" is 17 wide, 14 high: centred in the 34 x 18 rectangle from (3, 1).
    EXPECT_EQ(host_.lines[0].x, 3 + (34 - 17) / 2);
    EXPECT_EQ(host_.lines[0].y, 1 + (18 - 14) / 2);
    EXPECT_GT(edged.count({120, 120, 120}), 0);
}

TEST_F(FacePaint, FaceFontSpec) {
    FaceFontSpec plain = face_font_spec(face("make object! []"));
    // A face without a font gets Arial at height 12.
    EXPECT_EQ(plain.name, "Arial");
    EXPECT_EQ(plain.height, 12);
    FaceFontSpec styled = face_font_spec(
        face("make object! [font: make object! [name: \"Mono\" size: 3 style: [bold underline]]]"));
    EXPECT_EQ(styled.name, "Mono");
    // A font size of 3 gives height 6, and the style block sets only the flags it names.
    EXPECT_EQ(styled.height, 6);
    EXPECT_TRUE(styled.bold && styled.underline && !styled.italic);
}

// ---- A reviewed picture

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty string, which the snapshot test turns into a clear failure.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FacePaint, PaintedCanvasMatchesItsSnapshot) {
    Value window = face("make object! [size: 160x140 effect: [gradient 0x1 40.60.120 200.220.255]]");
    Value canvas_face = face(
        "make object! [size: 160x120 pane: reduce ["
        "  make object! [offset: 8x8 size: 70x50 color: 250.250.240 "
        "    edge: make object! [size: 1x1] text: \"Nested^/faces\" para: make object! [] "
        "    pane: reduce [make object! [offset: 40x24 size: 24x20 color: 200.60.60 "
        "      effect: [arrow 255.255.255 rotate 90]]]]"
        "  make object! [offset: 86x8 size: 66x50 effect: [gradient 1x0 255.200.0 200.0.80 "
        "    draw [pen 0.0.0 line-width 2 line 4x40 30x8 60x40 fill-pen 255.255.255 "
        "    circle 33x30 6]]]"
        "  make object! [offset: 8x66 size: 144x46 color: 30.30.30 text: \"Centred in white\" "
        "    font: make object! [color: 255.255.255 align: 'center valign: 'middle "
        "    shadow: 1x1] para: make object! []]]]");
    Canvas canvas(160, 120);
    // The window gradient continues behind the canvas, whose top edge is at row 20 of a 140-row
    // client area.
    paint(canvas, canvas_face, {window, 20, 140});
    Value picture = make_image(160, 120);
    // The canvas bytes are copied into an image value so the PNG writer can save them.
    std::memcpy(picture.image->pixels, canvas.bytes.data(), canvas.bytes.size());
    std::string snapshot = std::string(DAXEL_TEST_SOURCE_DIR) + "/view_paint/snapshots/nested_canvas.png";
    // With DX_WRITE_SNAPSHOTS set, the snapshot is rewritten from this run before it is read back.
    // The comparison then only checks that the PNG round-trips.
    if (std::getenv("DX_WRITE_SNAPSHOTS")) {
        ASSERT_TRUE(png_write_image(snapshot.c_str(), picture.image));
    }
    std::string bytes = read_bytes(snapshot);
    ASSERT_FALSE(bytes.empty()) << snapshot;
    Value expected = image_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(expected.type, TypeCode::Image);
    ASSERT_EQ(expected.image->width, 160);
    ASSERT_EQ(expected.image->height, 120);
    int differing = 0;
    for (size_t i = 0; i < canvas.bytes.size(); ++i)
        differing += expected.image->pixels[i] != canvas.bytes[i];
    EXPECT_EQ(differing, 0);
}

}  // namespace
