/*
 * Draws the start picture in memory, one pixel at a time. MakePlaceholderPicture asks SceneAt for
 * each pixel's colour, and SceneAt paints from back to front, so a nearer layer replaces what lies
 * behind it. Channels stay doubles until they are stored.
 */
#include "core/app/Placeholder.h"

#include "core/base/Numeric.h"

#include <cmath>

namespace qv {

namespace {

struct TRgb {
    double R;
    double G;
    double B;
};

TRgb Mix(TRgb a, TRgb b, double t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

TRgb SceneAt(int x, int y) {
    const double fx = x / 200.0;
    const double fy = y / 168.0;
    const double farHill = 0.52 - 0.06 * std::sin(fx * 7.0 + 1.0) - 0.03 * std::sin(fx * 17.0);
    const double nearHill = 0.66 - 0.08 * std::sin(fx * 4.0 + 2.5) - 0.02 * std::sin(fx * 23.0);
    const double lake = 0.80;
    TRgb color = Mix({70, 120, 200}, {250, 200, 150}, std::pow(fy / farHill, 2.2));
    // The vertical distance is scaled by 168/200 so both axes count in picture widths and the sun
    // is round: 0.07 is a radius of 14 pixels.
    const double sun = std::hypot(fx - 0.72, (fy - 0.30) * 168.0 / 200.0);
    if (sun < 0.07) {
        color = {255, 236, 170};
    } else if (sun < 0.16) {
        color = Mix({255, 220, 150}, color, (sun - 0.07) / 0.09);
    }
    if (fy > farHill) {
        color = Mix({96, 110, 150}, {80, 120, 110}, (fy - farHill) * 4.0);
    }
    if (fy > nearHill) {
        const double grain = 0.5 + 0.5 * std::sin(x * 1.7 + y * 2.3) * std::sin(x * 0.9 - y * 1.1);
        color = Mix({46, 96, 40}, {90, 140, 60}, grain * 0.6);
    }
    if (fy > lake) {
        // The lake mirrors the sky above the hills, darkened, with ripples.
        const int mirrored = static_cast<int>((2.0 * lake - fy) * 168.0 * 0.6);
        const double ripple = 0.85 + 0.15 * std::sin(y * 2.1 + std::sin(x * 0.3) * 2.0);
        // Mirrored rows run from 80 at the lake's top edge to 61 at the bottom, all above the lake
        // line, so the call nests only once.
        const TRgb sky = SceneAt(x, mirrored);
        color = {sky.R * 0.55 * ripple, sky.G * 0.65 * ripple, sky.B * 0.8 * ripple};
    }
    return color;
}

} // namespace

TBitmap MakePlaceholderPicture() {
    TBitmap picture(200, 168, pf24bit);
    for (int y = 0; y < 168; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < 200; ++x) {
            const TRgb c = SceneAt(x, y);
            // Pixel bytes are stored in blue, green, red order.
            row[3 * x] = Clamp255(static_cast<int>(c.B));
            row[3 * x + 1] = Clamp255(static_cast<int>(c.G));
            row[3 * x + 2] = Clamp255(static_cast<int>(c.R));
        }
    }
    return picture;
}

} // namespace qv
