#pragma once
// Off-screen drawing into pixels, made into an Image.
#include <memory>
#include "kit/graphics/graphics_context.h"

namespace kit {

// An RGB bitmap with premultiplied alpha, one point per pixel, transparent at first.
// A side below one pixel makes an invalid context: drawing does nothing, no image.
class BitmapContext {
public:
    BitmapContext(int pixelWidth, int pixelHeight);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    bool isValid() const { return valid_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    GraphicsContext& context() { return *context_; }
    // A copy of the pixels as they are now.
    ImagePtr makeImage(float scale = 1, ImageOrientation orientation = ImageOrientation::Up) const;
    Color pixel(int x, int y) const;  // not premultiplied

protected:
    BitmapContext(int pixelWidth, int pixelHeight, float scale, bool opaque);
    float scale_ = 1;

private:
    bool valid_;
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    std::unique_ptr<GraphicsContext> context_;
};

// A context of a size in points at a scale (sides rounded up to whole pixels);
// opaque ones start black. Its image has that scale.
class ImageContext : public BitmapContext {
public:
    ImageContext(Size size, float scale = 1, bool opaque = false);
    ImagePtr image() const { return makeImage(scale_); }
};

}  // namespace kit
