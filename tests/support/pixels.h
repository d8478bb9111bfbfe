#pragma once
// Small helpers for pixel checks.
#include <cmath>
#include <ostream>
#include "kit/graphics/geometry.h"
#include "kit/graphics/image_context.h"

namespace kit {

inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

inline bool near(const Color& a, const Color& b, float tolerance = 0.02f) {
    return std::fabs(a.red - b.red) <= tolerance && std::fabs(a.green - b.green) <= tolerance &&
           std::fabs(a.blue - b.blue) <= tolerance && std::fabs(a.alpha - b.alpha) <= tolerance;
}

// An image of w x h pixels whose colour at each pixel comes from paint(x, y).
template <class F>
ImagePtr paintedImage(int w, int h, F paint, float scale = 1) {
    BitmapContext bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bitmap.context().fillRect(Rect(x, y, 1, 1), paint(x, y));
    return bitmap.makeImage(scale);
}

}  // namespace kit
