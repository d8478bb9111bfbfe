/*
 * Pull to refresh for a ScrollView superview. The control sits just above the content and follows
 * the offset through an observer token. A drag past triggerDistance begins refreshing, which
 * widens the top inset by height so the control stays in view. endRefreshing animates the inset
 * back. detach drops the observer on each move and on destruction.
 */
#include "kit/ui/refresh_control.h"

#include "kit/ui/scroll_view.h"

namespace kit {

RefreshControl::RefreshControl()
    : label_(std::make_shared<Label>()),
      spinner_(std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::Gray)) {
    setAutoresizingMask(AutoresizingFlexibleWidth);
    label_->setFont(Font::systemFont(12));
    label_->setTextColor(Color::white(0.45f));
    label_->setTextAlignment(TextAlignment::Center);
}

RefreshControl::~RefreshControl() { detach(); }

void RefreshControl::detach() {
    // The observer is removed only if the scroll view still exists and a token was taken. The
    // token is cleared either way, so it is never removed twice.
    if (auto scroll = scrollView_.lock(); scroll && observerToken_) scroll->removeOffsetObserver(observerToken_);
    scrollView_.reset();
    observerToken_ = 0;
}

void RefreshControl::didMoveToSuperview() {
    detach();
    // A label with no superview marks the first move, so the spinner and label are added only
    // once.
    if (!label_->superview()) {
        addSubview(spinner_);
        addSubview(label_);
    }
    auto scroll = std::dynamic_pointer_cast<ScrollView>(superview());
    if (!scroll) return;
    scrollView_ = scroll;
    restingInset_ = scroll->contentInset();
    // Placed a full height above the content's origin, so it shows only while the content is
    // pulled down.
    setFrame(Rect(0, -height, scroll->bounds().width(), height));
    // The scroll view owns this control, so the observer never outlives it.
    observerToken_ = scroll->addOffsetObserver([this](Point offset) { offsetChanged(offset); });
    setNeedsLayout();
}

void RefreshControl::layoutSubviews() {
    Rect b = bounds();
    bool titled = label_->text() && !label_->text()->empty();
    Size spin = spinner_->bounds().size;
    // With a title, the spinner sits near the top to leave room for the label below it. Without
    // one, it is centered vertically.
    float spinnerY = titled ? 10 : (b.height() - spin.height) / 2;
    spinner_->setFrame(Rect(b.midX() - spin.width / 2, spinnerY, spin.width, spin.height));
    label_->setFrame(Rect(0, b.height() - 24, b.width(), 18));
    label_->setHidden(!titled);
}

void RefreshControl::setTitle(const std::optional<std::string>& title) {
    label_->setText(title);
    setNeedsLayout();
}

void RefreshControl::offsetChanged(Point offset) {
    auto scroll = scrollView_.lock();
    if (!scroll) return;
    // One pull, one refresh: a drag that has refreshed does not again, even when
    // the refresh is over before the finger lets go.
    if (!scroll->isDragging()) pulledThisDrag_ = false;
    if (refreshing_ || pulledThisDrag_ || !isEnabled() || !scroll->isDragging()) return;
    // With a 64-point resting top inset, an offset.y of -145 gives -81, which is past -80, so the
    // refresh starts.
    if (offset.y + restingInset_.top < -triggerDistance) {
        pulledThisDrag_ = true;
        beginRefreshing();
        sendActionsForControlEvents(ControlEventValueChanged);
    }
}

void RefreshControl::beginRefreshing() {
    if (refreshing_) return;
    refreshing_ = true;
    spinner_->startAnimating();
    if (auto scroll = scrollView_.lock()) {
        // Read again here, so endRefreshing puts back the inset as it was just before this
        // refresh.
        restingInset_ = scroll->contentInset();
        EdgeInsets open = restingInset_;
        open.top += height;
        scroll->setContentInset(open);
    }
}

void RefreshControl::endRefreshing() {
    if (!refreshing_) return;
    refreshing_ = false;
    spinner_->stopAnimating();
    if (auto scroll = scrollView_.lock()) {
        View::animate(0.3, [&] { scroll->setContentInset(restingInset_); });
        // Only when the drag is over: content still above its resting top is scrolled back to it.
        if (scroll->contentOffset().y < -restingInset_.top && !scroll->isDragging())
            scroll->setContentOffset({scroll->contentOffset().x, -restingInset_.top}, true);
    }
}

}  // namespace kit
