/*
 * BitmapContext owns an ARGB32 surface and a Cairo context scaled so drawing is in points, and it
 * lends that context to a GraphicsContext. makeImage snapshots the pixels into a separate Image.
 * ImageContext only turns a size in points into pixel sides before delegating.
 */
#include "kit/graphics/image_context.h"

#include <cairo.h>
#include <cmath>
#include "kit/graphics/surface_pixels.h"

namespace kit {
namespace {

int wholePixels(float points, float scale) {
    // For example, 10.5 points at scale 2 give 21 pixels, and 33.33334 at scale 3 give 100, not
    // 101.
    double pixels = std::ceil(double(points) * scale - 1e-4);  // float noise must not add a pixel
    // A result of zero, or 32768 and above, becomes 0, which the constructor marks invalid.
    return pixels > 0 && pixels < (1 << 15) ? int(pixels) : 0;
}

}  // namespace

BitmapContext::BitmapContext(int pixelWidth, int pixelHeight) : BitmapContext(pixelWidth, pixelHeight, 1, false) {}

BitmapContext::BitmapContext(int pixelWidth, int pixelHeight, float scale, bool opaque)
    : scale_(scale > 0 ? scale : 1),
      valid_(pixelWidth >= 1 && pixelHeight >= 1 && pixelWidth < (1 << 15) && pixelHeight < (1 << 15)),
      width_(valid_ ? pixelWidth : 0), height_(valid_ ? pixelHeight : 0),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)), cr_(cairo_create(surface_)),
      context_(std::make_unique<GraphicsContext>(cr_)) {
    // An invalid context still has a 0x0 surface and a context, so every member points at a real
    // object.
    valid_ = valid_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    if (opaque) {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_paint(cr_);
    }
    // The opaque paint covers the whole surface before scaling; scaling then makes later drawing
    // units points.
    cairo_scale(cr_, scale_, scale_);
}

BitmapContext::~BitmapContext() {
    // The GraphicsContext borrows cr_, so it is destroyed first.
    context_.reset();
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

ImagePtr BitmapContext::makeImage(float scale, ImageOrientation orientation) const {
    if (!valid_) return nullptr;
    // The flush puts pending drawing into memory before the copy. The copy keeps the image from
    // changing with later drawing.
    cairo_surface_flush(surface_);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    ImagePtr image = Image::fromSurface(copy, scale, orientation);
    cairo_surface_destroy(copy);
    return image;
}

Color BitmapContext::pixel(int x, int y) const { return detail::surfacePixel(surface_, x, y); }

ImageContext::ImageContext(Size size, float scale, bool opaque)
    : BitmapContext(wholePixels(size.width, scale), wholePixels(size.height, scale), scale, opaque) {}

}  // namespace kit
