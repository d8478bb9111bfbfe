/*
 * Builds and runs a share sheet. The constructor makes the title, one icon button and one caption
 * per caption string, and the cancel button, but leaves the sheet detached. showInView attaches
 * the panel to the overlay window's root view, marks it visible, lays it out and slides the sheet
 * up; layoutSubviews does nothing until visible_ is set. A tap goes through chosen, which tells
 * the delegate and then calls dismiss. dismiss slides the sheet down and removes the panel when
 * the animation ends.
 */
#include "kit/ui/share_panel.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/alert_panel.h"
#include "kit/ui/view_controller.h"
#include "kit/ui/window.h"

namespace kit {
namespace {

constexpr float kTitleHeight = 44;
constexpr float kIconSide = 57;
constexpr float kCaptionHeight = 20;
// Icon, caption and 14 points of spacing: 57 + 20 + 14 = 91 points per grid row.
constexpr float kRowHeight = kIconSide + kCaptionHeight + 14;
constexpr float kCancelHeight = 44;
constexpr float kMargin = 15;
constexpr double kSlideSeconds = 0.3;

}  // namespace

SharePanel::SharePanel(const std::optional<std::string>& title, std::weak_ptr<SharePanelDelegate> delegate,
                       const std::string& cancelTitle, const std::vector<std::string>& captions,
                       const std::vector<std::string>& iconNames)
    : delegate_(std::move(delegate)), sheet_(std::make_shared<View>()), titleLabel_(std::make_shared<Label>()),
      cancel_(std::make_shared<Button>()) {
    setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setBackgroundColor(Color::rgb(0, 0, 0, 0.4f));  // dims the window beneath
    setAccessibilityViewIsModal(true);
    sheet_->setBackgroundColor(Color::white(0.95f));

    titleLabel_->setText(title);
    titleLabel_->setFont(Font::systemFont(15));
    titleLabel_->setTextColor(Color::white(0.35f));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    sheet_->addSubview(titleLabel_);

    ImagePtr placeholder = roundedImage(Color::white(0.8f), 12);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto button = std::make_shared<Button>();
        // A missing icon name, or one that finds no image, falls back to the shared grey rounded
        // placeholder.
        ImagePtr icon = i < iconNames.size() ? Image::named(iconNames[i]) : nullptr;
        button->setImage(icon ? icon : placeholder);
        // Buttons and captions are pushed in the same loop, so items_[i] and captions_[i] always
        // belong together; layoutSubviews relies on both vectors having the same size.
        int index = static_cast<int>(i);
        // Buttons live inside the panel, so `this` outlives their handlers.
        button->addTarget(ControlEventTouchUpInside, [this, index] { chosen(index); });
        // The caption names the icon for a screen reader, which reads it once.
        button->setAccessibilityLabel(captions[i]);
        sheet_->addSubview(button);
        items_.push_back(button);

        auto caption = std::make_shared<Label>();
        caption->setText(captions[i]);
        caption->setFont(Font::systemFont(12));
        caption->setTextColor(Color::white(0.2f));
        caption->setTextAlignment(TextAlignment::Center);
        // With no role, the caption is not heard a second time beside its button, which already
        // carries the same text.
        caption->setAccessibilityRole(AccessibilityRole::None);
        sheet_->addSubview(caption);
        captions_.push_back(caption);
    }

    cancel_->setTitle(cancelTitle);
    cancel_->setTitleFont(Font::boldSystemFont(17));
    cancel_->setTitleColor(Color::white(1));
    cancel_->setBackgroundImage(roundedImage(Color::white(0.4f), 6));
    cancel_->setBackgroundImage(roundedImage(Color::white(0.3f), 6), ControlStateHighlighted);
    // Index -1 is how chosen tells the cancel apart from an item.
    cancel_->addTarget(ControlEventTouchUpInside, [this] { chosen(-1); });
    sheet_->addSubview(cancel_);
}

float SharePanel::sheetHeight() const {
    // Rounds up. With columns 3, two items give (2 + 2) / 3 = 1 row and seven give 3 rows. For one
    // row the height is 44 + 91 + 15 + 44 + 15 = 209.
    int rows = (static_cast<int>(items_.size()) + columns - 1) / columns;
    return kTitleHeight + rows * kRowHeight + kMargin + kCancelHeight + kMargin;
}

void SharePanel::showInView(const std::shared_ptr<View>&) {
    auto window = overlayWindow();
    // Without a window nothing is shown, and a second call while visible is ignored.
    if (!window || visible_) return;
    std::shared_ptr<View> host = window;
    if (auto root = window->rootViewController()) host = root->view();
    setFrame(host->bounds());
    host->addSubview(shared_from_this());
    addSubview(sheet_);  // not in the constructor: the panel must be owned first
    // Must be set before layoutIfNeeded, since layoutSubviews returns early while the panel is not
    // visible.
    visible_ = true;
    setUserInteractionEnabled(true);
    setNeedsLayout();
    layoutIfNeeded();
    // Slides up from below the bottom edge.
    Rect resting = sheet_->frame();
    // Layout has put the sheet at its resting place. It is moved to start just below the bottom
    // edge and then animated back there.
    sheet_->setFrame(Rect(resting.x(), bounds().height(), resting.width(), resting.height()));
    View::animate(kSlideSeconds, [this, resting] { sheet_->setFrame(resting); });
}

void SharePanel::dismiss(bool animated) {
    if (!visible_) return;
    // Cleared first, so a tap during the slide-out and a second dismiss both do nothing.
    visible_ = false;
    setUserInteractionEnabled(false);
    // The completion holds only a weak reference, so it does not keep the panel alive; if the
    // panel is gone by then, there is nothing to remove.
    std::weak_ptr<View> weak = weak_from_this();
    Rect gone = sheet_->frame();
    gone.origin.y = bounds().height();
    View::animate(
        animated ? kSlideSeconds : 0, [this, gone] { sheet_->setFrame(gone); },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

void SharePanel::chosen(int index) {
    // Ignores taps that arrive once dismiss has started.
    if (!visible_) return;
    auto self = shared_from_this();  // the delegate may drop its reference
    if (auto delegate = delegate_.lock()) {
        if (index < 0) delegate->didCancel(*this);
        else delegate->didSelectItemAtIndex(*this, index);
    }
    dismiss(true);
}

void SharePanel::layoutSubviews() {
    if (!visible_) return;
    Rect b = bounds();
    float height = sheetHeight();
    sheet_->setFrame(Rect(0, b.height() - height, b.width(), height));
    titleLabel_->setFrame(Rect(kMargin, 0, b.width() - 2 * kMargin, kTitleHeight));
    // Each column gets an equal share of the width. At 320 points a cell is about 106.7, so item
    // 0's icon sits at round((106.7 - 57) / 2) = 25. Item 4 is in column 1 of row 1, at x
    // round(106.7 + 24.8) = 132 and y 44 + 91 = 135.
    float cell = b.width() / columns;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        float x = (i % columns) * cell;
        float y = kTitleHeight + (i / columns) * kRowHeight;
        items_[i]->setFrame(Rect(std::round(x + (cell - kIconSide) / 2), y, kIconSide, kIconSide));
        // Captions span the whole cell, 4 points under the icon.
        captions_[i]->setFrame(Rect(x, y + kIconSide + 4, cell, kCaptionHeight));
    }
    // Placed in sheet coordinates, so y is measured from the sheet's top: for a 209-point sheet it
    // is 209 - 15 - 44 = 150.
    cancel_->setFrame(Rect(kMargin, height - kMargin - kCancelHeight, b.width() - 2 * kMargin, kCancelHeight));
}

}  // namespace kit
