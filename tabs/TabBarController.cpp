/*
 * Runs a set of child controllers behind a strip of tabs. A tap comes back through
 * didSelectTabAtIndex and goes through selectChild and setSelectedViewController, which swaps the
 * content view, passes appearance calls to the children and marks the matching tab; then the index
 * reaches the delegate. The view and the strip are built in loadView, and loadTabs then makes one
 * TabButton per child in the same order, so a tab's index is its child's index. Every navigation
 * child reports to this controller, and willShowViewController compares each new stack with
 * prevViewControllers_ to slide the strip out or in; slides_ lets only the newest slide finish.
 */
#include "tabs/TabBarController.h"

#include <algorithm>
#include "kit/ui/navigation_controller.h"
#include "kit/ui/screen.h"
#include "tabs/TabAnswering.h"

// Only stores the height; the view, the strip and the tabs wait for loadView.
TabBarController::TabBarController(unsigned tabBarHeight) : tabBarHeight_(tabBarHeight) {}

std::shared_ptr<TabBarController> TabBarController::initWithTabBarHeight(unsigned tabBarHeight) {
    return std::make_shared<TabBarController>(tabBarHeight);
}

TabBarController::~TabBarController() = default;

// With an empty list the previous selection is kept. Before the view loads,
// setSelectedViewController only records the first child and loads its view.
void TabBarController::setViewControllers(const Controllers& controllers) {
    viewControllers_ = controllers;
    if (!viewControllers_.empty()) setSelectedViewController(viewControllers_.front());
}

// Read from the strip, so it is -1 before the view loads even when a child is already selected.
int TabBarController::selectedIndex() const { return tabBar_ ? tabBar_->selectedIndex() : -1; }

// Clearing drops the selected child and the tab mark but sends no appearance calls, so the old
// content view stays on screen; the delegate is not told.
void TabBarController::setSelectedIndex(int index) {
    if (index < 0) {
        if (tabBar_) tabBar_->setSelectedTab(nullptr);
        selectedViewController_ = nullptr;
        return;
    }
    if (index >= int(viewControllers_.size())) return;
    // selectChild does nothing when the child is already selected, yet the delegate still hears
    // the index on the next line.
    selectChild(index);
    tellDelegate(index);
}

void TabBarController::didSelectTabAtIndex(TabBar&, int index) {
    // Unlike setSelectedIndex, a negative index from the strip is ignored rather than clearing the
    // selection.
    if (index < 0 || index >= int(viewControllers_.size())) return;
    selectChild(index);
    tellDelegate(index);
}

void TabBarController::selectChild(int index) {
    auto& child = viewControllers_[index];
    // The early return keeps a re-selection from resetting the title or sending appearance calls.
    if (child == selectedViewController_) return;
    navigationItem()->setTitle(child->title());
    setSelectedViewController(child);
}

void TabBarController::tellDelegate(int index) {
    if (auto d = delegate()) d->didSelectControllerAtIndex(*this, index);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<kit::ViewController>& controller) {
    if (controller == selectedViewController_) return;
    auto outgoing = selectedViewController_;
    selectedViewController_ = controller;
    // Before loadView there is nowhere to show the child, so only its view is loaded; loadView
    // puts it in place later.
    if (!tabBarView_) {
        if (controller) controller->view();
        return;
    }
    auto incomingView = controller ? controller->view() : nullptr;  // loaded before it hears it appears
    // Children are not registered with the window, so they hear their appearance
    // from here. Chosen while this controller is coming on screen, the new child
    // comes with it: its did-appear follows with ours.
    bool passAppearance = visible_;
    // The join case happens while a presented screen is being dismissed. This controller has had
    // viewWillAppear but not viewDidAppear, so the new child gets its will-appear here and its
    // did-appear from viewDidAppear, which reaches whatever is selected by then. The outgoing
    // child already had its will-appear, and it is closed here with a will-disappear and
    // did-disappear pair.
    bool joinAppearance = appearing_ && !visible_;
    if ((passAppearance || joinAppearance) && outgoing) outgoing->beginAppearance(false, false);
    if ((passAppearance || joinAppearance) && controller) controller->beginAppearance(true, false);
    // The swap sits between the will and did calls, so each child sees its view attached or
    // removed within its own pair.
    tabBarView_->setContentView(incomingView);
    if ((passAppearance || joinAppearance) && outgoing) outgoing->endAppearance(false, false);
    if (passAppearance && controller) controller->endAppearance(true, false);

    // A controller that is not among the children, or a null one, leaves no tab marked.
    auto it = std::find(viewControllers_.begin(), viewControllers_.end(), controller);
    int index = it == viewControllers_.end() ? -1 : int(it - viewControllers_.begin());
    auto& tabs = tabBar_->tabs();
    tabBar_->setSelectedTab(index >= 0 && index < int(tabs.size()) ? tabs[index] : nullptr);
}

