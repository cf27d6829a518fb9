// Repaint time of a canvas of many faces with text: the scene (scene.dx, 800 x 600, 200
// faces) is painted again and again into one buffer with the headless fonts, and the best
// processor time of a repaint is printed, with the repaint's pixel count as a check that
// it painted.
//
// Usage: view-paint-bench scene.dx [repaints]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/processor_clock.h"
#include "core/context.h"
#include "core/memory.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "eval/error_report.h"
#include "eval/evaluator.h"
#include "host/startup.h"
#include "load/scanner.h"
#include "view/face_paint.h"

namespace {

// Loads the scene script, takes the face bound to `paint-bench-face` and paints it again and again
// into one 800 x 600 buffer through paint_canvas, timing each repaint by processor time. BenchHost
// gives the painter its text measuring and drawing from the headless fonts and counts the lines it
// draws. Its call_guarded runs script functions and turns a raised error into false. After the
// rounds, the pixels left unlike the canvas colour are counted to show that the repaint drew
// something.
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

class BenchHost : public FacePaintHost {
public:
    int text_line_height(const Value& face) override { return headless_line_height(face); }
    void draw_text_line(RasterTarget& target, int64_t x, int64_t y, std::string_view text,
                        const Value& face, RasterColour colour) override {
        ++lines;
        headless_draw_text_line(target, x, y, text, face, colour);
    }
    // A raised error is caught and reported as false, with `result` left as it was, since the
    // assignment never happens.
    bool call_guarded(const Value& function, const Value* args, int count, Value& result) override {
        // The arguments arrive as const, so they are copied into a vector whose data pointer is
        // handed to the call.
        std::vector<Value> copies(args, args + count);
        try {
            ErrorHandlerScope scope;
            result = call_callable(function.callable, copies.data(), count);
            return true;
        } catch (const RaisedError&) {
            return false;
        }
    }
    long lines = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: view-paint-bench scene.dx [repaints]\n");
        return 2;
    }
    // The default is 50 repaints.
    int repaints = argc > 2 ? std::atoi(argv[2]) : 50;
    memory_init();
    startup_build_world();
    Value face;
    {
        ErrorHandlerScope handler;
        try {
            do_block(load_file(argv[1]));
        } catch (const RaisedError&) {
            print_script_error();
            return 1;
        }
        const Value* found = context_find(root_context, "paint-bench-face");
        if (!found) return 1;
        face = *found;
    }
    // Four bytes a pixel: 800 * 600 * 4 = 1,920,000 bytes, all zero at the start.
    std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    Image image{WIDTH, HEIGHT, pixels.data()};
    RasterTarget target = raster_target(&image);
    BenchHost host;
    CanvasPlacement placement{make_none(), 0, HEIGHT};
    // `best` starts far above any real time, so the first round always replaces it.
    double best = 1e30, total = 0;
    for (int round = 0; round < repaints; ++round) {
        double start = processor_seconds();
        paint_canvas(target, face, WIDTH, HEIGHT, placement, host);
        double took = processor_seconds() - start;
        total += took;
        if (took < best) best = took;
    }
    long changed = 0;
    // Steps one pixel (four bytes) at a time and compares only the first three channels with 240,
    // so alpha plays no part.
    for (size_t p = 0; p < pixels.size(); p += 4)
        changed += pixels[p] != 240 || pixels[p + 1] != 240 || pixels[p + 2] != 240;
    std::printf("repaint of 800x600, 200 faces with text: best %.3f ms, mean %.3f ms over %d "
                "(%ld text lines a repaint, %ld pixels not the canvas colour)\n",
                best * 1000, total * 1000 / repaints, repaints, host.lines / repaints, changed);
    return 0;
}
