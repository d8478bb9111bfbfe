/*
 * Builds chat bubbles in two forms from one mask picture and one gloss picture. The text form
 * stacks a tinted background, a copy label and the gloss, and acts as its label's delegate,
 * swapping the background between its normal and highlighted tints while the copy menu is up. The
 * picture form cuts the given image with the mask rendered at the given size and lays the gloss
 * over it; it has no label, so the sizing methods fall back to imageSize.
 */
#include "widgets/MessageBubbleView.h"

#include "kit/graphics/text.h"
#include "widgets/image_helpers.h"

using namespace kit;

namespace {

constexpr float kTextWrapWidth = 211.2f;
// 2^31 points, a height no text reaches, so only the width wraps.
constexpr float kNoHeightLimit = 2147483648.0f;

// A bubble picture at scale 1 in the orientation, stretched between the caps.
ImagePtr stretched(const ImagePtr& image, ImageOrientation orientation) {
    // A missing picture stays null through here, leaving the image view that gets it empty.
    if (!image) return nullptr;
    return image->withScale(1, orientation)->resizable(MessageBubbleView::capInsets);
}

ImagePtr tinted(Color color, ImageOrientation orientation) {
    ImagePtr mask = Image::named(MessageBubbleView::maskImageName);
    ImagePtr shape = mask ? maskWithColor(*mask, color) : nullptr;
    return stretched(shape, orientation);
}

}  // namespace

std::shared_ptr<MessageBubbleView> MessageBubbleView::initWithText(const std::optional<std::string>& text, Color color,
                                                                   Color highlightColor, int tailDirection) {
    auto bubble = std::make_shared<MessageBubbleView>();
    ImageOrientation orientation = ImageOrientation::Up;
    if (tailDirection == 1) {
        // Mirroring swaps the 21-point and 13-point side insets along with the picture.
        bubble->contentInsets_ = {8, 21, 8, 13};
        orientation = ImageOrientation::UpMirrored;
    } else {
        bubble->contentInsets_ = {8, 13, 8, 21};
    }
    bubble->backgroundImageNormal_ = tinted(color, orientation);
    bubble->backgroundImageHighlighted_ = tinted(highlightColor, orientation);

    // Flexible width and height make the gloss follow the bubble once sizeToFit gives it a frame.
    bubble->bubbleImageView_ = std::make_shared<ImageView>(bubble->frame());
    bubble->bubbleImageView_->setImage(stretched(Image::named(overlayImageName), orientation));
    bubble->bubbleImageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);

    auto label = CopyLabel::initWithFrame();
    // Weak, because the bubble owns the label through titleLabel_; a strong link back would form a
    // cycle.
    label->setDelegate(std::weak_ptr<CopyLabelDelegate>(bubble));
    label->setText(text);
    label->setFont(textFont());
    label->setTextColor(Color::white(0));
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreak::WordWrap);
    label->setBackgroundColor(Color::clear());
    label->setPreferredMaxLayoutWidth(200);
    bubble->titleLabel_ = label;

    bubble->backgroundImageView_ = std::make_shared<ImageView>(bubble->bounds());
    bubble->backgroundImageView_->setImage(bubble->backgroundImageNormal_);
    bubble->backgroundImageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);

    // Order sets the stacking: background at the bottom, text over it, gloss on top.
    bubble->addSubview(bubble->backgroundImageView_);
    bubble->addSubview(bubble->titleLabel_);
    bubble->addSubview(bubble->bubbleImageView_);
    bubble->setBackgroundColor(Color::clear());
    return bubble;
}

std::shared_ptr<MessageBubbleView> MessageBubbleView::initWithImage(const ImagePtr& image, int tailDirection,
                                                                    Size size) {
    auto bubble = std::make_shared<MessageBubbleView>();
    bubble->imageSize_ = size;
    ImageOrientation orientation = tailDirection == 0 ? ImageOrientation::Up : ImageOrientation::UpMirrored;

    ImagePtr shape = stretched(Image::named(maskImageName), orientation);
    // Rendered at the target size so the cut matches the requested size.
    ImagePtr mask = shape ? renderAtSize(*shape, size) : nullptr;
    ImagePtr overlay = stretched(Image::named(overlayImageName), orientation);

    // Without a picture or a mask there is nothing to cut: the view stays empty.
    ImagePtr cut = image && mask ? maskWithImage(*image, mask) : nullptr;
    // Without a cut picture, an empty view of the requested size still gives the gloss its bounds.
    auto picture = cut ? std::make_shared<ImageView>(cut) : std::make_shared<ImageView>(Rect(Point{0, 0}, size));
    auto gloss = std::make_shared<ImageView>(picture->bounds());
    gloss->setImage(overlay);
    bubble->addSubview(picture);
    bubble->addSubview(gloss);
    return bubble;
}

// False for the picture form, which has no label, and for a null or empty text.
bool MessageBubbleView::hasText() const {
    if (!titleLabel_) return false;
    auto text = titleLabel_->text();
    return text && !text->empty();
}

Size MessageBubbleView::textSize() const {
    if (!hasText()) return {0, 0};
    return measureText(*titleLabel_->text(), textFont(), {kTextWrapWidth, kNoHeightLimit}, LineBreak::WordWrap);
}

Size MessageBubbleView::sizeThatFits(Size) const { return hasText() ? textSize() : imageSize_; }

void MessageBubbleView::sizeToFit() {
    // The base fit runs first; with a text its frame is then replaced. Example: text 100 by 40
    // gives the label (0, 0, 100, 40) and the bubble (-21, -8, 134, 56).
    View::sizeToFit();
    if (!hasText()) return;
    Size text = textSize();
    titleLabel_->setFrame({0, 0, text.width, text.height});
    setFrame({-21, -8, text.width + 34, text.height + 16});
}

void MessageBubbleView::layoutSubviews() {
    View::layoutSubviews();
    if (!hasText()) return;
    Rect f = titleLabel_->frame();
    // Only the origin moves; the size set by sizeToFit is kept.
    f.origin = {18, 8};
    titleLabel_->setFrame(f);
}

void MessageBubbleView::didStartSelect() {
    // Null-checked because the picture form has no background view and the setter can clear it.
    if (backgroundImageView_) backgroundImageView_->setImage(backgroundImageHighlighted_);
}

void MessageBubbleView::didEndSelect() {
    if (backgroundImageView_) backgroundImageView_->setImage(backgroundImageNormal_);
}