void TabBarController::loadView() {
    kit::ViewController::loadView();
    // The base loadView runs first; setView then replaces its view with this container, sized to
    // the screen's application frame.
    tabBarView_ = std::make_shared<TabBarView>(kit::Screen::mainScreen().applicationFrame());
    setView(tabBarView_);
    kit::Rect b = tabBarView_->bounds();
    float height = float(tabBarHeight_);
    // The strip is pinned to the bottom at full width: for a view 460 points tall and a height of
    // 50 it starts at y 410.
    tabBar_ = std::make_shared<TabBar>(kit::Rect{0, b.height() - height, tabBarView_->frame().width(), height});
    // The strip holds its delegate weakly, and shared_from_this needs this controller to be owned
    // by a shared_ptr already.
    tabBar_->setDelegate(std::static_pointer_cast<TabBarController>(shared_from_this()));
    tabBarView_->setTabBar(tabBar_);
    // A child chosen before loading is shown directly; its appearance calls come later from
    // viewWillAppear and viewDidAppear.
    if (selectedViewController_) {
        tabBarView_->setContentView(selectedViewController_->view());
        navigationItem()->setTitle(selectedViewController_->title());
    }
    loadTabs();
}

void TabBarController::loadTabs() {
    auto self = std::static_pointer_cast<TabBarController>(shared_from_this());
    TabBar::Tabs tabs;
    for (auto& child : viewControllers_) {
        auto tab = std::make_shared<TabButton>();
        tab->setTabImageWithName(tabImageName(*child));
        tab->setTextColor(textColor_);
        tab->setSelectedTextColor(selectedTextColor_);
        tab->setTabTitle(tabTitle(*child));
        tab->setTabBarHeight(float(tabBarHeight_));
        // 0 means not set, which leaves each tab to derive its own minimum from the bar height at
        // its first drawing.
        if (minimumHeightToDisplayTitle_ != 0) tab->setMinimumHeightToDisplayTitle(minimumHeightToDisplayTitle_);
        if (tabTitleIsHidden_) tab->setTitleIsHidden(true);
        // Every navigation child reports to this same controller, so all tabs share
        // prevViewControllers_.
        if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(child)) nav->setDelegate(self);
        tabs.push_back(tab);
    }
    tabBar_->setTabs(tabs);
    // The first tab is marked whichever child is selected.
    tabBar_->setSelectedTab(tabs.empty() ? nullptr : tabs.front());
}

// Appearance --------------------------------------------------------------------

void TabBarController::viewWillAppear(bool animated) {
    // appearing_ lets a setSelectedViewController call made before viewDidAppear make the new
    // child appear together with this controller.
    appearing_ = true;
    if (selectedViewController_) selectedViewController_->beginAppearance(true, animated);
}

void TabBarController::viewDidAppear(bool animated) {
    appearing_ = false;
    if (selectedViewController_) selectedViewController_->endAppearance(true, animated);
    // visible_ is set only after the child's did-appear, so a selection made in between still
    // takes the join path.
    visible_ = true;
}

void TabBarController::viewWillDisappear(bool animated) {
    appearing_ = false;
    if (selectedViewController_) selectedViewController_->beginAppearance(false, animated);
}

