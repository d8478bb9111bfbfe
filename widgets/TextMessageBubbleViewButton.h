#pragma once
// A button drawn as a speech bubble: the bubble mask tinted in one colour for the
// normal state and another for the highlighted one, stretched over the button,
// with the title inside. Sized from its title plus insets that leave room for the
// bubble's outline and tail.
#include <memory>
#include <optional>
#include <string>
#include "kit/graphics/geometry.h"
#include "kit/ui/button.h"
#include "kit/ui/image_view.h"

class TextMessageBubbleViewButton : public kit::Button {
public:
    // Tail direction 1 draws the bubble mirrored (tail on the left); any other
    // value draws it as the picture is (tail on the right).
    TextMessageBubbleViewButton(const std::optional<std::string>& text, kit::Color color, kit::Color highlightColor,
                                int tailDirection, float maxWidth);

    const std::shared_ptr<kit::ImageView>& bubbleImageView() const { return bubbleImageView_; }
    void setBubbleImageView(const std::shared_ptr<kit::ImageView>& view) { bubbleImageView_ = view; }
    float maxWidth() const { return maxWidth_; }
    void setMaxWidth(float width) { maxWidth_ = width; }
    kit::EdgeInsets contentInsets() const { return contentInsets_; }
    void setContentInsets(kit::EdgeInsets insets) { contentInsets_ = insets; }

    // The title's size: wrapped at maxWidth less the left and right insets; (0, 0)
    // without a title.
    kit::Size textSize() const;
    // Answers textSize whatever size is given.
    kit::Size sizeThatFits(kit::Size size) const override;
    // Fits the title, then grows the frame by the insets around it.
    void sizeToFit() override;

    // The bubble's title font and the name of its mask picture.
    static kit::Font titleLabelFont() { return kit::Font::systemFont(12); }
    static constexpr const char* maskImageName = "ImageBubbleMask~iphone";
    static constexpr kit::EdgeInsets capInsets{13, 13, 13, 21};

private:
    std::shared_ptr<kit::ImageView> bubbleImageView_;
    float maxWidth_ = 0;
    kit::EdgeInsets contentInsets_;
};
