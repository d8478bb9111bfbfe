/*
 * Drives tab-level bridge commands and swipes through pages that sit as roots of five navigation
 * stacks under one TabBarController. SetUp gives every page the fixture's host and stores the
 * controller in host->tabs, and one test shows that a page given no host changes no tab. fire
 * loads a tab page's view and feeds a kelvacallback request to its scripted engine. The tests then
 * read the tab controller's selected index, its bar's hidden flag, or the indexes recorded by the
 * Selections delegate.
 */
#include "page_fixture.h"

#include "member/RVQUser.h"
#include "tabs/TabAnswering.h"
#include "tabs/TabBarController.h"

namespace {

// Records every index the tab controller reports through its delegate, in order, so a test can
// tell a repeated selection of the tab already shown from no selection at all.
struct Selections : TabBarControllerDelegate {
    std::vector<int> indexes;
    void didSelectControllerAtIndex(TabBarController&, int index) override { indexes.push_back(index); }
};


// Five tab pages under a tab bar controller at the root of the key window.
class PageTabsTest : public PageTest {
protected:
    // Each page is wrapped in its own NavigationController, so bridge links with
    // setOpenNewViewOnLink on push new pages onto that tab's stack; pages[0]'s view is loaded
    // here, and fire loads any other tab's view on first use.
    void SetUp() override {
        PageTest::SetUp();
        const char* icons[] = {"home.png", "libao.png", "kaifu.png", "game.png", "game.png"};
        const char* titles[] = {"首页", "礼包", "开服", "游戏", "好玩"};
        TabBarController::Controllers navigations;
        for (int i = 0; i < 5; ++i) {
            auto page = std::make_shared<RVQWebViewController>();
            page->setUrl(std::string("http://m.kelva.com/tab") + std::to_string(i));
            page->setPageTabImageName(icons[i]);
            page->setPageTabTitle(titles[i]);
            page->setOpenNewViewOnLink(true);
            page->setPageHost(host);
            pages.push_back(page);
            navigations.push_back(std::make_shared<kit::NavigationController>(page));
        }
        tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers(navigations);
        tabs->setDelegate(selections);
        host->tabs = tabs;
        window = std::make_shared<kit::Window>();
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        pages[0]->view();
    }

    // Returns what the engine's simulateNavigation reports for the request; every test here
    // ignores it.
    bool fire(int tab, const std::string& request) {
        pages[tab]->view();
        return engine(*pages[tab]).simulateNavigation(request, kit::NavigationType::Other);
    }

