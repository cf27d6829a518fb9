// rgb-to-hsv and hsv-to-rgb: colour tuples between red-green-blue and
// hue-saturation-value, each component a byte (hue 0-255 spans 0-360 degrees).
#include <cmath>

#include "natives/args.h"
#include "view/view_natives.h"

namespace {

uint8_t truncated_byte(double value) {
    if (!(value > 0)) return 0;
    return value >= 255 ? 255 : static_cast<uint8_t>(value);
}

}  // namespace

// Any argument that is not a tuple is returned unchanged.
void native_rgb_to_hsv(Value& result, Value* args, int count) {
    const Value& rgb = arg_at(args, count, 0);
    if (rgb.type != TypeCode::Tuple) {
        result = rgb;
        return;
    }
    // Each component is scaled to 0..1. A fourth tuple component is not read, and the result's
    // alpha is always 255.
    double r = rgb.tuple[0] / 255.0, g = rgb.tuple[1] / 255.0, b = rgb.tuple[2] / 255.0;
    double most = std::fmax(r, std::fmax(g, b)), least = std::fmin(r, std::fmin(g, b));
    double delta = most - least;
    // Black has no maximum to divide by, so its saturation is 0.
    double saturation = most > 0 ? delta / most : 0;
    double hue = 0;
    if (delta > 0) {
        if (r == most)
            hue = (g - b) / delta * 60;
        else if (g == most)
            hue = (b - r) / delta * 60 + 120;
        else
            hue = (r - g) / delta * 60 + 240;
        // Example: r = 1, g = 0, b = 0.5 gives (0 − 0.5) / 1 × 60 = −30, which wraps to 330.
        if (hue < 0) hue += 360;
        // A hue of exactly 0 is written as 360 (byte 255), only for colours that have a hue:
        // greys keep 0.
        if (hue == 0) hue = 360;
    }
    // The 0.0001 keeps a product that floating error leaves just under an integer from truncating
    // one lower. Hue gets no such nudge.
    result = make_tuple(truncated_byte(hue * 255 / 360), truncated_byte(saturation * 255 + 0.0001),
                        truncated_byte(most * 255 + 0.0001), 255);
}

void native_hsv_to_rgb(Value& result, Value* args, int count) {
    const Value& hsv = arg_at(args, count, 0);
    if (hsv.type != TypeCode::Tuple) {
        result = hsv;
        return;
    }
    double value = hsv.tuple[2] / 255.0;
    double chroma = value * hsv.tuple[1] / 255.0;
    double hue = hsv.tuple[0] * 360.0 / 255.0;
    // x is the middle component within the hue's 60-degree sector.
    double x = chroma * (1 - std::fabs(std::fmod(hue / 60, 2) - 1));
    double m = value - chroma;
    double r, g, b;
    // Hue byte 255 maps to exactly 360 and takes the last branch. There fmod(6, 2) = 0 makes x =
    // 0, so the result is pure red.
    if (hue < 60) {
        r = chroma, g = x, b = 0;
    } else if (hue < 120) {
        r = x, g = chroma, b = 0;
    } else if (hue < 180) {
        r = 0, g = chroma, b = x;
    } else if (hue < 240) {
        r = 0, g = x, b = chroma;
    } else if (hue < 300) {
        r = x, g = 0, b = chroma;
    } else {
        r = chroma, g = 0, b = x;
    }
    // Adding 0.5 rounds to the nearest byte, where rgb-to-hsv truncates.
    result = make_tuple(truncated_byte((r + m) * 255 + 0.5), truncated_byte((g + m) * 255 + 0.5),
                        truncated_byte((b + m) * 255 + 0.5), 255);
}
