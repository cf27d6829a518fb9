// The rasteriser beside cairo: the same shapes drawn by both into 500 x 500 images in one
// run, each timed by processor time (best of several rounds), with the ratios printed.
// Also times the coverage rasteriser's plain per-sub-scanline sum against its shortcut for
// full columns, and the gallery face's rendering (needs the interpreter's world).
//
// Usage: view-raster-bench [gallery_scene.inc]
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "bench/processor_clock.h"
#include "core/context.h"
#include "core/memory.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "host/startup.h"
#include "load/scanner.h"
#include "view/coverage.h"
#include "view/draw_dialect.h"
#include "view/face_image.h"
#include "view/raster.h"

namespace {

// Sets the rasteriser beside cairo on 500 x 500 images: a disc of radius 200 filled by
// fill_polygon_aa, by the plain coverage path, and by cairo, then 1000 random strokes. Each figure
// is the best of ROUNDS runs of a lambda that builds a fresh canvas, so making and clearing the
// image count in the time for both sides. With a scene argument, the interpreter's world is built,
// the scene is run, and the rendering of `gallery-face` is timed alone.
constexpr int SIZE = 500;
constexpr int ROUNDS = 7;

// Best processor time of ROUNDS runs of `work`, in milliseconds.
double best_ms(const std::function<void()>& work) {
    // Starting far above any real time lets the first round always set the best.
    double best = 1e30;
    for (int round = 0; round < ROUNDS; ++round) {
        double start = processor_seconds();
        work();
        best = std::min(best, processor_seconds() - start);
    }
    return best * 1000;
}

struct Canvas {
    // The image starts zeroed for every canvas, since each timed run makes a new one.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(SIZE * SIZE * 4, 0);
    Image image{SIZE, SIZE, nullptr};
    RasterTarget target;
    Canvas() {
        // The pixel pointer and the target are set only after `bytes` is built, so the image
        // points at this canvas's own buffer.
        image.pixels = bytes.data();
        target = raster_target(&image);
    }
};

struct CairoCanvas {
    // The context is destroyed before its surface, the reverse of the order they were made in.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIZE, SIZE);
    cairo_t* cr = cairo_create(surface);
    ~CairoCanvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// The disc as the draw dialect makes it: 2r points around the centre of a pixel.
void disc_points(double radius, std::vector<double>& xs, std::vector<double>& ys) {
    // For radius 200 this gives 400 points at angles 2πi/400; point 0 is (450.5, 250.5).
    int n = static_cast<int>(radius * 2);
    for (int i = 0; i < n; ++i) {
        double angle = 2 * std::numbers::pi * i / n;
        xs.push_back(250.5 + radius * std::cos(angle));
        ys.push_back(250.5 + radius * std::sin(angle));
    }
}

struct Segment {
    double x1, y1, x2, y2;
};

std::vector<Segment> random_strokes(int count, double length) {
    // A fixed seed gives every run and both rasterisers the same strokes. Starts lie in 50..450
    // and strokes are 40 px long, so endpoints stay within 10..490, inside the image.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> position(50, 450), turn(0, 2 * std::numbers::pi);
    std::vector<Segment> strokes;
    for (int i = 0; i < count; ++i) {
        double x = position(random), y = position(random), a = turn(random);
        strokes.push_back({x, y, x + length * std::cos(a), y + length * std::sin(a)});
    }
    return strokes;
}

void report(const char* what, double ours, double cairo_ms) {
    // A ratio above 1 means the rasteriser is slower: 3.0 ms against 1.5 ms prints 2.0.
    std::printf("%-44s %9.3f ms  cairo %8.3f ms  ratio %6.1f\n", what, ours, cairo_ms,
                ours / cairo_ms);
}

void compare_disc() {
    std::vector<double> xs, ys;
    disc_points(200, xs, ys);
    int n = static_cast<int>(xs.size());
    double ours = best_ms([&] {
        Canvas canvas;
        fill_polygon_aa(canvas.target, xs.data(), ys.data(), n, {200, 30, 30});
    });
    // The same disc through a mask over its bounds, covered by the reference sum and then
    // composited, so the fill's shortcut can be judged against it.
    double plain = best_ms([&] {
        Canvas canvas;
        CoverageMask mask =
            make_coverage_mask(canvas.target, coverage_bounds(xs.data(), ys.data(), n), 0);
        cover_polygon_reference(mask, xs.data(), ys.data(), n);
        composite_mask(mask, canvas.target, {200, 30, 30});
    });
    double cairo_ms = best_ms([&] {
        CairoCanvas canvas;
        cairo_set_source_rgb(canvas.cr, 200 / 255.0, 30 / 255.0, 30 / 255.0);
        cairo_arc(canvas.cr, 250.5, 250.5, 200, 0, 2 * std::numbers::pi);
        cairo_fill(canvas.cr);
        // The flush keeps any drawing cairo has pending inside the timed work.
        cairo_surface_flush(canvas.surface);
    });
    report("filled disc, radius 200", ours, cairo_ms);
    report("the same, every sub-scanline summed plainly", plain, cairo_ms);
}

void compare_strokes() {
    std::vector<Segment> strokes = random_strokes(1000, 40);
    StrokeStyle style;
    style.colour = {20, 20, 120};
    double ours = best_ms([&] {
        Canvas canvas;
        for (const Segment& s : strokes) {
            // Each segment is stroked as its own two-point polyline, matching cairo's one stroke
            // per segment below.
            double xs[2] = {s.x1, s.x2}, ys[2] = {s.y1, s.y2};
            stroke_polyline(canvas.target, xs, ys, 2, 2, style, false);
        }
    });
    double cairo_ms = best_ms([&] {
        CairoCanvas canvas;
        cairo_set_source_rgb(canvas.cr, 20 / 255.0, 20 / 255.0, 120 / 255.0);
        cairo_set_line_width(canvas.cr, 2);
        for (const Segment& s : strokes) {
            cairo_move_to(canvas.cr, s.x1, s.y1);
            cairo_line_to(canvas.cr, s.x2, s.y2);
            cairo_stroke(canvas.cr);
        }
        cairo_surface_flush(canvas.surface);
    });
    report("1000 strokes of 40 px, width 2", ours, cairo_ms);
}

void time_gallery(const char* scene) {
    // The interpreter is set up only here, so the cairo comparisons run without it.
    memory_init();
    startup_build_world();
    ErrorHandlerScope handler;
    try {
        do_block(load_file(scene));
    } catch (const RaisedError&) {
        print_script_error();
        return;
    }
    const Value* face = context_find(root_context, "gallery-face");
    if (!face) return;
    Value keep = *face;
    double ms = best_ms([&] { render_face_image(keep, 0); });
    std::printf("%-44s %9.3f ms\n", "the gallery face rendered (320 x 240)", ms);
}

}  // namespace

int main(int argc, char** argv) {
    // The disc and the strokes need no script, so they always run; the gallery runs only when a
    // scene file is given.
    compare_disc();
    compare_strokes();
    if (argc > 1) time_gallery(argv[1]);
    return 0;
}
