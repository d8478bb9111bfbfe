#pragma once
// Drawing into a Cairo context in points: filled rects, images (stretched,
// mirrored, with caps) and clipping to rects and to image masks.
#include <functional>
#include <vector>
#include "kit/graphics/geometry.h"
#include "kit/graphics/image.h"

typedef struct _cairo cairo_t;

namespace kit {

class GraphicsContext {
public:
    explicit GraphicsContext(cairo_t* cr);  // borrows; the caller keeps it alive
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    cairo_t* cairo() const { return cr_; }

    void save();
    void restore();
    void translate(float dx, float dy);
    void scaleBy(float sx, float sy);

    void clipToRect(Rect rect);
    // Later drawing shows only where the image (stretched into rect) has alpha;
    // nothing outside rect. Lasts until the matching restore().
    void clipToMask(Rect rect, const Image& mask);

    void fillRect(Rect rect, Color color);
    // Stretched into rect; mirrored images drawn mirrored; resizable images keep
    // their caps and stretch the middle.
    void drawImage(const Image& image, Rect rect, float alpha = 1);

    // Runs a raw Cairo drawing under the current masks (for kit's own drawing).
    void draw(const std::function<void(cairo_t*)>& paint);

private:
    struct Mask {
        ImagePtr image;
        Rect rect;
        double matrix[6];
    };
    cairo_t* cr_;
    std::vector<std::vector<Mask>> states_{{}};
};

}  // namespace kit
