/*
 * Drives a TabBarController through a real window with five navigation tabs. The tests check
 * selection, delegate reports, the order of the children's appearance calls, the strip's frames
 * and slides, and the stack the tabs share. Pages write their lifecycle events to the fixture's
 * log, and take() returns what has been written since the last take.
 */
#include "tabs/tests/tabs_fixture.h"

namespace {

const char* const kIcons[] = {"home.png", "libao.png", "kaifu.png", "game.png", "game.png"};
const char* const kTitles[] = {"首页", "礼包", "开服", "游戏", "好玩"};

// Five tabs, each a navigation controller rooted in a page, shown in a window the
// way start-up does it.
class TabBarControllerTest : public TabsTest {
protected:
    // The minimum of 40 is passed on to each tab, so no tab derives its own; the closing take()
    // drops the start-up events.
    void build(unsigned height = 50) {
        controller = TabBarController::initWithTabBarHeight(height);
        controller->setMinimumHeightToDisplayTitle(40);
        TabBarController::Controllers children;
        for (int i = 0; i < 5; ++i) {
            roots.push_back(std::make_shared<Page>("root" + std::to_string(i), log, kIcons[i], kTitles[i]));
            navs.push_back(std::make_shared<kit::NavigationController>(roots.back()));
            children.push_back(navs.back());
        }
        controller->setViewControllers(children);
        controller->setDelegate(recorder);
        // A 320 x 480 window; the controller's view gets the application frame, which the tests
        // check as 0, 20, 320, 460.
        window = std::make_shared<kit::Window>(kit::Rect(0, 0, 320, 480));
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        take();
    }
    std::shared_ptr<kit::View> content() { return controller->tabBarView()->contentView(); }
    kit::Rect contentFrame() { return content()->frame(); }
    float viewHeight() { return controller->view()->bounds().height(); }
    // A page that asks for the strip to go when it is pushed.
    std::shared_ptr<Page> fullScreenPage(const std::string& name) {
        auto page = std::make_shared<Page>(name, log);
        page->setHidesBottomBarWhenPushed(true);
        return page;
    }
    void tapTab(int index) {
        auto tab = controller->tabBar()->tabs()[index];
        kit::Rect f = tab->frame();
        // The tab's centre is converted from the strip's coordinates into the window's before the
        // touch is sent.
        window->sendTouch(tab->superview()->convertPointTo({f.midX(), f.midY()}, nullptr));
    }

    std::shared_ptr<TabBarController> controller;
    std::vector<std::shared_ptr<Page>> roots;
    std::vector<std::shared_ptr<kit::NavigationController>> navs;
    std::shared_ptr<SelectionRecorder> recorder = std::make_shared<SelectionRecorder>();
    std::shared_ptr<kit::Window> window;
};

TEST_F(TabBarControllerTest, StartUpBuildsTheTabsFromTheRootsAndSelectsTheFirstQuietly) {
    build();
    auto& tabs = controller->tabBar()->tabs();
    ASSERT_EQ(tabs.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tabs[i]->tabImageWithName(), kIcons[i]);
        EXPECT_EQ(tabs[i]->tabTitle(), kTitles[i]);
        EXPECT_EQ(tabs[i]->tabBarHeight(), 50);
        EXPECT_EQ(tabs[i]->minimumHeightToDisplayTitle(), 40);
        EXPECT_EQ(tabs[i]->isSelected(), i == 0);
    }
    EXPECT_EQ(controller->selectedIndex(), 0);
    EXPECT_EQ(controller->selectedViewController(), navs[0]);
    EXPECT_EQ(content(), navs[0]->view());
    EXPECT_TRUE(recorder->indices.empty()) << "building the tabs tells nobody";
    // Start-up selects through setViewControllers and loadTabs, which tell no delegate. This call
    // reports even though tab 0 is already selected.
    controller->setSelectedIndex(0);
    EXPECT_EQ(recorder->indices, (std::vector<int>{0}));
}

