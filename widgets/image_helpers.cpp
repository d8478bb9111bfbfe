/*
 * Builds new images at scale 1 from existing ones: a colour painted through an image's alpha, an
 * image scaled to cover a mask and cut to it, and an image stretched to a size. Pixel sizes come
 * from point sizes cut to whole pixels by cutToWhole. The two stretching functions share redraw,
 * which checks the size and owns the off-screen context for one paint call.
 */
#include "widgets/image_helpers.h"

#include <cmath>
#include "kit/graphics/image_context.h"

using namespace kit;

namespace {

// A side in points as whole pixels, the fraction cut off (10.6 gives 10).
int cutToWhole(float points) {
    // Sides of 32768 points or more also give 0, the same as a side under one pixel.
    if (!(points >= 1) || points >= float(1 << 15)) return 0;  // NaN and below one pixel too
    return int(std::floor(points));
}

bool hasArea(Size size) { return size.width > 0 && size.height > 0; }

// Draws into an off-screen image of the size at scale 1, not opaque.
template <class Paint>
ImagePtr redraw(Size size, Paint paint) {
    if (!hasArea(size)) return nullptr;
    ImageContext context(size, 1, false);
    if (!context.isValid()) return nullptr;
    paint(context.context());
    return context.image();
}

}  // namespace

ImagePtr maskWithColor(const Image& receiver, Color color) {
    Size size = receiver.size();
    BitmapContext bitmap(cutToWhole(size.width), cutToWhole(size.height));
    if (!bitmap.isValid()) return nullptr;
    Rect rect(0, 0, size.width, size.height);
    // The mask and the fill use the uncut point size, so for 10.6 points whatever lies past pixel
    // 10 falls outside the bitmap.
    bitmap.context().clipToMask(rect, receiver);
    bitmap.context().fillRect(rect, color);
    return bitmap.makeImage(1);
}

ImagePtr maskWithImage(const Image& receiver, const ImagePtr& mask) {
    if (!mask) return nullptr;
    Size m = mask->size();
    BitmapContext bitmap(cutToWhole(m.width), cutToWhole(m.height));
    if (!bitmap.isValid()) return nullptr;
    Size s = receiver.size();
    if (hasArea(s)) {  // a receiver without area covers nothing
        // The cover scale is the larger of the two side ratios. For a 100 x 50 receiver on a 40 x
        // 40 mask, 0.4 leaves the height 20 short, so r becomes 0.8 and the image is drawn at
        // (-20, 0, 80, 40).
        float r = m.width / s.width;
        if (r * s.height < m.height) r = m.height / s.height;
        // The clip is set before drawing, so only what the mask lets through is kept.
        bitmap.context().clipToMask(Rect(0, 0, m.width, m.height), *mask);
        bitmap.context().drawImage(
            receiver, Rect(-(r * s.width - m.width) / 2, -(r * s.height - m.height) / 2, r * s.width, r * s.height));
    }
    return bitmap.makeImage(1);
}

ImagePtr renderAtSize(const Image& receiver, Size size) {
    return redraw(size,
                  [&](GraphicsContext& context) { context.drawImage(receiver, Rect(0, 0, size.width, size.height)); });
}

ImagePtr scaledImage(const ImagePtr& image, float width, float height) {
    Size size{width, height};
    return redraw(size, [&](GraphicsContext& context) {
        if (image) context.drawImage(*image, Rect(0, 0, width, height));
    });
}
