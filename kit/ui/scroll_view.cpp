#include "kit/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

namespace kit {

ScrollView::ScrollView() { setClipsToBounds(true); }

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

void ScrollView::setBounds(const Rect& bounds) {
    Point old = contentOffset();
    View::setBounds(bounds);
    if (contentOffset() != old) offsetChanged();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (offset == contentOffset()) return;
    auto self = weak_from_this().lock();  // kept alive through observers and delegates
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    if (animated) {
        std::weak_ptr<View> weak = self;
        animate(0.3, {}, [weak](bool) {
            if (auto view = std::static_pointer_cast<ScrollView>(weak.lock()))
                if (auto d = view->delegate()) d->scrollViewDidEndScrollingAnimation(*view);
        });
    }
}

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    changed();
}

// Outside a drag the content keeps within the new range: room taken away at the
// top lets the content move back up.
void ScrollView::setContentInset(const EdgeInsets& inset) {
    contentInset_ = inset;
    if (dragging_) return;
    Point min = minimumContentOffset(), max = maximumContentOffset(), offset = contentOffset();
    Point kept{std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
    if (kept != offset) setContentOffset(kept);
}

bool ScrollView::scrollsHorizontally() const {
    return contentSize_.width + contentInset_.left + contentInset_.right > bounds().width();
}

bool ScrollView::scrollsVertically() const {
    return alwaysBounceVertical_ || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height();
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
    Point min = minimumContentOffset();
    return {std::max(min.x, contentSize_.width + contentInset_.right - bounds().width()),
            std::max(min.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

int ScrollView::addOffsetObserver(OffsetObserver observer) {
    int token = nextToken_++;
    observers_[token] = std::move(observer);
    return token;
}

void ScrollView::removeOffsetObserver(int token) { observers_.erase(token); }

void ScrollView::offsetChanged() {
    auto self = weak_from_this().lock();  // kept alive through observers and delegates
    Point offset = contentOffset();
    auto observers = observers_;
    for (auto& [token, observer] : observers)
        if (observers_.count(token) && observer) observer(offset);
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

// Where the offset comes to rest: inside the range, on a page when paging.
Point ScrollView::restingOffset(Point offset) const {
    Point min = minimumContentOffset(), max = maximumContentOffset();
    if (pagingEnabled_ && bounds().width() > 0) {
        float page = bounds().width();
        offset.x = std::round(offset.x / page) * page;
    }
    if (pagingEnabled_ && !scrollsVertically() && bounds().height() > 0) offset.y = min.y;
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void ScrollView::touchesBegan(const Touch& touch) {
    touchStart_ = touch.startWindowLocation;
    dragging_ = false;
}

void ScrollView::touchesMoved(const Touch& touch) {
    if (!scrollEnabled_) return;
    Point p = touch.windowLocation;
    if (!dragging_) {
        if (std::hypot(p.x - touchStart_.x, p.y - touchStart_.y) <= dragThreshold) return;
        dragStartLocation_ = p;
        beginDragging();
        return;
    }
    Point offset = dragStartOffset_;
    if (scrollsHorizontally()) offset.x -= p.x - dragStartLocation_.x;
    if (scrollsVertically()) offset.y -= p.y - dragStartLocation_.y;
    if (!bounces_) {
        Point min = minimumContentOffset(), max = maximumContentOffset();
        offset = {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
    }
    setContentOffset(offset);
}

void ScrollView::touchesEnded(const Touch& touch) {
    if (dragging_) touchesMoved(touch);
    endDrag();
}

void ScrollView::touchesCancelled(const Touch&) { endDrag(); }

void ScrollView::beginDragging() {
    if (dragging_) return;
    dragging_ = true;
    dragStartOffset_ = contentOffset();
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

// The drag is over before the content settles. Observers first hear the offset
// where the finger let go with the dragging flag cleared (the first moment of
// the settling, in which they may still widen the insets), then the resting
// offset within the insets as they are then.
void ScrollView::endDrag() {
    if (!dragging_) return;
    dragging_ = false;
    auto self = weak_from_this().lock();  // kept alive through observers and delegates
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, false);
    offsetChanged();
    setContentOffset(restingOffset(contentOffset()));
}

}  // namespace kit