TEST_F(TabBarControllerTest, StripAndContentFramesForEachHeight) {
    for (unsigned height : {50u, 70u}) {
        SCOPED_TRACE(height);
        build(height);
        float H = viewHeight();
        EXPECT_EQ(controller->view()->frame(), kit::Rect(0, 20, 320, 460));
        // For a height of 50 and a 460-point view, the strip sits at y 410 and the content is 410
        // tall.
        EXPECT_EQ(controller->tabBar()->frame(), kit::Rect(0, H - height, 320, float(height)));
        EXPECT_EQ(contentFrame(), kit::Rect(0, 0, 320, H - height));
    }
    // The default constructor uses defaultTabBarHeight.
    EXPECT_EQ(TabBarController().tabBarHeight(), 50u);
}

TEST_F(TabBarControllerTest, EverySelectionTellsTheDelegateAlsoOfTheTabShown) {
    build();
    controller->setSelectedIndex(2);
    EXPECT_EQ(controller->selectedIndex(), 2);
    EXPECT_EQ(controller->selectedViewController(), navs[2]);
    EXPECT_EQ(content(), navs[2]->view());
    EXPECT_TRUE(controller->tabBar()->tabs()[2]->isSelected());
    EXPECT_FALSE(controller->tabBar()->tabs()[0]->isSelected());

    // Re-selecting through setSelectedIndex and tapping the shown tab both report, which gives the
    // two extra 2s in the recorded list.
    controller->setSelectedIndex(2);
    EXPECT_EQ(content(), navs[2]->view()) << "re-selection leaves the content";
    tapTab(2);
    EXPECT_EQ(controller->selectedIndex(), 2);
    tapTab(4);
    EXPECT_EQ(controller->selectedIndex(), 4);
    EXPECT_EQ(content(), navs[4]->view());
    EXPECT_EQ(recorder->indices, (std::vector<int>{2, 2, 2, 4}));
}

TEST_F(TabBarControllerTest, IndexMinusOneClearsQuietlyAndAnIndexPastTheTabsIsIgnored) {
    build();
    controller->setSelectedIndex(1);
    recorder->indices.clear();

    // 7 is past the five children, so nothing changes and nothing is reported.
    controller->setSelectedIndex(7);
    EXPECT_EQ(controller->selectedIndex(), 1);
    EXPECT_EQ(controller->selectedViewController(), navs[1]);

    controller->setSelectedIndex(-1);
    EXPECT_EQ(controller->selectedIndex(), -1);
    EXPECT_EQ(controller->selectedViewController(), nullptr);
    EXPECT_EQ(content(), navs[1]->view()) << "the content stays";
    for (auto& tab : controller->tabBar()->tabs()) EXPECT_FALSE(tab->isSelected());
    EXPECT_TRUE(recorder->indices.empty());
}

TEST_F(TabBarControllerTest, NoDelegateOrAGoneOneStillSelects) {
    build();
    // Dropping the test's only strong reference leaves the controller's weak pointer empty.
    recorder.reset();  // the controller held it weakly
    controller->setSelectedIndex(3);
    EXPECT_EQ(controller->selectedIndex(), 3);
}

TEST_F(TabBarControllerTest, SwitchingTabsPassesTheAppearanceToBothChildren) {
    build();
    controller->setSelectedIndex(1);
    // root1 loads first because its view is fetched before any appearance call; the swap then runs
    // will-disappear, will-appear, did-disappear and did-appear.
    EXPECT_EQ(take(), (Log{"root1.didLoad", "root0.willDisappear", "root1.willAppear", "root0.didDisappear",
                           "root1.didAppear"}));
    // Removing the root passes the disappearance only to the selected child.
    window->setRootViewController(nullptr);
    EXPECT_EQ(take(), (Log{"root1.willDisappear", "root1.didDisappear"}));
}

