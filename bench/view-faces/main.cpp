// The window host's costs on a canvas of 200 faces (bench/view-paint/scene.dx, 800 x 600)
// shown in a headless window:
// - a pointer move: hit test plus dispatch (the event object, the engage lookup, the
//   repaint request), with no handler to run, as processor time per move;
// - memory over many moves: the peak resident set after a first 1,000 moves and after
//   the rest (the event objects are garbage the collector takes back);
// - a repaint of the whole window through the pump (the painter with the headless fonts).
//
// Usage: view-faces-bench scene.dx [moves]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/context.h"
#include "core/memory.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "host/startup.h"
#include "load/scanner.h"
#include "view/view_events.h"
#include "view/view_registry.h"

namespace {

double processor_seconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

long peak_resident_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Moves the pointer `count` times across the canvas, row by row through the grid.
void move_pointer(WindowEvents& events, ControlHandle canvas, int count, int& step) {
    for (int i = 0; i < count; ++i, ++step) {
        int64_t x = (step * 37) % 800;
        int64_t y = (step * 53) % 600;
        events.on_mouse(canvas, MouseAction::Over, x, y, {});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: view-faces-bench scene.dx [moves]\n");
        return 2;
    }
    int moves = argc > 2 ? std::atoi(argv[2]) : 10000;
    if (moves < 1000) moves = 1000;
    memory_init();
    startup_build_world();
    Value canvas_face;
    {
        ErrorHandlerScope handler;
        try {
            do_block(load_file(argv[1]));
            do_block(load_text(
                "bench-window: make face [size: 800x600 pane: reduce [paint-bench-face]]\n"
                "append system/view/screen-face/pane bench-window\n"
                "show system/view/screen-face\n"));
        } catch (const RaisedError&) {
            print_script_error();
            return 1;
        }
        const Value* found = context_find(root_context, "paint-bench-face");
        if (!found) return 1;
        canvas_face = *found;
    }
    ControlLookup canvas = find_control_by_face(canvas_face);
    if (!canvas.control || !canvas.control->control) {
        std::fprintf(stderr, "the canvas was not made\n");
        return 1;
    }
    WindowEvents& events = view_host_events();
    WindowSystem& system = window_system();
    system.pump();

    int step = 0;
    move_pointer(events, canvas.control->control, 1000, step);
    long first_peak = peak_resident_kb();
    double start = processor_seconds();
    move_pointer(events, canvas.control->control, moves, step);
    double took = processor_seconds() - start;
    long last_peak = peak_resident_kb();
    std::printf("pointer move over 200 faces (hit test and dispatch, no handler): %.2f us a "
                "move over %d moves\n", took * 1e6 / moves, moves);
    std::printf("peak resident set: %ld KB after 1000 moves, %ld KB after %d more\n",
                first_peak, last_peak, moves);

    double best = 1e30;
    for (int round = 0; round < 20; ++round) {
        system.invalidate_window(canvas.window->window);
        double begin = processor_seconds();
        system.pump();
        double repaint = processor_seconds() - begin;
        if (repaint < best) best = repaint;
    }
    std::printf("repaint of the 800x600 window through the pump: best %.3f ms of 20\n",
                best * 1000);
    return 0;
}
