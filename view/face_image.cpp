// The face-to-image renderer. A face is painted in a fixed order (size, colour, image,
// draw, edge, text, children), each child into an image of its own that is then blended
// onto its parent at the child's offset. Pixels no step paints stay fully transparent.
#include "view/face_image.h"

#include <algorithm>
#include <string_view>

#include "core/checked_math.h"
#include "core/series.h"
#include "view/bitmap_font.h"
#include "view/draw_dialect.h"
#include "view/raster.h"
#include "view/view_values.h"

namespace {

constexpr int MAX_DEPTH = 9;
constexpr uint8_t TRANSPARENT = 255;
constexpr int64_t DEFAULT_COLORIZE_AMOUNT = 128;
constexpr int COLORIZE_MIN_EFFECT_LENGTH = 3;
// The children of one rendering, all levels together, hold at most four times the pixels of
// the rendered face plus this many: a pane that holds its own face many times over would
// otherwise render almost without end. Children beyond it are left out.
constexpr int64_t CHILD_PIXEL_ALLOWANCE = int64_t{1} << 22;
constexpr int64_t CHILD_PIXELS_PER_FACE_PIXEL = 4;

bool has_pixels(const Value& image) {
    return image.type == TypeCode::Image && image.image && image.image->pixels;
}

int64_t clamp_amount(int64_t amount) { return std::clamp<int64_t>(amount, 0, 255); }

// Every `colorize` word followed by a tuple and one more element mixes the image's
// colours toward the tuple by the amount that element gives.
void apply_colorize(Image* image, const Value& effect) {
    CellRange cells = block_cells(effect);
    if (cells.count < COLORIZE_MIN_EFFECT_LENGTH) return;
    for (int64_t i = 0; i + 2 < cells.count; ++i) {
        if (!is_word_named(cells.cells[i], "colorize") ||
            cells.cells[i + 1].type != TypeCode::Tuple)
            continue;
        const Value& tint = cells.cells[i + 1];
        const Value& amount_value = cells.cells[i + 2];
        int64_t amount = DEFAULT_COLORIZE_AMOUNT;
        if (amount_value.type == TypeCode::Integer || amount_value.type == TypeCode::Decimal)
            amount = clamp_amount(integer_or_truncated(amount_value, 0));
        int64_t pixels = int64_t{image->width} * image->height;
        for (int64_t p = 0; p < pixels; ++p) {
            uint8_t* bytes = image->pixels + p * 4;
            for (int c = 0; c < 3; ++c)
                bytes[c] = static_cast<uint8_t>(
                    (bytes[c] * (255 - amount) + tint.tuple[c] * amount) / 255);
        }
    }
}

// The text drawn centred with the bitmap font: a string, or a block of lines.
void draw_face_text(RasterTarget& target, const Value& face, const Value& text) {
    Value font = object_field(face, "font");
    int64_t scale = 1;
    RasterColour colour{0, 0, 0};
    if (font.type == TypeCode::Object) {
        Value size = object_field(font, "size");
        if (size.type == TypeCode::Integer || size.type == TypeCode::Decimal) {
            // Sizes past any glyph scale are held first, so that size + 4 cannot overflow.
            int64_t n = std::min<int64_t>(integer_or_truncated(size, 0), 1 << 20);
            scale = n < 5 ? 1 : std::min<int64_t>(BITMAP_MAX_SCALE, (n + 4) / 9);
        }
        Value font_colour = object_field(font, "color");
        if (font_colour.type == TypeCode::Tuple) colour = tuple_colour(font_colour);
    }
    int64_t glyph = BITMAP_GLYPH_SIZE * scale;
    int64_t spare = target.height - glyph;
    int64_t y = spare < -1 ? 0 : spare / 2;
    auto draw_line = [&](const Value& line) {
        ByteRange bytes = value_bytes_from_position(line);
        int64_t room = target.width - saturating_multiply(BITMAP_ADVANCE * scale, bytes.length);
        int64_t x = room < -1 ? 0 : room / 2;
        bitmap_text(target, x, y,
                    std::string_view(reinterpret_cast<const char*>(bytes.data), bytes.length),
                    scale, colour);
    };
    if (text.type == TypeCode::String) {
        draw_line(text);
        return;
    }
    CellRange lines = block_cells(text);
    for (int64_t i = 0; i < lines.count; ++i) {
        if (lines.cells[i].type == TypeCode::String) draw_line(lines.cells[i]);
        y = saturating_add(y, BITMAP_LINE_STEP * scale);
    }
}

void write_ring(RasterTarget& target, RasterColour colour) {
    int64_t right = target.width - 1, bottom = target.height - 1;
    raster_fill_rect(target, 0, 0, right, 0, colour);
    raster_fill_rect(target, 0, bottom, right, bottom, colour);
    raster_fill_rect(target, 0, 0, 0, bottom, colour);
    raster_fill_rect(target, right, 0, right, bottom, colour);
}

class FaceRenderer {
public:
    explicit FaceRenderer(int root_depth) : root_depth_(root_depth) {}