// A tab chosen while a presented screen goes (the tabs are appearing again)
// appears with them: a page pushed on it later hears that it appears.
TEST_F(TabBarControllerTest, ATabChosenWhileAPresentedScreenGoesAppearsWithTheTabs) {
    build();
    auto cover = std::make_shared<Page>("cover", log);
    controller->presentViewController(cover, false);
    take();
    // From here on changes are animated, so the dismissal is still running when the tab is chosen:
    // the controller has had will-appear but not did-appear.
    kit::View::setAnimationsImmediate(false);
    bool gone = false;
    cover->dismissViewController(true, [&] { gone = true; });
    controller->setSelectedIndex(1);
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return gone; }, 5));
    // root0 is opened by viewWillAppear and closed by the switch, while root1's did-appear waits
    // for the controller's own did-appear after the cover is gone.
    EXPECT_EQ(take(), (Log{"cover.willDisappear", "root0.willAppear", "root1.didLoad", "root0.willDisappear",
                           "root1.willAppear", "root0.didDisappear", "cover.didDisappear", "root1.didAppear"}));
    // The pushed page's full appearance sequence shows that root1 had fully appeared.
    navs[1]->pushViewController(std::make_shared<Page>("pushed", log), false);
    EXPECT_EQ(take(),
              (Log{"pushed.didLoad", "root1.willDisappear", "pushed.willAppear", "root1.didDisappear", "pushed.didAppear"}));
}

TEST_F(TabBarControllerTest, HidingAtOnceGivesTheContentTheFullHeightUntilShownAgain) {
    build();
    float H = viewHeight();
    controller->setTabBarHidden(true);
    EXPECT_TRUE(controller->tabBar()->isHidden());
    EXPECT_TRUE(controller->tabBar()->transform().isIdentity());
    window->layoutIfNeeded();
    EXPECT_EQ(contentFrame(), kit::Rect(0, 0, 320, H));

    controller->setTabBarHidden(false);
    window->layoutIfNeeded();
    EXPECT_FALSE(controller->tabBar()->isHidden());
    EXPECT_FALSE(controller->tabBarView()->isTabBarHidding());
    EXPECT_EQ(contentFrame(), kit::Rect(0, 0, 320, H - 50));
}

TEST_F(TabBarControllerTest, AnAnimatedPushSlidesTheStripOutLeftAndTheReturnSlidesItInFromTheLeft) {
    build();
    float H = viewHeight();
    kit::View::setAnimationsImmediate(false);
    auto bar = controller->tabBar();

    navs[0]->pushViewController(fullScreenPage("page"), true);
    EXPECT_EQ(contentFrame().height(), H) << "full height at once";
    EXPECT_FALSE(bar->isHidden()) << "still sliding";
    // A push is direction 1, so the strip slides left by the full width of 320.
    EXPECT_EQ(bar->transform(), kit::Transform::translation(-320, 0));
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return bar->isHidden(); }, 30));
    // The completion resets the transform after hiding the strip.
    EXPECT_TRUE(bar->transform().isIdentity());

    // A pop is direction 0: the strip is moved off screen to the left and slides back, while
    // isTabBarHidding stays set.
    navs[0]->popViewController(true);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(controller->tabBarView()->isTabBarHidding());
    window->layoutIfNeeded();
    EXPECT_EQ(contentFrame().height(), H) << "the content shrinks only when the slide ends";
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return !controller->tabBarView()->isTabBarHidding(); }, 30));
    window->layoutIfNeeded();
    EXPECT_EQ(contentFrame().height(), H - 50);
}

TEST_F(TabBarControllerTest, TheStripSlidesOutTowardsTheDirectionsSide) {
    struct Case {
        int direction;
        float translation;
    };
    for (Case c : {Case{1, -320}, Case{0, 320}}) {
        SCOPED_TRACE(c.direction);
        build();
        kit::View::setAnimationsImmediate(false);
        controller->hideTabBar(c.direction, true);
        EXPECT_EQ(controller->tabBar()->transform(), kit::Transform::translation(c.translation, 0));
        // The show is a newer slide, so the pending hide's completion finds the counter changed
        // and leaves the strip alone.
        controller->showTabBar(c.direction, false);
        EXPECT_TRUE(controller->tabBar()->transform().isIdentity());
        EXPECT_FALSE(controller->tabBarView()->isTabBarHidding());
    }
}