void TabBarController::viewDidDisappear(bool animated) {
    // Passed on too, so the child's appearance stays paired.
    if (selectedViewController_) selectedViewController_->endAppearance(false, animated);
    visible_ = false;
}

// The strip ---------------------------------------------------------------------

void TabBarController::setTabBarHidden(bool hidden) {
    if (hidden) hideTabBar(0, false);
    else showTabBar(0, false);
}

void TabBarController::hideTabBar(int direction, bool animated) {
    if (!tabBar_) return;
    // direction 1 (a push) moves the strip left by the view's width, and any other value moves it
    // right: with a width of 320 the translation is -320 or 320.
    float factor = direction == 1 ? -1 : 1;
    // The content gets the full height before the slide starts, keeping its x, y and width, so it
    // lies under the leaving strip.
    tabBarView_->setIsTabBarHidding(true);
    if (auto content = tabBarView_->contentView()) {
        kit::Rect f = content->frame();
        content->setFrame({f.x(), f.y(), f.width(), tabBarView_->bounds().height()});
    }
    float distance = factor * tabBarView_->bounds().width();
    std::weak_ptr<TabBar> weakBar = tabBar_;
    // Each slide takes a new number from the shared counter. The completion captures the counter
    // itself rather than this controller, and holds the strip weakly, so a late completion keeps
    // neither alive.
    auto slide = ++*slides_;
    kit::View::animate(
        animated ? slideDuration : 0, [&] { tabBar_->setTransform(kit::Transform::translation(distance, 0)); },
        [weakBar, slide, counter = slides_](bool) {
            auto bar = weakBar.lock();
            if (!bar || *counter != slide) return;  // a later slide has taken over
            // Hidden first and then the transform reset, so the next show starts from a known
            // position.
            bar->setHidden(true);
            bar->setTransform(kit::Transform::identity());
        });
}

void TabBarController::showTabBar(int direction, bool animated) {
    if (!tabBar_) return;
    // The reverse of hideTabBar: direction 1 brings the strip in from the right and other values
    // from the left, and the strip is moved off screen before the slide starts.
    float factor = direction == 1 ? 1 : -1;
    tabBar_->setHidden(false);
    tabBar_->setTransform(kit::Transform::translation(factor * tabBarView_->bounds().width(), 0));
    std::weak_ptr<TabBarView> weakView = tabBarView_;
    auto slide = ++*slides_;
    kit::View::animate(
        animated ? slideDuration : 0, [&] { tabBar_->setTransform(kit::Transform::identity()); },
        [weakView, slide, counter = slides_](bool) {
            auto view = weakView.lock();
            if (!view || *counter != slide) return;  // a later slide has taken over
            // The content keeps its full height until the strip has arrived; only then is it laid
            // out shorter.
            view->setIsTabBarHidding(false);
            view->setNeedsLayout();
        });
}

void TabBarController::willShowViewController(kit::NavigationController& navigationController,
                                              const std::shared_ptr<kit::ViewController>& controller, bool animated) {
    const Controllers& stack = navigationController.viewControllers();
    // On the first call the previous stack is taken to be the current one, so p equals n.
    if (!prevViewControllers_) prevViewControllers_ = stack;
    std::size_t p = prevViewControllers_->size(), n = stack.size();
    bool ph = !prevViewControllers_->empty() && prevViewControllers_->back()->hidesBottomBarWhenPushed();
    bool nh = controller && controller->hidesBottomBarWhenPushed();
    prevViewControllers_ = stack;
    // A stack of the same length or longer counts as forward: going from a stack of 1 to 2 gives
    // direction 1, and from 3 to 1 gives 0.
    int direction = p <= n ? 1 : 0;
    // The strip changes only when the top page's flag changes. Pushing a page that hides the
    // bottom bar over one that does not hides it, the reverse shows it, and between two pages with
    // the same flag nothing moves.
    if (nh && !ph) hideTabBar(direction, animated);
    else if (ph && !nh) showTabBar(direction, animated);
}
