/*
 * Draws one tab and cross-fades it after a touch. drawPicture lays out the icon and title through
 * tabButtonBoxes, pictureImage renders that drawing offscreen, and animateContentWithDuration
 * snapshots the last drawn state into fadeFrom_. During a fade, each drawRect blends that snapshot
 * out and the current picture in, then schedules another redraw about every sixtieth of a second
 * until the fade's progress reaches 1.
 */
#include "tabs/TabButton.h"

#include <chrono>
#include "kit/foundation/run_loop.h"
#include "kit/graphics/graphics_context.h"
#include "kit/graphics/image_context.h"
#include "kit/graphics/text.h"
#include "kit/ui/screen.h"
#include "tabs/tab_button_boxes.h"

namespace {

const kit::Font tabTitleFont = kit::Font::named("Helvetica-Bold", 11);
const kit::Color defaultTextColor = kit::Color::white(0.461f);
const kit::Color defaultSelectedTextColor = kit::Color::white(0.961f);
constexpr double fadeFrameInterval = 1.0 / 60;

// A monotonic clock in seconds, so fades do not jump when the wall clock changes.
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

kit::ImagePtr imageNamed(const std::optional<std::string>& name) {
    return name && !name->empty() ? kit::Image::named(*name) : nullptr;
}

}  // namespace

TabButton::TabButton() { setBackgroundColor(kit::Color::clear()); }

void TabButton::setTabImageWithName(const std::optional<std::string>& name) {
    tabImageWithName_ = name;
    setNeedsDisplay();
}

void TabButton::setTextColor(const std::optional<kit::Color>& color) {
    textColor_ = color;
    setNeedsDisplay();
}

void TabButton::setSelectedTextColor(const std::optional<kit::Color>& color) {
    selectedTextColor_ = color;
    setNeedsDisplay();
}

void TabButton::setTabTitle(const std::optional<std::string>& title) {
    tabTitle_ = title;
    setNeedsDisplay();
}

void TabButton::setTabBarHeight(float height) {
    tabBarHeight_ = height;
    setNeedsDisplay();
}

void TabButton::setMinimumHeightToDisplayTitle(float height) {
    minimumHeightToDisplayTitle_ = height;
    setNeedsDisplay();
}

void TabButton::setTitleIsHidden(bool hidden) {
    titleIsHidden_ = hidden;
    setNeedsDisplay();
}

void TabButton::touchesEnded(const kit::Touch& touch) {
    kit::Button::touchesEnded(touch);
    animateContentWithDuration(0.15);
}

void TabButton::animateContentWithDuration(double duration) {
    // What is on screen now is the picture of the last drawing's state.
    if (drawnSelected_ && duration > 0) {
        fadeFrom_ = pictureImage(*drawnSelected_);
        fadeStart_ = now();
        fadeDuration_ = duration;
    }
    setNeedsDisplay();
}

bool TabButton::isFading() const { return fadeFrom_ && now() - fadeStart_ < fadeDuration_; }

void TabButton::drawRect(cairo_t* cr, const kit::Rect&) {
    kit::GraphicsContext context(cr);
    drawnSelected_ = isSelected();
    // For example, 0.05 s into a 0.15 s fade the progress is 1/3, so the old picture is drawn at
    // alpha 2/3 and the new one at 1/3.
    double progress = fadeFrom_ ? (now() - fadeStart_) / fadeDuration_ : 1;
    if (progress >= 1) {
        // Dropping the snapshot ends the fade, so isFading turns false.
        fadeFrom_.reset();
        drawPicture(context, isSelected());
        return;
    }
    kit::Rect box{0, 0, bounds().width(), bounds().height()};
    context.drawImage(*fadeFrom_, box, float(1 - progress));
    // If the offscreen context cannot be made, only the old picture is drawn, fading out.
    if (auto picture = pictureImage(isSelected())) context.drawImage(*picture, box, float(progress));
    scheduleFadeFrame();
}

void TabButton::scheduleFadeFrame() {
    // drawRect can run many times before the timer fires, and one pending timer is enough.
    if (fadeFrameScheduled_) return;
    fadeFrameScheduled_ = true;
    // Held weakly, so a pending timer does not keep a removed tab alive.
    std::weak_ptr<kit::View> weak = weak_from_this();
    kit::after(fadeFrameInterval, [weak] {
        auto self = std::static_pointer_cast<TabButton>(weak.lock());
        if (!self) return;
        self->fadeFrameScheduled_ = false;
        self->setNeedsDisplay();
    });
}

kit::ImagePtr TabButton::pictureImage(bool selected) {
    // Rendered at the screen's scale so the snapshot matches the on-screen pixels.
    kit::ImageContext image(bounds().size, kit::Screen::mainScreen().scale());
    if (!image.isValid()) return nullptr;
    drawPicture(image.context(), selected);
    return image.image();
}

bool TabButton::titleShown() {
    // Filled in once. With a bar height of 50 it becomes 49, and the title then shows while the
    // tab is at least 48 tall; later changes to the bar height no longer move it.
    if (minimumHeightToDisplayTitle_ == 0) minimumHeightToDisplayTitle_ = tabBarHeight_ - 1;
    return bounds().height() + 1 >= minimumHeightToDisplayTitle_ && !titleIsHidden_;
}

void TabButton::drawPicture(kit::GraphicsContext& context, bool selected) {
    kit::Rect r{0, 0, bounds().width(), bounds().height()};
    bool showTitle = titleShown();
    auto icon = imageNamed(tabImageWithName_);
    kit::Size iconSize = icon ? icon->size() : kit::Size{};
    const std::string title = tabTitle_.value_or("");
    float titleHeight = 0;
    if (showTitle && !title.empty())
        titleHeight =
            kit::measureText(title, tabTitleFont, {r.width(), kit::kUnlimited}, kit::LineBreak::TruncateMiddle, 1)
                .height;
    TabButtonBoxes boxes = tabButtonBoxes(r, iconSize, showTitle, titleHeight);

    if (selected) {
        // Covers the whole tab, whatever the strip's height.
        if (auto background = kit::Image::named("tabitembg.jpg")) context.drawImage(*background, r);
        // The boxes come from the normal icon's size, so the highlighted icon is drawn in the same
        // rectangle.
        if (icon && tabImageWithName_) icon = kit::Image::named(highlightedImageName(*tabImageWithName_));
    }
    if (icon && !boxes.iconDrawRect.isEmpty()) context.drawImage(*icon, boxes.iconDrawRect);

    if (showTitle && !title.empty()) {
        kit::Color color =
            selected ? selectedTextColor_.value_or(defaultSelectedTextColor) : textColor_.value_or(defaultTextColor);
        kit::drawText(context, title, boxes.titleBox, tabTitleFont, color, kit::LineBreak::TruncateMiddle,
                      kit::TextAlignment::Center, 1);
    }
}

std::string TabButton::defaultAccessibilityLabel() const {
    return tabTitle_ && !tabTitle_->empty() ? *tabTitle_ : kit::Button::defaultAccessibilityLabel();
}