    Value render(const Value& face, int depth) {
        if (face.type != TypeCode::Object || depth >= MAX_DEPTH) return make_none();
        int64_t width = 1, height = 1;
        Value size = object_field(face, "size");
        Value picture = object_field(face, "image");
        if (size.type == TypeCode::Pair) {
            if (has_pixels(picture) && (size.pair.x < 1 || size.pair.y < 1)) {
                width = picture.image->width;
                height = picture.image->height;
            } else {
                width = std::max<int64_t>(1, size.pair.x);
                height = std::max<int64_t>(1, size.pair.y);
            }
        }
        Value result = view_make_image(width, height, 0);
        Image* image = result.image;
        int64_t pixels = width * height;
        if (depth == root_depth_)
            budget_ = CHILD_PIXELS_PER_FACE_PIXEL * pixels + CHILD_PIXEL_ALLOWANCE;
        else
            budget_ -= pixels;
        for (int64_t p = 0; p < pixels; ++p) image->pixels[p * 4 + 3] = TRANSPARENT;
        RasterTarget target = raster_target(image);

        Value colour = object_field(face, "color");
        if (colour.type == TypeCode::Tuple)
            raster_fill_rect(target, 0, 0, width - 1, height - 1, tuple_colour(colour));

        Value effect = object_field(face, "effect");
        if (has_pixels(picture)) {
            Value layer = view_make_image(width, height, 0);
            for (int64_t p = 0; p < pixels; ++p) layer.image->pixels[p * 4 + 3] = TRANSPARENT;
            raster_blend_image_scaled(layer.image, picture.image, 0, 0, width, height);
            apply_colorize(layer.image, effect);
            raster_blend_image_scaled(image, layer.image, 0, 0, 0, 0);
        }

        if (effect.type != TypeCode::None && effect.type != TypeCode::Unset) {
            Value commands = effect_draw_block(effect);
            if (commands.type == TypeCode::Block) run_draw(image, commands);
        }

        Value edge = object_field(face, "edge");
        Value edge_colour = object_field(edge, "color");
        Value edge_size = object_field(edge, "size");
        if (edge_colour.type == TypeCode::Tuple && edge_size.type == TypeCode::Pair &&
            (edge_size.pair.x > 0 || edge_size.pair.y > 0))
            write_ring(target, tuple_colour(edge_colour));

        Value text = object_field(face, "text");
        if (text.type == TypeCode::String || text.type == TypeCode::Block)
            draw_face_text(target, face, text);

        Value pane = object_field(face, "pane");
        if (pane.type == TypeCode::Block) {
            CellRange children = block_cells(pane);
            for (int64_t i = 0; i < children.count; ++i) add_child(image, children.cells[i], depth);
        } else if (pane.type == TypeCode::Object) {
            add_child(image, pane, depth);
        }
        return result;
    }

private:
    void add_child(Image* image, const Value& child, int depth) {
        if (budget_ <= 0) return;
        // Keep the cell on the stack: the collector must see the child's image while it is
        // blended.
        Value rendered = render(child, depth + 1);
        if (!has_pixels(rendered)) return;
        Value offset = object_field(child, "offset");
        int64_t x = offset.type == TypeCode::Pair ? offset.pair.x : 0;
        int64_t y = offset.type == TypeCode::Pair ? offset.pair.y : 0;
        raster_blend_image_scaled(image, rendered.image, x, y, rendered.image->width,
                                  rendered.image->height);
    }

    int root_depth_;
    int64_t budget_ = 0;  // pixels the children may still use
};

}  // namespace

Value effect_draw_block(const Value& effect) {
    if (effect.type == TypeCode::Object) {
        Value draw = object_field(effect, "draw");
        return draw.type == TypeCode::Block ? draw : make_none();
    }
    CellRange cells = block_cells(effect);
    for (int64_t i = 0; i + 1 < cells.count; ++i) {
        if (!is_word_named(cells.cells[i], "draw") || cells.cells[i].type != TypeCode::Word)
            continue;
        const Value& next = cells.cells[i + 1];
        if (next.type == TypeCode::Block) return next;
        if (next.type == TypeCode::Word || next.type == TypeCode::GetWord ||
            next.type == TypeCode::LitWord) {
            const Value* named = view_word_value(next);
            if (named && named->type == TypeCode::Block) return *named;
        }
    }
    return make_none();
}

Value render_face_image(const Value& face, int depth) {
    FaceRenderer renderer(depth);
    return renderer.render(face, depth);
}
