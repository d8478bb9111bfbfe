/*
 * Places an image inside a view's bounds and draws it there. rectForContentMode turns a mode, the
 * image's size and the bounds into the target rectangle; ImageView keeps the images and the mode,
 * asks for redisplay on every change, and draws through that rectangle.
 */
#include "kit/ui/image_view.h"

#include <algorithm>
#include "kit/graphics/graphics_context.h"

namespace kit {

// The fixed modes keep the image's own size against an edge, a corner or the middle. The scaling
// modes use one factor for both axes: the smaller for Fit, the larger for Fill. For a 200x100
// image in (0, 0, 100, 100), Fit gives k 0.5 and (0, 25, 100, 50); Fill gives k 1 and (-50, 0,
// 200, 100), past the bounds.
Rect rectForContentMode(ContentMode mode, Size s, const Rect& b) {
    float left = b.x(), top = b.y(), right = b.maxX() - s.width, bottom = b.maxY() - s.height;
    float midX = b.midX() - s.width / 2, midY = b.midY() - s.height / 2;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A zero or negative image size would divide by zero, so the image just fills the bounds.
        if (s.width <= 0 || s.height <= 0) return b;
        float sx = b.width() / s.width, sy = b.height() / s.height;
        float k = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        Size fitted{s.width * k, s.height * k};
        return {b.midX() - fitted.width / 2, b.midY() - fitted.height / 2, fitted.width, fitted.height};
    }
    case ContentMode::Center: return {midX, midY, s.width, s.height};
    case ContentMode::Top: return {midX, top, s.width, s.height};
    case ContentMode::Bottom: return {midX, bottom, s.width, s.height};
    case ContentMode::Left: return {left, midY, s.width, s.height};
    case ContentMode::Right: return {right, midY, s.width, s.height};
    case ContentMode::TopLeft: return {left, top, s.width, s.height};
    case ContentMode::TopRight: return {right, top, s.width, s.height};
    case ContentMode::BottomLeft: return {left, bottom, s.width, s.height};
    case ContentMode::BottomRight: return {right, bottom, s.width, s.height};
    }
    return b;
}

// Image views start with user interaction off, so touches go to the views behind them.
ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(const std::shared_ptr<Image>& image)
    : View(Rect({0, 0}, image ? image->size() : Size{})), image_(image) {
    setUserInteractionEnabled(false);
}

void ImageView::setImage(const std::shared_ptr<Image>& image) {
    image_ = image;
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(const std::shared_ptr<Image>& image) {
    highlightedImage_ = image;
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    setNeedsDisplay();
}

// The proposed size is ignored: the image's own size, or zero without an image.
Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

void ImageView::drawRect(cairo_t* cr, const Rect&) {
    // The highlighted image replaces the plain one only while highlighted and only if one is set.
    auto image = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (!image) return;
    GraphicsContext gc(cr);
    gc.drawImage(*image, rectForContentMode(contentMode_, image->size(), bounds()));
}

}  // namespace kit
