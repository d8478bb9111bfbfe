/*
 * Builds the bubble button's normal and highlighted backgrounds from one mask tinted twice, and
 * sizes the button from its title. The constructor picks the picture's orientation and the insets
 * by tail direction and styles the normal-state title; textSize measures the title at maxWidth
 * less the side insets, and sizeToFit lets the base button fit first, then grows the frame outward
 * by the insets.
 */
#include "widgets/TextMessageBubbleViewButton.h"

#include "kit/graphics/text.h"
#include "widgets/image_helpers.h"

using namespace kit;

namespace {

// The tinted bubble at scale 1 in the orientation, stretched between the caps.
ImagePtr bubbleBackground(const ImagePtr& mask, Color color, ImageOrientation orientation) {
    // A missing mask or a failed tint leaves that state without a background picture.
    if (!mask) return nullptr;
    ImagePtr tinted = maskWithColor(*mask, color);
    if (!tinted) return nullptr;
    return tinted->withScale(1, orientation)->resizable(TextMessageBubbleViewButton::capInsets);
}

}  // namespace

TextMessageBubbleViewButton::TextMessageBubbleViewButton(const std::optional<std::string>& text, Color color,
                                                         Color highlightColor, int tailDirection, float maxWidth)
    : maxWidth_(maxWidth) {
    ImageOrientation orientation;
    if (tailDirection == 1) {
        contentInsets_ = {8, 21, 8, 13};
        orientation = ImageOrientation::UpMirrored;
    } else {
        contentInsets_ = {8, 13, 8, 21};
        orientation = ImageOrientation::Up;
    }
    // Looked up once and tinted separately for each state.
    ImagePtr mask = Image::named(maskImageName);
    ImagePtr normal = bubbleBackground(mask, color, orientation);
    ImagePtr highlighted = bubbleBackground(mask, highlightColor, orientation);

    setTitle(text, ControlStateNormal);
    setTitleColor(Color::rgb(1.0f, 0.5f, 0.0f, 1.0f), ControlStateNormal);
    setTitleNumberOfLines(0);
    setTitleFont(titleLabelFont());
    setTitleLineBreakMode(LineBreak::WordWrap);

    setBackgroundImage(normal, ControlStateNormal);
    setBackgroundImage(highlighted, ControlStateHighlighted);
    setBackgroundColor(Color::clear());
}

Size TextMessageBubbleViewButton::textSize() const {
    auto text = titleForState(ControlStateNormal);
    if (!text) return {0, 0};
    // Example: maxWidth 240 with side insets 13 and 21 wraps at 206.
    float width = maxWidth_ - contentInsets_.left - contentInsets_.right;
    return measureText(*text, titleLabelFont(), {width, 2147483648.0f}, LineBreak::WordWrap);
}

Size TextMessageBubbleViewButton::sizeThatFits(Size) const { return textSize(); }

void TextMessageBubbleViewButton::sizeToFit() {
    Button::sizeToFit();
    Rect f = frame();
    const EdgeInsets& e = contentInsets_;
    // Example: a fitted frame (10, 20, 100, 30) with insets {8, 13, 8, 21} becomes (-3, 12, 134,
    // 46).
    setFrame({f.x() - e.left, f.y() - e.top, f.width() + e.left + e.right, f.height() + e.top + e.bottom});
    // A bubble view, when one is set, is stretched over the new bounds.
    if (bubbleImageView_) bubbleImageView_->setFrame(bounds());
}
