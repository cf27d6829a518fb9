// Face painting: a canvas face and its whole tree painted into a pixel buffer, the window
// background behind it, and owner-drawn buttons.
//
// A canvas repaints completely on every request, front to back in one pass, in a fixed
// order per face: background (top-level only), colour, gradient rows, arrow, draw block,
// edge, image, text, children. Children are painted through a moving origin and a clip
// rectangle, and are culled against that rectangle, so the cost of a paint is bounded by
// the target's pixels however large the faces are, and a walk over panes that list one
// face many times is held by a visit budget.
//
// What depends on the window system (the line height and glyphs of a face's font, and
// calling language code guarded) comes through FacePaintHost; the headless fonts below
// serve hosts without platform fonts, and make their pixels the same on every machine.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.h"
#include "view/raster.h"

// What painting needs from the window system that runs it.
struct FacePaintHost {
    virtual ~FacePaintHost() = default;
    // Line height (font height plus external leading) of the face's font.
    virtual int text_line_height(const Value& face) = 0;
    // Draws one line of text with its top-left at (x, y), in the face's font and `colour`.
    virtual void draw_text_line(RasterTarget& target, int64_t x, int64_t y,
                                std::string_view text, const Value& face, RasterColour colour) = 0;
    // Calls a face function guarded (an error is trapped and reported the way handler
    // errors are); false when the call failed. `result` is set on success.
    virtual bool call_guarded(const Value& function, const Value* args, int count, Value& result) = 0;
};

// Where a top-level canvas sits: its window's face and the canvas's top edge in the
// window's client area (for the window background behind it); window_face none when the
// canvas has no registered window.
struct CanvasPlacement {
    Value window_face;
    int64_t top;
    int64_t client_height;
    // False for sliders and progress bars, which never paint their face text.
    bool paint_text = true;
};

// Deepest level of faces below a canvas that is painted (the canvas's own children are
// level 1).
constexpr int PAINT_MAX_LEVEL = 10;
// Most rows an iterated pane is asked for in one paint.
constexpr int PAINT_MAX_PANE_ROWS = 600;
// Most children one paint visits (each painted, culled or skipped child counts once).
constexpr int64_t PAINT_VISIT_BUDGET = 20000;

// Paints a canvas's face and its tree into `target` (origin = the face's top-left).
// `target`'s own clip, when on, limits what is painted.
void paint_canvas(RasterTarget& target, const Value& face, int64_t width, int64_t height,
                  const CanvasPlacement& placement, FacePaintHost& host);

// Fills width × height at the target's top-left with the window face's background as
// seen from row `top` of a client area `full_height` rows high: its gradient rows, else
// its colour, else 224.224.224.
void paint_window_background(RasterTarget& target, const Value& window_face, int64_t top,
                             int64_t width, int64_t height, int64_t full_height);

// Paints an owner-drawn button face over the whole target: fill, frame rings and the
// centred face text.
void paint_owner_button(RasterTarget& target, const Value& face, bool pressed, bool disabled,
                        FacePaintHost& host);

// Blends `image` stretched to width × height at (x, y): each pixel premultiplied by its
// opacity and laid over what is there (nearest-neighbour stretching; target clip honoured).
void blit_image(RasterTarget& target, const Image* image, int64_t x, int64_t y, int64_t width,
                int64_t height);

// The font a window system makes for a face's `font`: its name, character height and
// style.
struct FaceFontSpec {
    std::string_view name;  // font/name when a string (at most 127 bytes), else "Arial"
    int64_t height;         // font/size when an integer (at least 6), else 12
    bool bold, italic, underline;
};
// The spec of the face's font; `name` points into the face's string (or a constant).
FaceFontSpec face_font_spec(const Value& face);

// The headless fonts: the fixed text metrics and the 8x8 bitmap font, identical on every
// machine (a FacePaintHost's text methods can forward to these).
int headless_line_height(const Value& face);
void headless_draw_text_line(RasterTarget& target, int64_t x, int64_t y, std::string_view text,
                             const Value& face, RasterColour colour);
