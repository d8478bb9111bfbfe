#include "kit/graphics/image.h"

#include <cairo.h>
#include "kit/graphics/surface_pixels.h"

namespace kit {

Image::Image(cairo_surface_t* surface, float scale, ImageOrientation orientation)
    : surface_(cairo_surface_reference(surface)), scale_(scale > 0 ? scale : 1), orientation_(orientation) {}

Image::~Image() { cairo_surface_destroy(surface_); }

ImagePtr Image::fromSurface(cairo_surface_t* surface, float scale, ImageOrientation orientation) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    return ImagePtr(new Image(surface, scale, orientation));
}

Size Image::size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }
int Image::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int Image::pixelHeight() const { return cairo_image_surface_get_height(surface_); }

ImagePtr Image::withScale(float scale, ImageOrientation orientation) const {
    return ImagePtr(new Image(surface_, scale, orientation));
}

ImagePtr Image::resizable(EdgeInsets capInsets) const {
    ImagePtr copy(new Image(surface_, scale_, orientation_));
    copy->resizable_ = true;
    copy->capInsets_ = capInsets;
    return copy;
}

Color Image::pixel(int x, int y) const {
    if (orientation_ == ImageOrientation::UpMirrored) x = pixelWidth() - 1 - x;
    return detail::surfacePixel(surface_, x, y);
}

}  // namespace kit
