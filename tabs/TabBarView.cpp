/*
 * Lays out the strip and the selected child's content. The strip keeps its own height, x and width
 * but is moved to the bottom edge, and the content fills the rest, or the whole height while
 * isTabBarHidding is set.
 */
#include "tabs/TabBarView.h"

TabBarView::TabBarView(const kit::Rect& frame) : kit::View(frame) {}

void TabBarView::setTabBar(const std::shared_ptr<TabBar>& tabBar) {
    if (tabBar == tabBar_) return;
    if (tabBar_) tabBar_->removeFromSuperview();
    tabBar_ = tabBar;
    if (tabBar_) addSubview(tabBar_);
    setNeedsLayout();
}

void TabBarView::setContentView(const std::shared_ptr<kit::View>& view) {
    if (view == contentView_) return;
    if (contentView_) contentView_->removeFromSuperview();
    contentView_ = view;
    if (contentView_) {
        contentView_->setFrame({});
        insertSubview(contentView_, 0);
    }
    setNeedsLayout();
}

void TabBarView::layoutSubviews() {
    kit::Rect b = bounds();
    float stripHeight = tabBar_ ? tabBar_->frame().height() : 0;
    if (tabBar_) {
        kit::Rect f = tabBar_->frame();
        tabBar_->setFrame({f.x(), b.height() - stripHeight, f.width(), stripHeight});
    }
    if (contentView_) {
        // With bounds 460 tall and a 50-point strip the content is 410 tall, or 460 while hiding.
        contentView_->setFrame({0, 0, b.width(), isTabBarHidding_ ? b.height() : b.height() - stripHeight});
        contentView_->setNeedsLayout();  // laid out later in this same pass
    }
}
