#include "kit/graphics/graphics_context.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// A pattern that shows the part `from` (in points of the picture as shown)
// stretched over `to` (user space). The part is cut out of the pixels first,
// so filtering never blends in its neighbours. `fraction` is how much of the
// picture's resolution the drawing can show (a photo then decodes no more).
cairo_pattern_t* imagePattern(const Image& image, Rect from, Rect to, cairo_extend_t extend, double fraction = 1) {
    double s = image.scale();
    double x = std::round(from.x() * s), y = std::round(from.y() * s);
    double w = std::round((from.x() + from.width()) * s) - x, h = std::round((from.y() + from.height()) * s) - y;
    bool mirrored = image.orientation() == ImageOrientation::UpMirrored;
    if (mirrored) x = image.pixelWidth() - x - w;
    Image::Pixels pixels = image.pixelsFor(fraction);
    double px = std::round(pixels.x0 + x * pixels.fx), py = std::round(pixels.y0 + y * pixels.fy);
    double pw = std::max(1.0, std::round(pixels.x0 + (x + w) * pixels.fx) - px);
    double ph = std::max(1.0, std::round(pixels.y0 + (y + h) * pixels.fy) - py);
    cairo_surface_t* part = cairo_surface_create_for_rectangle(pixels.surface.get(), px, py, pw, ph);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    cairo_surface_destroy(part);
    double a = pw / to.width(), d = ph / to.height();
    cairo_matrix_t m;
    if (mirrored) cairo_matrix_init(&m, -a, 0, 0, d, pw + a * to.x(), -d * to.y());
    else cairo_matrix_init(&m, a, 0, 0, d, -a * to.x(), -d * to.y());
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, extend);
    return pattern;
}

// How much of the part's pixels the device can show: 1 or more means all of them.
double shownFraction(cairo_t* cr, const Image& image, Rect from, Rect to) {
    double wx = to.width(), wy = 0, hx = 0, hy = to.height();
    cairo_user_to_device_distance(cr, &wx, &wy);
    cairo_user_to_device_distance(cr, &hx, &hy);
    double pixelsWide = from.width() * image.scale(), pixelsHigh = from.height() * image.scale();
    return std::max(std::hypot(wx, wy) / pixelsWide, std::hypot(hx, hy) / pixelsHigh);
}

void paintPart(cairo_t* cr, const Image& image, Rect from, Rect to, float alpha) {
    if (to.width() <= 0 || to.height() <= 0 || std::round(from.width() * image.scale()) < 1 ||
        std::round(from.height() * image.scale()) < 1)
        return;
    cairo_pattern_t* pattern = imagePattern(image, from, to, CAIRO_EXTEND_PAD, shownFraction(cr, image, from, to));
    cairo_save(cr);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, to.x(), to.y(), to.width(), to.height());
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}

// Source and destination cuts along one axis: caps kept, middle stretched.
// Caps larger than the destination shrink in proportion.
struct Cuts {
    float from[4], to[4];
};

Cuts cuts(float sourceLength, float capStart, float capEnd, float start, float length) {
    capStart = std::max(capStart, 0.f);
    capEnd = std::max(capEnd, 0.f);
    if (capStart + capEnd >= sourceLength) capStart = capEnd = 0;  // no middle to stretch
    float k = capStart + capEnd > length ? length / (capStart + capEnd) : 1;
    return {{0, capStart, sourceLength - capEnd, sourceLength},
            {start, start + capStart * k, start + length - capEnd * k, start + length}};
}

}  // namespace

GraphicsContext::GraphicsContext(cairo_t* cr) : cr_(cr) {}

void GraphicsContext::save() {
    cairo_save(cr_);
    states_.push_back(states_.back());
}

void GraphicsContext::restore() {
    if (states_.size() < 2) return;
    cairo_restore(cr_);
    states_.pop_back();
}

void GraphicsContext::translate(float dx, float dy) { cairo_translate(cr_, dx, dy); }
void GraphicsContext::scaleBy(float sx, float sy) { cairo_scale(cr_, sx, sy); }

void GraphicsContext::clipToRect(Rect rect) {
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr_);
}

void GraphicsContext::clipToMask(Rect rect, const Image& mask) {
    Mask m{mask.withScale(mask.scale(), mask.orientation()), rect, {}};
    cairo_matrix_t matrix;
    cairo_get_matrix(cr_, &matrix);
    double values[6] = {matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0};
    std::copy(values, values + 6, m.matrix);
    states_.back().push_back(std::move(m));
    // Nothing shows outside the mask's rect either.
    clipToRect(rect);
}

void GraphicsContext::draw(const std::function<void(cairo_t*)>& paint) {
    const auto& masks = states_.back();
    if (masks.empty()) {
        paint(cr_);
        return;
    }
    // Draw into a group, then let each mask's alpha through in turn.
    cairo_push_group(cr_);
    paint(cr_);
    for (std::size_t i = 0; i < masks.size(); ++i) {
        cairo_pop_group_to_source(cr_);
        if (i + 1 < masks.size()) cairo_push_group(cr_);
        const Mask& m = masks[i];
        cairo_save(cr_);
        cairo_matrix_t matrix{m.matrix[0], m.matrix[1], m.matrix[2], m.matrix[3], m.matrix[4], m.matrix[5]};
        cairo_set_matrix(cr_, &matrix);
        if (m.rect.width() > 0 && m.rect.height() > 0) {
            cairo_pattern_t* pattern = imagePattern(*m.image, Rect({0, 0}, m.image->size()), m.rect, CAIRO_EXTEND_NONE);
            cairo_mask(cr_, pattern);
            cairo_pattern_destroy(pattern);
        }
        cairo_restore(cr_);
    }
}

void GraphicsContext::fillRect(Rect rect, Color color) {
    draw([&](cairo_t* cr) {
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_fill(cr);
    });
}

void GraphicsContext::drawImage(const Image& image, Rect rect, float alpha) {
    if (rect.isEmpty() || image.pixelWidth() < 1 || image.pixelHeight() < 1) return;
    Size size = image.size();
    draw([&](cairo_t* cr) {
        if (!image.isResizable()) {
            paintPart(cr, image, Rect({0, 0}, size), rect, alpha);
            return;
        }
        EdgeInsets caps = image.capInsets();
        Cuts h = cuts(size.width, caps.left, caps.right, rect.x(), rect.width());
        Cuts v = cuts(size.height, caps.top, caps.bottom, rect.y(), rect.height());
        // Hard edges between the nine parts, so no seam shows where they meet.
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                paintPart(cr, image,
                          Rect(h.from[col], v.from[row], h.from[col + 1] - h.from[col], v.from[row + 1] - v.from[row]),
                          Rect(h.to[col], v.to[row], h.to[col + 1] - h.to[col], v.to[row + 1] - v.to[row]), alpha);
        cairo_restore(cr);
    });
}

}  // namespace kit
