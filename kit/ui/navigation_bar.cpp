/*
 * Places the top navigation item's views on the bar. setItems, setTitleTextAttributes and the top
 * item's change handler all call rebuild. rebuild takes off the views it added last time and
 * collects the new ones: the left view or a back button titled after the item below, the right
 * views, and the title view or the shared title label. It notes their sizes in itemSizes_, adds
 * them and lays out at once. layoutSubviews places them by those noted sizes, so a view narrowed
 * on a narrow bar gets its width back on a wider one. Change handlers are cleared before items are
 * replaced and in the destructor.
 */
#include "kit/ui/navigation_bar.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include "kit/graphics/graphics_context.h"
#include "kit/ui/button.h"
#include "kit/ui/label.h"

namespace kit {

namespace {
constexpr float sideMargin = 5;
constexpr float itemSpacing = 5;
const Color systemTint = Color::rgb(0, 0.478f, 1);
}  // namespace

NavigationBar::NavigationBar() {
    setFrame({0, 0, 320, defaultHeight});
    setAutoresizingMask(AutoresizingFlexibleWidth);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setAccessibilityRole(AccessibilityRole::Heading);
    titleLabel_->setFont(Font::boldSystemFont(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setTextColor(Color::white(0));
    backButton_ = std::make_shared<Button>();
    backButton_->setTitleFont(Font::systemFont(16));
    backButton_->setTitleColor(systemTint);
    backButton_->setTitleColor(Color::rgb(0, 0.478f, 1, 0.4f), ControlStateHighlighted);
    backButton_->setContentEdgeInsets({0, 6, 0, 6});
    // The button only calls the handler, so a bar with no back handler shows a back button that
    // does nothing.
    backButton_->addTarget(ControlEventTouchUpInside, [this] {
        if (backHandler_) backHandler_();
    });
}

NavigationBar::~NavigationBar() {
    // The handlers capture this, so they are cleared before the bar goes away.
    for (auto& item : items_) item->setChangeHandler({});
}

void NavigationBar::setItems(const std::vector<std::shared_ptr<NavigationItem>>& items) {
    for (auto& item : items_) item->setChangeHandler({});
    items_ = items;
    // Only the top item rebuilds the bar on change. A new title on the item below does not update
    // the back button until setItems runs again.
    if (auto top = topItem()) top->setChangeHandler([this] { rebuild(); });
    rebuild();
}

void NavigationBar::setTitleTextAttributes(const TextAttributes& attributes) {
    titleTextAttributes_ = attributes;
    rebuild();
}

void NavigationBar::setBackgroundImage(const std::shared_ptr<Image>& image) {
    backgroundImage_ = image;
    setNeedsDisplay();
}

void NavigationBar::setBarTintColor(const Color& color) {
    barTintColor_ = color;
    setNeedsDisplay();
}

// The width is whatever is asked for; the height is always defaultHeight.
Size NavigationBar::sizeThatFits(Size size) const { return {size.width, defaultHeight}; }

// Puts the top item's views on the bar, replacing the previous ones.
void NavigationBar::rebuild() {
    for (auto& v : itemViews_)
        if (v->superview().get() == this) v->removeFromSuperview();
    auto previous = std::exchange(itemViews_, {});  // alive until their sizes are looked up
    auto top = topItem();
    // With no items the bar stays empty, and layoutSubviews returns early.
    if (!top) return setNeedsLayout();

    std::shared_ptr<View> left;
    if (auto item = top->leftBarButtonItem()) {
        left = item->view();
    } else if (items_.size() > 1 && !top->hidesBackButton()) {
        auto previous = items_[items_.size() - 2]->title();
        backButton_->setTitle(previous && !previous->empty() ? *previous : "返回");
        backButton_->sizeToFit();
        // The back button is made as tall as the bar, after sizeToFit gives its width.
        backButton_->setFrame({0, 0, backButton_->frame().width(), defaultHeight});
        left = backButton_;
    }
    if (left) itemViews_.push_back(left);
    for (auto& item : top->rightBarButtonItems())
        if (item) itemViews_.push_back(item->view());

    std::shared_ptr<View> title = top->titleView();
    if (!title) {
        titleLabel_->setText(top->title());
        // The font is replaced only when one is set. The text colour falls back to
        // Color::white(0), and the shadow settings are always copied.
        if (titleTextAttributes_.font) titleLabel_->setFont(*titleTextAttributes_.font);
        titleLabel_->setTextColor(titleTextAttributes_.textColor.value_or(Color::white(0)));
        titleLabel_->setShadowColor(titleTextAttributes_.shadowColor);
        titleLabel_->setShadowOffset(titleTextAttributes_.shadowOffset);
        title = titleLabel_;
    }
    itemViews_.push_back(title);
    // A view already on the bar may have been narrowed by it: its own size is the one noted then.
    std::map<const View*, Size> sizes;
    for (auto& v : itemViews_) {
        auto known = itemSizes_.find(v.get());
        // The back button was just sized above, and the title label is measured in layoutSubviews,
        // so for these two the current frame is noted instead of an older entry.
        bool sizedHere = v == backButton_ || v == titleLabel_;
        sizes[v.get()] = known != itemSizes_.end() && !sizedHere ? known->second : v->frame().size;
        addSubview(v);
    }
    // Replacing the map drops entries for views no longer on the bar, so a view added again later
    // is measured from its frame at that time.
    itemSizes_ = std::move(sizes);
    setNeedsLayout();
    // Laying out now gives the views their frames before rebuild returns.
    layoutIfNeeded();
}

// Right items from the right edge inward, the left item (or the back button) at the
// left margin in the room that leaves, the title centred in the room between them.
// Each keeps its own size, centred vertically, as far as the bar has room for it.
void NavigationBar::layoutSubviews() {
    auto top = topItem();
    if (!top) return;
    float w = bounds().width(), h = bounds().height();
    auto ownSize = [&](const View& v) {
        auto it = itemSizes_.find(&v);
        return it == itemSizes_.end() ? v.frame().size : it->second;
    };
    auto place = [&](View& v, float x, Size size) {
        size.height = std::min(size.height, h);
        v.setFrame({x, std::floor((h - size.height) / 2), size.width, size.height});
    };

    float rightEdge = w - sideMargin;
    for (auto& item : top->rightBarButtonItems()) {
        if (!item) continue;
        auto v = item->view();
        Size size = ownSize(*v);
        // Right items go right to left in list order. For example, on a bar 320 wide, items 40 and
        // 30 wide sit at x 275 and 240, and rightEdge ends at 235.
        place(*v, rightEdge - size.width, size);
        rightEdge -= size.width + itemSpacing;
    }

    float leftEdge = sideMargin;
    std::shared_ptr<View> left = top->leftBarButtonItem() ? top->leftBarButtonItem()->view() : nullptr;
    // The back button counts only when rebuild put it on the bar.
    if (!left && backButton_->superview().get() == this) left = backButton_;
    if (left) {
        // A left item too wide for the bar (a long page title) ends before the right items.
        Size size = ownSize(*left);
        // For example, with rightEdge 235 a back button 300 wide gets 230, and leftEdge becomes
        // 240.
        size.width = std::min(size.width, std::max(0.0f, rightEdge - sideMargin));
        place(*left, sideMargin, size);
        leftEdge = left->frame().maxX() + itemSpacing;
    }

    std::shared_ptr<View> title = top->titleView() ? top->titleView() : std::static_pointer_cast<View>(titleLabel_);
    // The title label is measured from its text with no width or height limit, unless its
    // preferred maximum width is set. It is at least 1 point tall, even when the title is empty.
    Size size = title == titleLabel_ ? titleLabel_->sizeThatFits({0, 0}) : ownSize(*title);
    if (title == titleLabel_) size.height = std::max(size.height, 1.0f);
    size.width = std::min(size.width, std::max(0.0f, rightEdge - leftEdge));
    // The title is centred on the whole bar, then pushed between the side items. With title 100,
    // leftEdge 60 and rightEdge 235, x is 110 and stays there. With leftEdge 150 the width is cut
    // to 85, and x is raised from 117 to 150.
    float x = std::floor((w - size.width) / 2);
    x = std::clamp(x, leftEdge, std::max(leftEdge, rightEdge - size.width));
    place(*title, x, size);
}

void NavigationBar::drawRect(cairo_t* cr, const Rect&) {
    GraphicsContext gc(cr);
    // A background image replaces the tint fill entirely.
    if (backgroundImage_) gc.drawImage(*backgroundImage_, bounds());
    else gc.fillRect(bounds(), barTintColor_);
}

}  // namespace kit
