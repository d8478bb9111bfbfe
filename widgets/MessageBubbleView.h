#pragma once
// A chat-message bubble: a text (in a copy label) or a picture inside a speech
// bubble, tinted, with the glossy bubble laid over it and mirrored by the side
// of its tail. The text form shows its highlight colour while the copy menu is up.
#include <memory>
#include <optional>
#include <string>
#include "kit/graphics/geometry.h"
#include "kit/graphics/image.h"
#include "kit/ui/image_view.h"
#include "kit/ui/view.h"
#include "widgets/CopyLabel.h"

class MessageBubbleView : public kit::View, public CopyLabelDelegate {
public:
    // Tail direction 1 mirrors the text form; the picture form is mirrored for
    // every direction but 0.
    static std::shared_ptr<MessageBubbleView> initWithText(const std::optional<std::string>& text, kit::Color color,
                                                           kit::Color highlightColor, int tailDirection);
    static std::shared_ptr<MessageBubbleView> initWithImage(const kit::ImagePtr& image, int tailDirection,
                                                            kit::Size size);

    // Fits the bubble around its text: origin (-21, -8), 34 wider and 16 taller than the text.
    void sizeToFit() override;
    // textSize with a text, imageSize otherwise; the size given is not looked at.
    kit::Size sizeThatFits(kit::Size size) const override;
    // The text in the label's font, wrapped at 211.2 points; (0, 0) without a text.
    kit::Size textSize() const;
    // Puts the text 18 from the left and 8 from the top.
    void layoutSubviews() override;

    void didStartSelect() override;
    void didEndSelect() override;

    const std::shared_ptr<kit::ImageView>& bubbleImageView() const { return bubbleImageView_; }
    void setBubbleImageView(const std::shared_ptr<kit::ImageView>& view) { bubbleImageView_ = view; }
    const std::shared_ptr<kit::ImageView>& backgroundImageView() const { return backgroundImageView_; }
    void setBackgroundImageView(const std::shared_ptr<kit::ImageView>& view) { backgroundImageView_ = view; }
    const kit::ImagePtr& backgroundImageNormal() const { return backgroundImageNormal_; }
    void setBackgroundImageNormal(const kit::ImagePtr& image) { backgroundImageNormal_ = image; }
    const kit::ImagePtr& backgroundImageHighlighted() const { return backgroundImageHighlighted_; }
    void setBackgroundImageHighlighted(const kit::ImagePtr& image) { backgroundImageHighlighted_ = image; }
    const std::shared_ptr<CopyLabel>& titleLabel() const { return titleLabel_; }
    void setTitleLabel(const std::shared_ptr<CopyLabel>& label) { titleLabel_ = label; }
    kit::Size imageSize() const { return imageSize_; }
    void setImageSize(kit::Size size) { imageSize_ = size; }
    kit::EdgeInsets contentInsets() const { return contentInsets_; }
    void setContentInsets(kit::EdgeInsets insets) { contentInsets_ = insets; }

    static constexpr const char* maskImageName = "ImageBubbleMask~iphone";
    static constexpr const char* overlayImageName = "ImageBubble~iphone";
    static constexpr kit::EdgeInsets capInsets{13, 13, 13, 21};
    static kit::Font textFont() { return kit::Font::systemFont(14); }

private:
    bool hasText() const;

    std::shared_ptr<kit::ImageView> bubbleImageView_;
    std::shared_ptr<kit::ImageView> backgroundImageView_;
    kit::ImagePtr backgroundImageNormal_;
    kit::ImagePtr backgroundImageHighlighted_;
    std::shared_ptr<CopyLabel> titleLabel_;
    kit::Size imageSize_;
    kit::EdgeInsets contentInsets_;
};
