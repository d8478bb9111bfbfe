/*
 * Plain value types compared field by field with defaulted equality. Rect keeps an origin and size
 * and derives its edges and midpoints from them, and insetRect moves each edge inward by the
 * matching inset.
 */
#pragma once
// Points, sizes, rects and insets in 32-bit floats, as the views use them.
#include <cmath>

namespace kit {

struct Point {
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Size {
    float width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
struct Rect {
    Point origin;
    Size size;
    Rect() = default;
    Rect(float x, float y, float w, float h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}
    float x() const { return origin.x; }
    float y() const { return origin.y; }
    float width() const { return size.width; }
    float height() const { return size.height; }
    float minX() const { return origin.x; }
    float minY() const { return origin.y; }
    float maxX() const { return origin.x + size.width; }
    float maxY() const { return origin.y + size.height; }
    // Midpoints add half the size to the origin; for example, Rect(10, 0, 20, 5) has midX 20.
    float midX() const { return origin.x + size.width / 2; }
    float midY() const { return origin.y + size.height / 2; }
    // Half-open: Rect(0, 0, 10, 10) contains (0, 0) but not (10, 5).
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // A negative width or height also counts as empty.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    bool operator==(const Rect&) const = default;
};
struct EdgeInsets {
    float top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

// Sizes are not clamped: width 10 with left 4 and right 8 yields width -2, which isEmpty reports.
inline Rect insetRect(const Rect& r, const EdgeInsets& e) {
    return {r.x() + e.left, r.y() + e.top, r.width() - e.left - e.right, r.height() - e.top - e.bottom};
}

struct Color {
    float red = 0, green = 0, blue = 0, alpha = 1;
    static Color white(float w, float a = 1) { return {w, w, w, a}; }
    static Color rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
    // Fully transparent black; the other factories default alpha to 1.
    static Color clear() { return {0, 0, 0, 0}; }
    bool operator==(const Color&) const = default;
};

}  // namespace kit
