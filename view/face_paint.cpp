// Face painting (bodies in progress).
#include "view/face_paint.h"

void paint_canvas(RasterTarget&, const Value&, int64_t, int64_t, const CanvasPlacement&,
                  FacePaintHost&) {}
void paint_window_background(RasterTarget&, const Value&, int64_t, int64_t, int64_t, int64_t) {}
void paint_owner_button(RasterTarget&, const Value&, bool, bool, FacePaintHost&) {}
void blit_image(RasterTarget&, const Image*, int64_t, int64_t, int64_t, int64_t) {}
FaceFontSpec face_font_spec(const Value&) { return {"Arial", 12, false, false, false}; }
int headless_line_height(const Value&) { return 14; }
void headless_draw_text_line(RasterTarget&, int64_t, int64_t, std::string_view, const Value&,
                             RasterColour) {}
