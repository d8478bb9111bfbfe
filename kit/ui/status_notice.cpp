/*
 * Keeps at most one notice on record. currentNotice holds a weak reference to the latest one
 * shown, and show first removes it through hideCurrent; an optional timer removes the new notice
 * later. The window's subview list owns a shown notice, so current() reports nothing once the
 * notice has been taken off.
 */
#include "kit/ui/status_notice.h"

#include "kit/ui/alert_panel.h"
#include "kit/ui/window.h"

namespace kit {
namespace {

// Weak, so a notice that was removed and released elsewhere drops out of the record by itself.
std::weak_ptr<StatusNotice>& currentNotice() {
    static std::weak_ptr<StatusNotice> notice;
    return notice;
}

}  // namespace

StatusNotice::StatusNotice() : label_(std::make_shared<Label>()) {
    setAutoresizingMask(AutoresizingFlexibleWidth);
    setBackgroundColor(Color::rgb(0, 0, 0, 0.8f));
    label_->setFont(Font::systemFont(13));
    label_->setTextColor(Color::white(1));
    label_->setTextAlignment(TextAlignment::Center);
}

std::shared_ptr<StatusNotice> StatusNotice::show(const std::string& text, double seconds) {
    hideCurrent();
    auto notice = std::make_shared<StatusNotice>();
    notice->label_->setText(text);
    auto window = overlayWindow();
    // With no window, the notice is returned unattached and is not recorded as current.
    if (!window) return notice;
    notice->setFrame(Rect(0, 0, window->bounds().width(), height));
    notice->addSubview(notice->label_);  // not in the constructor: the notice must be owned first
    window->addSubview(notice);
    notice->setNeedsLayout();
    notice->layoutIfNeeded();
    currentNotice() = notice;
    if (seconds > 0) {
        std::weak_ptr<StatusNotice> weak = notice;
        // Captures weakly, so a pending timer keeps no notice alive.
        notice->hideTimer_ = after(seconds, [weak] {
            if (auto n = weak.lock()) {
                // Clears the record only while it still names this notice, leaving a newer one in
                // place.
                if (currentNotice().lock() == n) currentNotice().reset();
                n->removeFromSuperview();
            }
        });
    }
    return notice;
}

void StatusNotice::hideCurrent() {
    auto notice = currentNotice().lock();
    currentNotice().reset();
    if (!notice) return;
    // Stops the pending timer so it does not fire for a notice already gone.
    if (notice->hideTimer_) notice->hideTimer_->invalidate();
    notice->removeFromSuperview();
}

std::shared_ptr<StatusNotice> StatusNotice::current() {
    auto notice = currentNotice().lock();
    // A notice that was removed but is still held elsewhere counts as not shown.
    if (notice && !notice->superview()) return nullptr;
    return notice;
}

void StatusNotice::layoutSubviews() { label_->setFrame(Rect(8, 0, bounds().width() - 16, bounds().height())); }

}  // namespace kit
