#pragma once
// Images: pixels in a Cairo image surface (ARGB, premultiplied), a scale
// (pixels per point), an orientation and optional cap insets for stretching.
#include <memory>
#include <string>
#include <string_view>
#include "kit/graphics/geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kit {

enum class ImageOrientation { Up, UpMirrored };

class Image;
using ImagePtr = std::shared_ptr<Image>;

class Image {
public:
    // Adds a reference to an ARGB32 image surface; nullptr for anything else.
    static ImagePtr fromSurface(cairo_surface_t* surface, float scale = 1,
                                ImageOrientation orientation = ImageOrientation::Up);
    // A resource image by name, in resources/ and resources/images/: "name",
    // "name.png", "name@2x.png", "name~iphone.png", "name@2x~iphone.png", then .jpg.
    // "@2x" in the file name gives scale 2.
    static ImagePtr named(std::string_view name);
    static ImagePtr fromFile(const std::string& path);   // PNG, JPEG, ...; nullptr when unreadable
    static ImagePtr fromData(std::string_view bytes);    // nullptr when the bytes are no image
    // Pictures from outside: the size is read before any pixel is decoded. A
    // picture of more than maxSourcePixels is refused (nullptr); a larger one
    // than maxSide on either side is decoded scaled down to fit, keeping its shape.
    static ImagePtr fromData(std::string_view bytes, int maxSide, long long maxSourcePixels);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Size size() const;   // in points
    int pixelWidth() const;
    int pixelHeight() const;
    float scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }

    // The same pixels with another scale and orientation (no caps).
    ImagePtr withScale(float scale, ImageOrientation orientation) const;
    // The same picture drawn stretched between the caps (in points).
    ImagePtr resizable(EdgeInsets capInsets) const;
    bool isResizable() const { return resizable_; }
    EdgeInsets capInsets() const { return capInsets_; }

    // A pixel of the picture as shown (mirroring applied), not premultiplied.
    Color pixel(int x, int y) const;

    cairo_surface_t* surface() const { return surface_; }

private:
    Image(cairo_surface_t* surface, float scale, ImageOrientation orientation);
    cairo_surface_t* surface_;
    float scale_;
    ImageOrientation orientation_;
    bool resizable_ = false;
    EdgeInsets capInsets_;
};

}  // namespace kit