TEST_F(TabBarControllerTest, WithoutAnimationThePushAndPopHideAndShowAtOnce) {
    build();
    navs[0]->pushViewController(fullScreenPage("page"), false);
    EXPECT_TRUE(controller->tabBar()->isHidden());
    navs[0]->pushViewController(fullScreenPage("deeper"), false);
    EXPECT_TRUE(controller->tabBar()->isHidden()) << "between two full-screen pages nothing changes";
    // Going from three pages back to one is direction 0, and the top flag changes from set to
    // unset, so the strip comes back.
    navs[0]->popToRootViewController(false);
    window->layoutIfNeeded();
    EXPECT_FALSE(controller->tabBar()->isHidden());
    EXPECT_EQ(contentFrame().height(), viewHeight() - 50);

    navs[0]->pushViewController(std::make_shared<Page>("plain", log), false);
    EXPECT_FALSE(controller->tabBar()->isHidden()) << "a page without the flag keeps the strip";
}

TEST_F(TabBarControllerTest, TheEndOfAnOlderSlideLeavesANewerOneAlone) {
    build();
    kit::View::setAnimationsImmediate(false);
    navs[0]->pushViewController(fullScreenPage("page"), true);
    // This bumps the slide counter, so the push's hide completion, due later, must not hide the
    // strip.
    controller->setTabBarHidden(false);  // shown again before the slide out ends
    // Made later and due later: once this timer has fired, so has the older slide's end.
    bool settled = false;
    kit::after(TabBarController::slideDuration + 0.1, [&] { settled = true; });
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return settled; }, 30));
    EXPECT_FALSE(controller->tabBar()->isHidden());
    EXPECT_FALSE(controller->tabBarView()->isTabBarHidding());
}

TEST_F(TabBarControllerTest, AllTabsShareTheLastStackSeen) {
    build();
    // The first appearance of tab 0's navigation controller calls willShowViewController, which
    // records the stack.
    ASSERT_TRUE(controller->prevViewControllers());
    EXPECT_EQ(*controller->prevViewControllers(), navs[0]->viewControllers()) << "set by the first appearance";

    navs[0]->pushViewController(fullScreenPage("page"), false);
    ASSERT_TRUE(controller->tabBar()->isHidden());
    // Tab 1 appears for the first time and compares with tab 0's stack: a way back
    // from a full-screen page, so the strip comes back.
    controller->setSelectedIndex(1);
    // The previous stack was tab 0's two pages and tab 1's stack has one page. That gives
    // direction 0 with the previous top flag set and the new one unset, so showTabBar runs.
    EXPECT_EQ(*controller->prevViewControllers(), navs[1]->viewControllers());
    EXPECT_FALSE(controller->tabBar()->isHidden());
}

// The answers come from the root page, past a pushed page and through a navigation controller
// nested in another; a plain controller has none.
TEST_F(TabBarControllerTest, TabAnswersComeFromTheNavigationRoot) {
    auto page = std::make_shared<Page>("p", log, "kaifu.png", "开服");
    kit::ViewController plain;
    auto nav = std::make_shared<kit::NavigationController>(page);
    auto nested = std::make_shared<kit::NavigationController>(nav);
    nav->pushViewController(std::make_shared<Page>("top", log, "other.png", "other"), false);

    EXPECT_EQ(tabImageName(*nav), "kaifu.png");
    EXPECT_EQ(tabTitle(*nav), "开服");
    EXPECT_EQ(tabTitle(*nested), "开服");
    EXPECT_EQ(tabImageName(plain), std::nullopt);
    EXPECT_EQ(tabTitle(plain), std::nullopt);
}

}  // namespace