    std::vector<std::shared_ptr<RVQWebViewController>> pages;
    std::shared_ptr<TabBarController> tabs;
    std::shared_ptr<Selections> selections = std::make_shared<Selections>();
};

// tabImageName and tabTitle read the tab root, a NavigationController, and give back the values
// set on the page inside it; a page never given them answers std::nullopt.
TEST_F(PageTabsTest, TabRootsAnswerTheirIconAndTitle) {
    EXPECT_EQ(tabImageName(*tabs->viewControllers()[0]), "home.png");
    EXPECT_EQ(tabTitle(*tabs->viewControllers()[2]), "开服");
    RVQWebViewController pushed;
    EXPECT_EQ(pushed.tabImageName(), std::nullopt);
    EXPECT_EQ(pushed.tabTitle(), std::nullopt);
}

// A bare in-range index selects that tab, and firing page=2 from tab 2 selects it again, so the
// delegate hears 2 twice; each malformed form below, from an out-of-range index or a leading zero
// to an escape, an empty value or another key, leaves tab 2 selected and reports nothing.
TEST_F(PageTabsTest, GotopageSelectsOnlyExactIndexes) {
    fire(0, "kelvacallback://gotopage?page=2");
    EXPECT_EQ(tabs->selectedIndex(), 2);
    fire(2, "kelvacallback://gotopage?page=2");
    EXPECT_EQ(selections->indexes, (std::vector<int>{2, 2})) << "the tab shown is selected again";

    for (const char* bad : {"page=5", "page=01", "page=%201", "page=-1", "page=", "page=%32", "other=1"}) {
        fire(2, std::string("kelvacallback://gotopage?") + bad);
        EXPECT_EQ(tabs->selectedIndex(), 2) << bad;
    }
    EXPECT_EQ(selections->indexes.size(), 2u);
}

TEST_F(PageTabsTest, HidetabHidesTheStripAndPagesPassHidingOn) {
    ASSERT_TRUE(tabs->tabBar());
    fire(0, "kelvacallback://hidetab");
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    pages[0]->setTabBarHidden(false);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    pages[0]->setTabBarHidden(true);
    EXPECT_TRUE(tabs->tabBar()->isHidden());

    // A page opened by the bridge reaches the same application.
    pages[0]->setTabBarHidden(false);
    // The openurl value is percent-encoded; the page it opens is pushed onto tab 0's stack, and
    // its own setTabBarHidden still reaches the same tab bar.
    fire(0, "kelvacallback://openurl?url=%2Fmember%2F");
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(tabs->viewControllers()[0]);
    auto pushed = std::dynamic_pointer_cast<RVQWebViewController>(nav->topViewController());
    ASSERT_NE(pushed, pages[0]);
    pushed->setTabBarHidden(true);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
}

// Built without setPageHost and outside the tab stacks, this page's gotopage, hidetab and left
// swipe leave tab 0 selected and the bar shown.
TEST_F(PageTabsTest, PageWithoutHostChangesNoTab) {
    auto orphan = std::make_shared<RVQWebViewController>();
    orphan->setUrl("http://m.kelva.com/tab9");
    orphan->view();
    engine(*orphan).simulateNavigation("kelvacallback://gotopage?page=3", kit::NavigationType::Other);
    engine(*orphan).simulateNavigation("kelvacallback://hidetab", kit::NavigationType::Other);
    orphan->respondsToSwipeGesture(SwipeDirection::Left);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
}

// The move is taken from the tab controller's selected index, not from the page that got the
// swipe, since pages[0] swipes every time; right steps to the lower index and left to the higher,
// clamped to 0 and 4, so right from 1 gives 0 and left from 4 stays 4.
TEST_F(PageTabsTest, SwipesMoveBetweenNeighbouringTabs) {
    struct Case {
        int from;
        SwipeDirection direction;
        int to;
    };
    for (const Case& c : {Case{0, SwipeDirection::Right, 0}, Case{1, SwipeDirection::Right, 0},
                          Case{3, SwipeDirection::Left, 4}, Case{4, SwipeDirection::Left, 4}}) {
        tabs->setSelectedIndex(c.from);
        pages[0]->respondsToSwipeGesture(c.direction);
        EXPECT_EQ(tabs->selectedIndex(), c.to) << c.from;
    }
}

TEST_F(PageTabsTest, QQLoginEndingAfterThePageIsGoneReachesNothing) {
    fire(0, "kelvacallback://openurl?url=%2Fmember%2F");
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(tabs->viewControllers()[0]);
    auto pushed = std::dynamic_pointer_cast<RVQWebViewController>(nav->topViewController());
    ASSERT_NE(pushed, pages[0]);
    engine(*pushed).simulateNavigation("kelvacallback://qqlogin", kit::NavigationType::Other);
    std::weak_ptr<RVQWebViewController> weak = pushed;
    // Walks a separate vector built from the presented list, since dismissing changes that list;
    // whatever qqlogin presented must go before the page can be released.
    for (auto& presented : std::vector(window->presentedControllers())) presented->dismissViewController(false);
    nav->popViewController(false);
    pushed.reset();
    // Spins the run loop until the last reference to the page is gone or the limit of 30 passes.
    kit::RunLoop::runUntil([&] { return weak.expired(); }, 30);
    ASSERT_TRUE(weak.expired()) << "a pending login does not keep the page";
    // Ends the pending login only after the page has been released, so this call must find no page
    // left to report to.
    RVQUser::sharedUser()->qqDidNotLogin(true);
}

}  // namespace
