/*
 * Holds an image's pixels either as a referenced Cairo ARGB32 surface or as a window onto a shared
 * Photo, given by photoX_, photoY_, photoWidth_ and photoHeight_ in the photo's pixels. Derived
 * images from withScale, resizable and cropped share that surface reference or Photo instead of
 * copying pixels, except when cropping already decoded pixels. surface() fills surface_ from the
 * photo's full level on first read. From then on pixelsFor and cropped work on those decoded
 * pixels rather than on the photo.
 */
#include "kit/graphics/image.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>
#include "kit/graphics/photo.h"
#include "kit/graphics/surface_pixels.h"

namespace kit {
namespace {

// A copy of a part of a surface, as an image surface of its own.
cairo_surface_t* copyPart(cairo_surface_t* source, int x, int y, int width, int height) {
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(part);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The offset (-x, -y) puts source pixel (x, y) at the part's origin; anything past the
    // source's edge stays transparent.
    cairo_set_source_surface(cr, source, -x, -y);
    cairo_paint(cr);
    cairo_destroy(cr);
    return part;
}

}  // namespace

// A null surface stays null, and a scale of zero or below becomes 1, so size() never divides by
// zero or turns negative.
Image::Image(cairo_surface_t* surface, float scale, ImageOrientation orientation)
    : surface_(surface ? cairo_surface_reference(surface) : nullptr), scale_(scale > 0 ? scale : 1),
      orientation_(orientation) {}

// The photo window and label are copied, but resizable_ and capInsets_ are not, so withScale drops
// the caps and resizable() sets them afterwards.
Image::Image(const Image& other, float scale, ImageOrientation orientation)
    : surface_(other.surface_ ? cairo_surface_reference(other.surface_) : nullptr), photo_(other.photo_),
      photoX_(other.photoX_), photoY_(other.photoY_), photoWidth_(other.photoWidth_), photoHeight_(other.photoHeight_),
      scale_(scale > 0 ? scale : 1), orientation_(orientation), accessibilityLabel_(other.accessibilityLabel_) {}

Image::~Image() {
    if (surface_) cairo_surface_destroy(surface_);
}

ImagePtr Image::fromSurface(cairo_surface_t* surface, float scale, ImageOrientation orientation) {
    // Only a healthy ARGB32 image surface is accepted, because pixel reading treats every pixel as
    // one 32-bit ARGB word.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    return ImagePtr(new Image(surface, scale, orientation));
}

Size Image::size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }
int Image::pixelWidth() const { return photo_ ? photoWidth_ : cairo_image_surface_get_width(surface_); }
int Image::pixelHeight() const { return photo_ ? photoHeight_ : cairo_image_surface_get_height(surface_); }

cairo_surface_t* Image::surface() const {
    // Decoded at most once: surface_ is mutable and stays set, so later calls return the same
    // surface.
    if (!surface_ && photo_) {
        auto full = photo_->level(1);
        bool whole = photoX_ == 0 && photoY_ == 0 && photoWidth_ == photo_->width() && photoHeight_ == photo_->height();
        // When the window covers the whole photo, the full level is shared by reference. Otherwise
        // only the window is copied: a 4000x3000 photo cropped to 200x100 copies 20000 pixels.
        if (full && whole) surface_ = cairo_surface_reference(full.get());
        else if (full) surface_ = copyPart(full.get(), photoX_, photoY_, photoWidth_, photoHeight_);
        else
            surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, photoWidth_, photoHeight_);  // unreadable: clear
    }
    return surface_;
}

Image::Pixels Image::pixelsFor(double fraction) const {
    Pixels pixels;
    // Only an undecoded photo may use a reduced level. A plain image, or a photo whose surface_
    // already exists, gets denom 1 and its full pixels with fx = fy = 1.
    int denom = photo_ && !surface_ ? detail::Photo::denominatorFor(fraction) : 1;
    if (denom == 1) {
        pixels.surface = detail::adoptSurface(cairo_surface_reference(surface()));
        return pixels;
    }
    auto level = photo_->level(denom);
    // If the reduced level fails to decode, the full pixels are used instead, and they may be a
    // clear surface.
    if (!level) {
        pixels.surface = detail::adoptSurface(cairo_surface_reference(surface()));
        return pixels;
    }
    // The factors come from the level's real size, not 1/denom, because the decoder rounds sides
    // up: a 1001-pixel-wide photo at 1/8 is 126 wide, so fx = 126/1001.
    pixels.fx = double(cairo_image_surface_get_width(level.get())) / photo_->width();
    pixels.fy = double(cairo_image_surface_get_height(level.get())) / photo_->height();
    pixels.x0 = photoX_ * pixels.fx;
    pixels.y0 = photoY_ * pixels.fy;
    pixels.surface = std::move(level);
    return pixels;
}

ImagePtr Image::withScale(float scale, ImageOrientation orientation) const {
    return ImagePtr(new Image(*this, scale, orientation));
}

ImagePtr Image::resizable(EdgeInsets capInsets) const {
    ImagePtr copy(new Image(*this, scale_, orientation_));
    copy->resizable_ = true;
    copy->capInsets_ = capInsets;
    return copy;
}

ImagePtr Image::cropped(Rect rect) const {
    int width = pixelWidth(), height = pixelHeight();
    // Points are multiplied by scale_, rounded to the nearest pixel and clamped to the picture.
    // For example, at scale 2 a rect at x 10.3 with width 5 gives x0 = 21 and x1 = 31.
    int x0 = std::clamp(static_cast<int>(std::lround(rect.x() * scale_)), 0, width);
    int y0 = std::clamp(static_cast<int>(std::lround(rect.y() * scale_)), 0, height);
    int x1 = std::clamp(static_cast<int>(std::lround((rect.x() + rect.width()) * scale_)), 0, width);
    int y1 = std::clamp(static_cast<int>(std::lround((rect.y() + rect.height()) * scale_)), 0, height);
    if (x1 <= x0 || y1 <= y0) return nullptr;
    // Points are counted in the picture as shown: a mirrored one is cut from the other side.
    if (orientation_ == ImageOrientation::UpMirrored) {
        // For example, with width 100, shown x 10..30 becomes stored x 70..90.
        int left = width - x1;
        x1 = width - x0;
        x0 = left;
    }
    // An undecoded photo is cropped by narrowing its window, offset from the current one, so no
    // pixels are decoded.
    if (photo_ && !surface_) {
        ImagePtr part(new Image(*this, scale_, orientation_));
        part->photoX_ = photoX_ + x0;
        part->photoY_ = photoY_ + y0;
        part->photoWidth_ = x1 - x0;
        part->photoHeight_ = y1 - y0;
        return part;
    }
    cairo_surface_t* pixels = copyPart(surface(), x0, y0, x1 - x0, y1 - y0);
    ImagePtr part = fromSurface(pixels, scale_, orientation_);
    // fromSurface takes its own reference, so the one from copyPart is dropped here.
    cairo_surface_destroy(pixels);
    return part;
}

Color Image::pixel(int x, int y) const {
    // x is mirrored as in cropped, so callers index the picture as it is shown.
    if (orientation_ == ImageOrientation::UpMirrored) x = pixelWidth() - 1 - x;
    return detail::surfacePixel(surface(), x, y);
}

}  // namespace kit
