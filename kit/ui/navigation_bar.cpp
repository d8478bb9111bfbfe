#include "kit/ui/navigation_bar.h"

#include <algorithm>
#include <cmath>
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
    backButton_->addTarget(ControlEventTouchUpInside, [this] {
        if (backHandler_) backHandler_();
    });
}

NavigationBar::~NavigationBar() {
    for (auto& item : items_) item->setChangeHandler({});
}

void NavigationBar::setItems(const std::vector<std::shared_ptr<NavigationItem>>& items) {
    for (auto& item : items_) item->setChangeHandler({});
    items_ = items;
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

Size NavigationBar::sizeThatFits(Size size) const { return {size.width, defaultHeight}; }

// Puts the top item's views on the bar, replacing the previous ones.
void NavigationBar::rebuild() {
    for (auto& v : itemViews_)
        if (v->superview().get() == this) v->removeFromSuperview();
    itemViews_.clear();
    auto top = topItem();
    if (!top) return setNeedsLayout();

    std::shared_ptr<View> left;
    if (auto item = top->leftBarButtonItem()) {
        left = item->view();
    } else if (items_.size() > 1 && !top->hidesBackButton()) {
        auto previous = items_[items_.size() - 2]->title();
        backButton_->setTitle(previous && !previous->empty() ? *previous : "返回");
        backButton_->sizeToFit();
        backButton_->setFrame({0, 0, backButton_->frame().width(), defaultHeight});
        left = backButton_;
    }
    if (left) itemViews_.push_back(left);
    for (auto& item : top->rightBarButtonItems())
        if (item) itemViews_.push_back(item->view());

    std::shared_ptr<View> title = top->titleView();
    if (!title) {
        titleLabel_->setText(top->title());
        if (titleTextAttributes_.font) titleLabel_->setFont(*titleTextAttributes_.font);
        titleLabel_->setTextColor(titleTextAttributes_.textColor.value_or(Color::white(0)));
        titleLabel_->setShadowColor(titleTextAttributes_.shadowColor);
        titleLabel_->setShadowOffset(titleTextAttributes_.shadowOffset);
        title = titleLabel_;
    }
    itemViews_.push_back(title);
    for (auto& v : itemViews_) addSubview(v);
    setNeedsLayout();
    layoutIfNeeded();
}

// Left item at the left margin, right items from the right edge inward, the title
// centred in the room between them; each keeps its own size, centred vertically.
void NavigationBar::layoutSubviews() {
    auto top = topItem();
    if (!top) return;
    float w = bounds().width(), h = bounds().height();
    auto centreY = [&](View& v) { return std::floor((h - v.frame().height()) / 2); };

    float leftEdge = sideMargin;
    std::shared_ptr<View> left = top->leftBarButtonItem() ? top->leftBarButtonItem()->view() : nullptr;
    if (!left && backButton_->superview().get() == this) left = backButton_;
    if (left) {
        left->setFrame({sideMargin, centreY(*left), left->frame().width(), left->frame().height()});
        leftEdge = left->frame().maxX() + itemSpacing;
    }
    float rightEdge = w - sideMargin;
    for (auto& item : top->rightBarButtonItems()) {
        if (!item) continue;
        auto v = item->view();
        float vw = v->frame().width();
        v->setFrame({rightEdge - vw, centreY(*v), vw, v->frame().height()});
        rightEdge -= vw + itemSpacing;
    }

    std::shared_ptr<View> title = top->titleView() ? top->titleView() : std::static_pointer_cast<View>(titleLabel_);
    if (title == titleLabel_) {
        Size s = titleLabel_->sizeThatFits({0, 0});
        titleLabel_->setFrame({0, 0, s.width, std::max(s.height, 1.0f)});
    }
    float tw = std::min(title->frame().width(), std::max(0.0f, rightEdge - leftEdge));
    float x = std::floor((w - tw) / 2);
    x = std::clamp(x, leftEdge, std::max(leftEdge, rightEdge - tw));
    title->setFrame({x, centreY(*title), tw, title->frame().height()});
}

void NavigationBar::drawRect(cairo_t* cr, const Rect&) {
    GraphicsContext gc(cr);
    if (backgroundImage_) gc.drawImage(*backgroundImage_, bounds());
    else gc.fillRect(bounds(), barTintColor_);
}

}  // namespace kit
