/*
 * Creates, finds and removes text overlays on a view. Each overlay takes a serial number from a
 * counter when it is built. HUDForView uses that serial to pick the newest overlay that is not
 * hiding, and both hideHUDForView and the showText timer go through that lookup. hide marks an
 * overlay as hiding at once, so lookups skip it, and removes it from its view when the fade ends.
 * boxRect sizes the box from the label's text and is shared by layout and drawing.
 */
#include "kit/ui/progress_hud.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/run_loop.h"
#include "kit/ui/alert_panel.h"

namespace kit {
namespace {

constexpr float kPadding = 20;
constexpr float kMargin = 20;
constexpr float kCornerRadius = 10;
constexpr double kFadeSeconds = 0.3;

// Starts at 1 and grows with each overlay, so a larger serial means a later construction.
std::uint64_t nextSerial = 1;

}  // namespace

ProgressHUD::ProgressHUD() : label_(std::make_shared<Label>()), serial_(nextSerial++) {
    setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    label_->setFont(Font::boldSystemFont(16));
    label_->setTextColor(Color::white(1));
    label_->setTextAlignment(TextAlignment::Center);
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(LineBreak::WordWrap);
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(const std::shared_ptr<View>& view, bool animated) {
    auto hud = std::make_shared<ProgressHUD>();
    // Without a view, the overlay is returned unattached and never shown.
    if (!view) return hud;
    hud->setFrame(view->bounds());
    view->addSubview(hud);
    hud->show(animated);
    return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::HUDForView(const std::shared_ptr<View>& view) {
    std::shared_ptr<ProgressHUD> newest;
    if (!view) return newest;
    // Newest by creation, whatever order the subviews were moved into since.
    for (const auto& sub : view->subviews()) {
        auto hud = std::dynamic_pointer_cast<ProgressHUD>(sub);
        if (hud && !hud->hiding_ && (!newest || hud->serial_ > newest->serial_)) newest = hud;
    }
    return newest;
}

bool ProgressHUD::hideHUDForView(const std::shared_ptr<View>& view, bool animated) {
    auto hud = HUDForView(view);
    if (!hud) return false;
    hud->hide(animated);
    return true;
}

std::shared_ptr<ProgressHUD> ProgressHUD::showText(const std::shared_ptr<View>& view, const std::string& text,
                                                   double timeoutSeconds) {
    auto hud = std::make_shared<ProgressHUD>();
    hud->setLabelText(text);
    if (!view) return hud;
    hud->setFrame(view->bounds());
    view->addSubview(hud);
    hud->show(true);
    // Weak, so a pending timer does not keep the view alive. If the view is gone when the timer
    // fires, nothing is hidden.
    std::weak_ptr<View> weakView = view;
    after(timeoutSeconds, [weakView] {
        if (auto v = weakView.lock()) hideHUDForView(v, true);
    });
    return hud;
}

void ProgressHUD::setLabelText(const std::optional<std::string>& text) {
    label_->setText(text);
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHUD::show(bool animated) {
    // Not in the constructor: the overlay must be owned before it can hold children.
    if (!label_->superview()) addSubview(label_);
    setNeedsLayout();
    hiding_ = false;
    // Starts from transparent even if the overlay is already visible, so each show fades in again
    // from nothing.
    setAlpha(0);
    View::animate(animated ? kFadeSeconds : 0, [this] { setAlpha(1); });
}

void ProgressHUD::hide(bool animated) {
    // Repeated hides are ignored, so only one fade and one removal are scheduled.
    if (hiding_) return;
    hiding_ = true;
    // Weak, so the completion does nothing if the overlay has been destroyed by the time the fade
    // finishes.
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(
        animated ? kFadeSeconds : 0, [this] { setAlpha(0); },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

Rect ProgressHUD::boxRect() const {
    Rect b = bounds();
    // Text width left after margin and padding on both sides: a 320-point-wide view leaves 320 -
    // 80 = 240. It is never below 0.
    float maxText = std::max(0.f, b.width() - 2 * (kMargin + kPadding));
    Size text = label_->sizeThatFits({maxText, kUnlimited});
    float w = std::min(text.width, maxText) + 2 * kPadding;
    float h = text.height + 2 * kPadding;
    // Rounded so the box lies on whole points.
    return {std::round(b.midX() - w / 2), std::round(b.midY() - h / 2), w, h};
}

void ProgressHUD::layoutSubviews() {
    Rect box = boxRect();
    label_->setFrame(
        Rect(box.x() + kPadding, box.y() + kPadding, box.width() - 2 * kPadding, box.height() - 2 * kPadding));
}

void ProgressHUD::drawRect(cairo_t* cr, const Rect&) {
    cairo_save(cr);
    addRoundedRect(cr, boxRect(), kCornerRadius);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace kit
