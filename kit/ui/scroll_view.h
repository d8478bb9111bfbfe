#pragma once
// A view whose content is larger than itself: the content offset is the origin of
// its bounds. Dragging moves the offset; observers hear every change of it.
#include <functional>
#include <map>
#include <memory>
#include "kit/ui/view.h"

namespace kit {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View {
public:
    // Moves this far before a touch on the content becomes a drag.
    static constexpr float dragThreshold = 10;

    ScrollView();
    explicit ScrollView(const Rect& frame);

    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    EdgeInsets contentInset() const { return contentInset_; }
    // Outside a drag, an offset beyond the new range moves back inside it.
    void setContentInset(const EdgeInsets& inset);

    bool isDragging() const { return dragging_; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    // Drag vertically even when the content is no taller than the view.
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }

    // Can the content move along an axis at all.
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    // The resting range of the offset (insets included).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) { delegate_ = delegate; }

    // Observing the content offset: the handler gets the new offset after every
    // change. Remove with the token; an observer must go before what it captures.
    using OffsetObserver = std::function<void(Point offset)>;
    int addOffsetObserver(OffsetObserver observer);
    void removeOffsetObserver(int token);

    // Drags moved from outside the model's touches (the presenter's pulls over a
    // real web page): while dragging, setContentOffset moves the content as the
    // finger would; endDragging lets go and the content settles.
    void beginDragging();
    void endDragging() { endDrag(); }

    // Drags: the window hands a touch here once it moves past dragThreshold.
    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

    void setBounds(const Rect& bounds) override;

private:
    void endDrag();
    Point restingOffset(Point offset) const;
    void offsetChanged();

    Size contentSize_;
    EdgeInsets contentInset_;
    bool dragging_ = false;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    Point touchStart_;
    bool showsHorizontal_ = true;
    bool showsVertical_ = true;
    Point dragStartOffset_;
    Point dragStartLocation_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::map<int, OffsetObserver> observers_;
    int nextToken_ = 1;
};

}  // namespace kit
