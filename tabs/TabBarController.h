#pragma once
// The root screen: one of its children shown above a strip of tabs. Every
// selection, also of the tab already shown, is told to the delegate. Other screens
// hide and show the strip (setTabBarHidden); pushing a page that hides the bottom
// bar slides the strip out, going back slides it in.
// Reach it as the root view controller of the key window. Create it with
// std::make_shared (or initWithTabBarHeight); configure it before its view loads.
#include <memory>
#include <optional>
#include <vector>
#include "kit/graphics/geometry.h"
#include "kit/ui/navigation_controller.h"
#include "kit/ui/view_controller.h"
#include "tabs/TabBar.h"
#include "tabs/TabBarControllerDelegate.h"
#include "tabs/TabBarDelegate.h"
#include "tabs/TabBarView.h"

class TabBarController : public kit::ViewController, public TabBarDelegate, public kit::NavigationControllerDelegate {
public:
    using Controllers = std::vector<std::shared_ptr<kit::ViewController>>;

    static constexpr unsigned defaultTabBarHeight = 50;
    static constexpr double slideDuration = 0.35;

    TabBarController() : TabBarController(defaultTabBarHeight) {}
    explicit TabBarController(unsigned tabBarHeight);
    static std::shared_ptr<TabBarController> initWithTabBarHeight(unsigned tabBarHeight);
    ~TabBarController() override;

    unsigned tabBarHeight() const { return tabBarHeight_; }
    const Controllers& viewControllers() const { return viewControllers_; }
    // Selects the first child. Give at least one, before the view loads: the tabs are built then.
    void setViewControllers(const Controllers& controllers);

    // These reach the tabs when they are built, so set them before the view loads.
    float minimumHeightToDisplayTitle() const { return minimumHeightToDisplayTitle_; }
    void setMinimumHeightToDisplayTitle(float height) { minimumHeightToDisplayTitle_ = height; }
    bool tabTitleIsHidden() const { return tabTitleIsHidden_; }
    void setTabTitleIsHidden(bool hidden) { tabTitleIsHidden_ = hidden; }
    const std::optional<kit::Color>& textColor() const { return textColor_; }
    void setTextColor(const std::optional<kit::Color>& color) { textColor_ = color; }
    const std::optional<kit::Color>& selectedTextColor() const { return selectedTextColor_; }
    void setSelectedTextColor(const std::optional<kit::Color>& color) { selectedTextColor_ = color; }

    // -1 when no tab is selected. setSelectedIndex(-1) clears the selection quietly;
    // an index past the children is ignored.
    int selectedIndex() const;
    void setSelectedIndex(int index);
    const std::shared_ptr<kit::ViewController>& selectedViewController() const { return selectedViewController_; }
    void setSelectedViewController(const std::shared_ptr<kit::ViewController>& controller);

    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TabBarControllerDelegate>& delegate) { delegate_ = delegate; }

    // At once, sliding towards the right to hide and from the left to show.
    void setTabBarHidden(bool hidden);
    bool isTabBarHidden() const { return tabBarView_ && tabBarView_->isTabBarHidding(); }
    // direction 1: forward (a push), 0: back. Slides over slideDuration when animated.
    void hideTabBar(int direction, bool animated);
    void showTabBar(int direction, bool animated);

    // Null before the view loads.
    std::shared_ptr<TabBar> tabBar() const { return tabBar_; }
    std::shared_ptr<TabBarView> tabBarView() const { return tabBarView_; }
    // The navigation stack seen at the last navigation callback, shared by all tabs.
    const std::optional<Controllers>& prevViewControllers() const { return prevViewControllers_; }
    // Between this controller's own did-appear and did-disappear.
    bool visible() const { return visible_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // TabBarDelegate
    void didSelectTabAtIndex(TabBar& tabBar, int index) override;
    // kit::NavigationControllerDelegate
    void willShowViewController(kit::NavigationController& navigationController,
                                const std::shared_ptr<kit::ViewController>& controller, bool animated) override;

private:
    void loadTabs();
    void selectChild(int index);
    void tellDelegate(int index);

    std::optional<Controllers> prevViewControllers_;
    bool visible_ = false;
    bool appearing_ = false;  // between this controller's own will-appear and did-appear
    std::shared_ptr<TabBar> tabBar_;
    std::shared_ptr<TabBarView> tabBarView_;
    unsigned tabBarHeight_;
    Controllers viewControllers_;
    float minimumHeightToDisplayTitle_ = 0;
    bool tabTitleIsHidden_ = false;
    std::optional<kit::Color> textColor_;
    std::optional<kit::Color> selectedTextColor_;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
    std::shared_ptr<kit::ViewController> selectedViewController_;
    // Counts the slides, so the end of an older slide leaves a newer one alone.
    std::shared_ptr<unsigned> slides_ = std::make_shared<unsigned>(0);
};
