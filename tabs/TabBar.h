#pragma once
// The strip of tabs: lays its tabs out side by side with one-point gaps, draws
// its background, and reports taps to its delegate. It never changes its own
// selection on a tap; the owner does, through setSelectedTab.
#include <memory>
#include <vector>
#include "kit/ui/view.h"
#include "tabs/TabBarDelegate.h"
#include "tabs/TabButton.h"

class TabBar : public kit::View {
public:
    using Tabs = std::vector<std::shared_ptr<TabButton>>;

    explicit TabBar(const kit::Rect& frame);
    ~TabBar() override;

    const Tabs& tabs() const { return tabs_; }
    void setTabs(const Tabs& tabs);
    const std::shared_ptr<TabButton>& selectedTab() const { return selectedTab_; }
    void setSelectedTab(const std::shared_ptr<TabButton>& tab);
    // -1 when no tab is selected.
    int selectedIndex() const;
    // A tab was tapped: the delegate hears its index.
    void tabSelected(TabButton& tab);

    std::shared_ptr<TabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TabBarDelegate>& delegate) { delegate_ = delegate; }

    void layoutSubviews() override;
    void drawRect(cairo_t* cr, const kit::Rect& rect) override;

protected:
    kit::AccessibilityRole defaultAccessibilityRole() const override { return kit::AccessibilityRole::TabList; }

private:
    int indexOf(const TabButton& tab) const;
    void detach();

    Tabs tabs_;
    std::vector<int> tapTokens_;  // one per tab, to let go of old tabs
    std::shared_ptr<TabButton> selectedTab_;
    std::weak_ptr<TabBarDelegate> delegate_;
};
