// Face text in the platform's fonts: Pango lays a line out in the font the face names
// (fontconfig finds the nearest installed face, e.g. Liberation Sans for Arial) and renders
// its glyph coverage into a small alpha mask, which is blended into the canvas's own pixel
// buffer. Layout widths, wrapping and alignment stay the fixed metric model's; only the
// glyphs and the line height come from the font.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "view/face_paint.h"
#include "view/gtk_support.h"

namespace {

// A face asking for a giant font would make Pango lay out and cache giant glyphs for
// nothing: nothing taller than this is drawn.
constexpr int64_t LARGEST_FONT_PIXELS = 2048;
// Fonts kept at once; a script cycling through endless names or sizes starts the cache over.
constexpr size_t CACHED_FONTS = 256;

using FontKey = std::tuple<std::string, int64_t, bool, bool>;

struct FaceFontCache {
    PangoContext* context = nullptr;
    std::map<FontKey, PangoFontDescription*> descriptions;
    std::map<FontKey, int> line_heights;
};

FaceFontCache& font_cache(const GtkLibrary& gtk) {
    static FaceFontCache cache;
    if (!cache.context) {
        cache.context = gtk.pango_font_map_create_context(gtk.pango_cairo_font_map_get_default());
        // Grey antialiasing: the mask is one coverage value a pixel, whatever the screen.
        cairo_font_options_t* options = gtk.cairo_font_options_create();
        gtk.cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        gtk.pango_cairo_context_set_font_options(cache.context, options);
        gtk.cairo_font_options_destroy(options);
    }
    return cache;
}

FontKey font_key(const FaceFontSpec& spec) {
    return {gtk_text_from_bytes(spec.name), std::clamp<int64_t>(spec.height, 1, LARGEST_FONT_PIXELS),
            spec.bold, spec.italic};
}

// The cached description of a face font (underline is an attribute of the text, not of
// the font).
PangoFontDescription* cached_description(const GtkLibrary& gtk, const FaceFontSpec& spec) {
    FaceFontCache& cache = font_cache(gtk);
    FontKey key = font_key(spec);
    auto found = cache.descriptions.find(key);
    if (found != cache.descriptions.end()) return found->second;
    if (cache.descriptions.size() >= CACHED_FONTS) {
        for (auto& [unused, old] : cache.descriptions) gtk.pango_font_description_free(old);
        cache.descriptions.clear();
        cache.line_heights.clear();
    }
    PangoFontDescription* description = gtk.pango_font_description_new();
    gtk.pango_font_description_set_family(description, std::get<0>(key).c_str());
    // The face's size is a character height in pixels, as the absolute size is.
    gtk.pango_font_description_set_absolute_size(description,
                                                 static_cast<double>(std::get<1>(key)) * PANGO_SCALE);
    gtk.pango_font_description_set_weight(description,
                                          spec.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    gtk.pango_font_description_set_style(description,
                                         spec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    cache.descriptions.emplace(key, description);
    return description;
}

}  // namespace

PangoFontDescription* gtk_face_font_description(const GtkLibrary& gtk, const Value& face) {
    return gtk.pango_font_description_copy(cached_description(gtk, face_font_spec(face)));
}

int gtk_face_line_height(const GtkLibrary& gtk, const Value& face) {
    FaceFontSpec spec = face_font_spec(face);
    FaceFontCache& cache = font_cache(gtk);
    FontKey key = font_key(spec);
    auto found = cache.line_heights.find(key);
    if (found != cache.line_heights.end()) return found->second;
    PangoFontMetrics* metrics =
        gtk.pango_context_get_metrics(cache.context, cached_description(gtk, spec), nullptr);
    int height = (gtk.pango_font_metrics_get_ascent(metrics) +
                  gtk.pango_font_metrics_get_descent(metrics) + PANGO_SCALE - 1) /
                 PANGO_SCALE;
    gtk.pango_font_metrics_unref(metrics);
    height = std::max(height, 1);
    cache.line_heights.emplace(key, height);
    return height;
}

void gtk_draw_face_text(const GtkLibrary& gtk, RasterTarget& target, int64_t x, int64_t y,
                        std::string_view text, const Value& face, RasterColour colour) {
    if (text.empty()) return;
    RasterWindow window = raster_window(target);
    if (window.empty()) return;
    FaceFontSpec spec = face_font_spec(face);
    FaceFontCache& cache = font_cache(gtk);
    PangoLayout* layout = gtk.pango_layout_new(cache.context);
    std::string utf8 = gtk_text_from_bytes(text);
    gtk.pango_layout_set_text(layout, utf8.data(), static_cast<int>(std::min<size_t>(utf8.size(), 1 << 20)));
    gtk.pango_layout_set_font_description(layout, cached_description(gtk, spec));
    if (spec.underline) {
        PangoAttrList* attributes = gtk.pango_attr_list_new();
        gtk.pango_attr_list_insert(attributes, gtk.pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        gtk.pango_layout_set_attributes(layout, attributes);
        gtk.pango_attr_list_unref(attributes);
    }
    PangoRectangle ink, logical;
    gtk.pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Only the part of the line's ink that lands in the target and its clip is rendered.
    int64_t left = std::max<int64_t>(x + std::min(ink.x, logical.x), window.x1);
    int64_t top = std::max<int64_t>(y + std::min(ink.y, logical.y), window.y1);
    int64_t right = std::min<int64_t>(x + std::max(ink.x + ink.width, logical.x + logical.width) - 1, window.x2);
    int64_t bottom = std::min<int64_t>(y + std::max(ink.y + ink.height, logical.y + logical.height) - 1, window.y2);
    if (left > right || top > bottom) {
        gtk.g_object_unref(layout);
        return;
    }
    int width = static_cast<int>(right - left + 1), height = static_cast<int>(bottom - top + 1);
    cairo_surface_t* mask = gtk.cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = gtk.cairo_create(mask);
    gtk.cairo_move_to(cr, static_cast<double>(x - left), static_cast<double>(y - top));
    gtk.pango_cairo_show_layout(cr, layout);
    gtk.cairo_destroy(cr);
    gtk.cairo_surface_flush(mask);
    const uint8_t* coverage = gtk.cairo_image_surface_get_data(mask);
    int stride = gtk.cairo_image_surface_get_stride(mask);
    for (int row = 0; row < height; ++row) {
        uint8_t* out = target.pixels + ((top + row) * target.width + left) * 4;
        const uint8_t* in = coverage + static_cast<ptrdiff_t>(row) * stride;
        for (int column = 0; column < width; ++column, out += 4) {
            unsigned a = in[column];
            if (a == 0) continue;
            unsigned keep = 255 - a;
            out[0] = static_cast<uint8_t>((colour.red * a + out[0] * keep + 127) / 255);
            out[1] = static_cast<uint8_t>((colour.green * a + out[1] * keep + 127) / 255);
            out[2] = static_cast<uint8_t>((colour.blue * a + out[2] * keep + 127) / 255);
            // Alpha 0 is opaque: the glyph adds its coverage to the pixel's opacity.
            out[3] = static_cast<uint8_t>((out[3] * keep + 127) / 255);
        }
    }
    gtk.cairo_surface_destroy(mask);
    gtk.g_object_unref(layout);
}
