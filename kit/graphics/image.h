#pragma once
// Images: pixels in a Cairo image surface (ARGB, premultiplied), a scale
// (pixels per point), an orientation and optional cap insets for stretching.
// A photo (a JPEG opened with photoFromData) keeps its compressed bytes and is
// decoded when drawn, at the resolution the drawing needs; its full pixels are
// made only when something reads them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "kit/graphics/geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kit {

enum class ImageOrientation { Up, UpMirrored };

class Image;
using ImagePtr = std::shared_ptr<Image>;

namespace detail {
class Photo;
}

class Image {
public:
    // Adds a reference to an ARGB32 image surface; nullptr for anything else.
    static ImagePtr fromSurface(cairo_surface_t* surface, float scale = 1,
                                ImageOrientation orientation = ImageOrientation::Up);
    // A resource image by name, in resources/ and resources/images/: "name",
    // "name.png", "name@2x.png", "name~iphone.png", "name@2x~iphone.png", then .jpg.
    // "@2x" in the file name gives scale 2.
    // On a screen of scale 2 or more the "@2x" files come first, so pictures stay sharp.
    // Every caller of a name shares one decoded picture: change nothing on it.
    static ImagePtr named(std::string_view name);
    static void setNamedScale(float screenScale);
    static ImagePtr fromFile(const std::string& path);  // PNG, JPEG, ...; nullptr when unreadable
    static ImagePtr fromData(std::string_view bytes);   // nullptr when the bytes are no image
    // Pictures from the network: PNG, JPEG or GIF (its first frame), told by their
    // first bytes; anything else is no picture. The size is read before any pixel is
    // decoded: a larger one than maxSide on either side is decoded scaled down to fit,
    // keeping its shape, and one whose decoding would make more than maxDecodedPixels
    // is refused (a JPEG decodes at down to 1/8 of its size, so a larger one fits).
    static ImagePtr fromData(std::string_view bytes, int maxSide, long long maxDecodedPixels);
    // The most pixels any decoding of an outside picture makes: an ordinary camera
    // picture (6000 x 4000) in any format; about 100 MB while it is decoded.
    static constexpr long long kMaxDecodedPixels = 25'000'000;
    // Pictures from a camera or a photo library: a JPEG stays compressed until it is
    // drawn or read (upright by its EXIF orientation, like fromData); other formats
    // are decoded at once, refused past kMaxDecodedPixels. nullptr when the bytes
    // are no image.
    static ImagePtr photoFromData(std::string bytes);
    static ImagePtr photoFromFile(const std::string& path);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Size size() const;  // in points
    int pixelWidth() const;
    int pixelHeight() const;
    float scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }

    // The same pixels with another scale and orientation (no caps).
    ImagePtr withScale(float scale, ImageOrientation orientation) const;
    // The same picture drawn stretched between the caps (in points).
    ImagePtr resizable(EdgeInsets capInsets) const;
    // The part inside `rect` (points, cut to whole pixels and to the picture) as an
    // image of the same scale; null when nothing is left. A photo's part stays a photo.
    ImagePtr cropped(Rect rect) const;
    bool isResizable() const { return resizable_; }
    // What the picture means, for screen readers: a named resource's name (without
    // scale, device or extension) unless set; absent for pictures from elsewhere.
    const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(const std::optional<std::string>& label) { accessibilityLabel_ = label; }
    EdgeInsets capInsets() const { return capInsets_; }

    // A pixel of the picture as shown (mirroring applied), not premultiplied.
    Color pixel(int x, int y) const;

    // All the pixels (a photo decodes them in full on first use).
    cairo_surface_t* surface() const;

    // For drawing code: pixels good enough to show the picture at `fraction` of its
    // full resolution (1 = every pixel). Pixel (x, y) of the image is found at
    // (x0 + x * fx, y0 + y * fy) of `surface`. A decoded image answers its own pixels.
    struct Pixels {
        std::shared_ptr<cairo_surface_t> surface;
        double x0 = 0, y0 = 0, fx = 1, fy = 1;
    };
    Pixels pixelsFor(double fraction) const;

private:
    Image(cairo_surface_t* surface, float scale, ImageOrientation orientation);
    Image(const Image& other, float scale, ImageOrientation orientation);
    mutable cairo_surface_t* surface_;
    std::shared_ptr<detail::Photo> photo_;
    int photoX_ = 0, photoY_ = 0, photoWidth_ = 0, photoHeight_ = 0;  // our part of the photo, in its pixels
    float scale_;
    ImageOrientation orientation_;
    bool resizable_ = false;
    EdgeInsets capInsets_;
    std::optional<std::string> accessibilityLabel_;
};

}  // namespace kit
