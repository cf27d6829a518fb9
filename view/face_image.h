// Rendering a face object into a new image without any window: background colour, image
// (with `colorize`), the `draw` effect, a one-pixel edge, centred bitmap text and child
// panes, all with the software rasteriser.
#pragma once

#include "core/value.h"

// The face rendered into a new image!, or none when `face` is not an object or `depth` is
// 9 (children deeper than eight levels are not rendered). A face too large for an image
// raises out-of-range.
Value render_face_image(const Value& face, int depth);

// The draw block of a face's `effect`: the element after a `draw` word that is a block or
// a word naming one, or the `draw` field of an effect object; none when there is none.
Value effect_draw_block(const Value& effect);
