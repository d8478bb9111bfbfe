#pragma once
// A view that shows an image, fitted to its bounds by a content mode.
#include <memory>
#include "kit/graphics/image.h"
#include "kit/ui/view.h"

namespace kit {

// clang-format off
enum class ContentMode {
    ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center,
    Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight,
};
// clang-format on

// Where an image of `imageSize` lands inside `bounds` under the mode.
Rect rectForContentMode(ContentMode mode, Size imageSize, const Rect& bounds);

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(const std::shared_ptr<Image>& image);  // sized to the image

    std::shared_ptr<Image> image() const { return image_; }
    void setImage(const std::shared_ptr<Image>& image);
    std::shared_ptr<Image> highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const std::shared_ptr<Image>& image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);

    Size sizeThatFits(Size size) const override;
    void drawRect(cairo_t* cr, const Rect& rect) override;

private:
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
    bool highlighted_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
};

}  // namespace kit
