/*
 * Lays out a row of tab buttons and reports taps to its delegate. setTabs installs the buttons
 * with a touch-up handler on each, and layoutSubviews splits the width among them with one-point
 * gaps. A tap is passed to the delegate as the tab's index. setSelectedTab only toggles the
 * buttons' selected state and never calls the delegate. The handlers hold the bar weakly, and
 * their tokens stay index-aligned with tabs_ so detach can remove each one.
 */
#include "tabs/TabBar.h"

#include <algorithm>
#include <cmath>
#include "kit/graphics/graphics_context.h"
#include "kit/graphics/image.h"

TabBar::TabBar(const kit::Rect& frame) : kit::View(frame) {
    setUserInteractionEnabled(true);
    // Its height is the controller's fixed strip height, whatever the window's size.
    setAutoresizingMask(kit::AutoresizingFlexibleWidth | kit::AutoresizingFlexibleTopMargin);
}

TabBar::~TabBar() { detach(); }

void TabBar::detach() {
    for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->removeTarget(tapTokens_[i]);
    tapTokens_.clear();
}

void TabBar::setTabs(const Tabs& tabs) {
    // An equal list keeps the current buttons and handlers, but the bar still lays itself out
    // again.
    if (tabs != tabs_) {
        detach();
        for (auto& tab : tabs_) tab->removeFromSuperview();
        tabs_ = tabs;
        std::weak_ptr<kit::View> weakSelf = weak_from_this();
        for (auto& tab : tabs_) {
            tab->setUserInteractionEnabled(true);
            tapTokens_.push_back(tab->addTarget(kit::ControlEventTouchUpInside, [weakSelf](kit::Control& sender) {
                if (auto self = std::static_pointer_cast<TabBar>(weakSelf.lock()))
                    self->tabSelected(static_cast<TabButton&>(sender));
            }));
        }
    }
    setNeedsLayout();
}

void TabBar::setSelectedTab(const std::shared_ptr<TabButton>& tab) {
    if (tab == selectedTab_) return;
    if (selectedTab_) selectedTab_->setSelected(false);
    selectedTab_ = tab;
    if (selectedTab_) selectedTab_->setSelected(true);
}

int TabBar::indexOf(const TabButton& tab) const {
    auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](auto& t) { return t.get() == &tab; });
    return it == tabs_.end() ? -1 : int(it - tabs_.begin());
}

int TabBar::selectedIndex() const { return selectedTab_ ? indexOf(*selectedTab_) : -1; }

void TabBar::tabSelected(TabButton& tab) {
    int index = indexOf(tab);
    // A button that is no longer in tabs_ gives -1 and is ignored.
    if (index < 0) return;
    if (auto d = delegate()) d->didSelectTabAtIndex(*this, index);
}

void TabBar::layoutSubviews() {
    if (tabs_.empty()) return;
    kit::Rect b = bounds();
    float n = float(tabs_.size());
    // For 3 tabs across 321 points: floor(322 / 3 − 1) = 106, and the remainder is 321 − 318 − 2 =
    // 1, so the first tab is 107 wide.
    float tabWidth = std::floor((b.width() + 1) / n - 1);
    float remainder = b.width() - n * tabWidth - (n - 1);
    float x = b.minX();
    for (auto& tab : tabs_) {
        float width = tabWidth;
        if (remainder >= 1) {  // whole points only, so a fractional width cannot widen every tab
            width += 1;
            remainder -= 1;
        }
        tab->setFrame({x, b.minY(), width, b.height()});
        // Buttons are added to the bar here, during layout, rather than in setTabs.
        addSubview(tab);
        x += width + 1;
    }
}

void TabBar::drawRect(cairo_t* cr, const kit::Rect& rect) {
    auto background = kit::Image::named("tabbarbg.png");
    if (!background) return;
    float h = background->size().height;
    kit::GraphicsContext context(cr);
    // With the background missing, nothing is drawn. The y coordinate is flipped against the
    // image's height before drawing.
    context.drawImage(*background, {rect.x(), h - rect.y() - rect.height(), rect.width(), rect.height()});
}
