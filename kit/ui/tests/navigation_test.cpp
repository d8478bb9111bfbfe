/*
 * Tests a navigation controller's stack, the order of the appearance callbacks it sends to its
 * pages, its bar layout and its modal presentation. Each page is a logging page that appends
 * events such as "a.didLoad" to a shared log. The Watcher delegate adds a willShow entry with the
 * stack size and whether the shown controller is already on top. take() returns the log and
 * empties it, so each step is checked on its own. SetUp makes animations immediate so most
 * transitions finish inside the call; tests that need real animation turn this off and wait on the
 * run loop.
 */
#include <gtest/gtest.h>
#include "kit/foundation/run_loop.h"
#include "kit/ui/application.h"
#include "kit/ui/bar_button_item.h"
#include "kit/ui/navigation_controller.h"
#include "kit/ui/window.h"
#include "tests/support/logging_page.h"

namespace kit {
namespace {

using kit::testing::Log;
using Page = kit::testing::LoggingPage;

class Watcher : public NavigationControllerDelegate {
public:
    explicit Watcher(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    // Records the stack size and whether vc is already on top at the moment of the call; the tests
    // expect "willShow(2, top)" on a push, so the stack has changed before the delegate hears of
    // it.
    void willShowViewController(NavigationController& nav, const std::shared_ptr<ViewController>& vc, bool) override {
        log_->push_back("willShow(" + std::to_string(nav.viewControllers().size()) + ", " +
                        std::string(vc == nav.topViewController() ? "top" : "not top") + ")");
    }

private:
    std::shared_ptr<Log> log_;
};

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes animated transitions complete at once, so appearance callbacks arrive
        // synchronously; TearDown restores the default.
        View::setAnimationsImmediate(true);
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        root = page("root");
        nav = std::make_shared<NavigationController>(root);
        watcher = std::make_shared<Watcher>(log);
        nav->setDelegate(watcher);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Drops the root's load and appearance events so each test starts from an empty log.
        log->clear();
    }
    void TearDown() override {
        // The application object is shared across tests, so its state is reset here.
        Application::shared().resetForTesting();
        View::setAnimationsImmediate(false);
    }
    std::shared_ptr<Page> page(const std::string& name) { return std::make_shared<Page>(name, log); }
    // Returns the log collected so far and leaves it empty, so each expectation sees only the
    // events since the last take.
    Log take() { return std::exchange(*log, {}); }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<Window> window;
    std::shared_ptr<Page> root;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<Watcher> watcher;
};

TEST_F(NavigationTest, FirstAppearanceLoadsTheRootLazily) {
    auto fresh = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto first = page("first");
    auto other = std::make_shared<NavigationController>(first);
    EXPECT_FALSE(first->isViewLoaded());
    fresh->setRootViewController(other);
    // Setting the root controller already loads the first page's view.
    EXPECT_EQ(take(), (Log{"first.didLoad"})) << "no appearance before the window shows";
    fresh->makeKeyAndVisible();
    EXPECT_EQ(take(), (Log{"first.willAppear", "first.didAppear"}));
    EXPECT_EQ(Application::shared().keyWindow(), fresh);
    EXPECT_EQ(first->navigationController(), other);
}

TEST_F(NavigationTest, StackAndAppearanceOrderThroughPushPopAndPopToRoot) {
    auto a = page("a"), b = page("b");
    nav->pushViewController(a, false);
    // On a push the delegate hears first and the new page loads next. Both pages' will-callbacks
    // then come before both did-callbacks, with the old page first in each pair.
    EXPECT_EQ(take(), (Log{"willShow(2, top)", "a.didLoad", "root.willDisappear", "a.willAppear", "root.didDisappear",
                           "a.didAppear"}));
    nav->pushViewController(b, false);
    take();
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{root, a, b}));
    EXPECT_EQ(b->navigationController(), nav);

    EXPECT_EQ(nav->popViewController(false), b);
    EXPECT_EQ(take(), (Log{"willShow(2, top)", "b.willDisappear", "a.willAppear", "b.didDisappear", "a.didAppear"}));
    EXPECT_EQ(b->navigationController(), nullptr) << "a popped page leaves its navigation controller";

    nav->pushViewController(b, false);
    take();
    // Pops every page above root and returns the popped pages from bottom to top, here a then b.
    auto popped = nav->popToRootViewController(false);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{a, b}));
    EXPECT_EQ(take(),
              (Log{"willShow(1, top)", "b.willDisappear", "root.willAppear", "b.didDisappear", "root.didAppear"}))
        << "the middle page hears nothing";

    // On a stack of one, both pops are no-ops: no page is returned, and there is no delegate call
    // and no callback.
    EXPECT_EQ(nav->popViewController(false), nullptr) << "the root stays";
    EXPECT_TRUE(nav->popToRootViewController(false).empty());
    EXPECT_TRUE(take().empty());
}

TEST_F(NavigationTest, AnimatedPushFinishesAfterTheTransition) {
    View::setAnimationsImmediate(false);
    auto a = page("a");
    nav->pushViewController(a, true);
    // With real animation the will-callbacks come at once, and the did-callbacks come only after
    // the transition ends.
    EXPECT_EQ(take(), (Log{"willShow(2, top)", "a.didLoad", "root.willDisappear", "a.willAppear"}));
    // Waits until the two did-callbacks arrive, with a limit of 30.
    EXPECT_TRUE(RunLoop::runUntil([&] { return log->size() == 2; }, 30));
    EXPECT_EQ(take(), (Log{"root.didDisappear", "a.didAppear"}));
}

// A second tap during a push or pop must not act on the half-shown screen:
// touches are not taken until the transition has ended.
TEST_F(NavigationTest, TapsDuringATransitionDoNothing) {
    View::setAnimationsImmediate(false);
    int taps = 0;
    auto item = BarButtonItem::withTitle("Go", [&] { ++taps; });
    auto a = page("a");
    a->navigationItem()->setRightBarButtonItem(item);
    // The same item is tried first during the push of a and then during the pop back to root.
    for (bool push : {true, false}) {
        SCOPED_TRACE(push ? "push" : "pop");
        if (push) nav->pushViewController(a, true);
        else nav->popViewController(true);
        // The application ignores interaction events for the length of the transition, which is
        // why the tap below is dropped.
        EXPECT_TRUE(Application::shared().isIgnoringInteractionEvents());
        // Lays out the bar so the item's view has a frame; the centre of that frame, converted to
        // window coordinates, is where the touch goes.
        nav->navigationBar()->layoutIfNeeded();
        Rect r = item->view()->convertRectTo(item->view()->bounds(), nullptr);
        int before = taps;
        window->sendTouch({r.midX(), r.midY()});
        EXPECT_EQ(taps, before);
        ASSERT_TRUE(RunLoop::runUntil([&] { return !Application::shared().isIgnoringInteractionEvents(); }, 30));
        // The follow-up tap that checks touches resume is sent only in the push round.
        if (!push) continue;
        window->sendTouch({r.midX(), r.midY()});
        EXPECT_EQ(taps, 1) << "taken once the transition has ended";
    }
}

TEST_F(NavigationTest, ShownPageSitsUnderTheBarAndFollowsItsHiding) {
    auto a = page("a");
    nav->pushViewController(a, false);
    Rect app = nav->view()->frame();
    EXPECT_EQ(app, Rect(0, 20, 320, 460)) << "the root view fills the application frame";
    // The bar is 44 high in the navigation view's coordinates, so the pushed page starts at y 44
    // and gets 460 − 44 = 416. Once the bar is hidden, the page takes the full 460.
    EXPECT_EQ(a->view()->frame(), Rect(0, 44, 320, 416));
    EXPECT_EQ(root->view()->superview(), nullptr) << "only the top page is on screen";
    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_EQ(a->view()->frame(), Rect(0, 0, 320, 460));
}

TEST_F(NavigationTest, BackButtonPopsUnlessTheItemHidesIt) {
    root->setTitle("Home");
    auto a = page("a");
    nav->pushViewController(a, false);
    auto back = nav->navigationBar()->backButton();
    ASSERT_EQ(back->superview(), nav->navigationBar());
    // The back button is titled with the previous page's title.
    EXPECT_EQ(back->currentTitle(), "Home");
    Rect r = back->convertRectTo(back->bounds(), nullptr);
    window->sendTouch({r.midX(), r.midY()});
    EXPECT_EQ(nav->topViewController(), root);

    nav->pushViewController(a, false);
    a->navigationItem()->setHidesBackButton(true);
    // Hiding the back button on the top item takes the button off the bar at once.
    EXPECT_EQ(back->superview(), nullptr);
}

TEST_F(NavigationTest, BarPlacesCustomItemsAndTitleView) {
    // Each view starts at (10, 5), so the test can tell that the bar moves it.
    auto make = [](float w, float h) { return std::make_shared<View>(Rect(10, 5, w, h)); };
    auto left = make(22, 19.5f), share = make(30, 23), info = make(30, 23), title = make(100, 20);
    auto item = root->navigationItem();
    item->setLeftBarButtonItem(BarButtonItem::withCustomView(left));
    item->setRightBarButtonItems({BarButtonItem::withCustomView(share), BarButtonItem::withCustomView(info)});
    item->setTitleView(title);
    auto bar = nav->navigationBar();
    bar->layoutIfNeeded();
    for (auto& v : {left, share, info, title}) EXPECT_EQ(v->superview(), bar);
    EXPECT_EQ(left->frame().size, (Size{22, 19.5f})) << "items keep their own size";
    EXPECT_LT(info->frame().maxX(), share->frame().minX()) << "right items run from the edge inward";
    // On the 320-wide bar the first right item ends 5 points from the right edge, and the title
    // view is centred at 160.
    EXPECT_EQ(share->frame().maxX(), 315);
    EXPECT_EQ(title->frame().midX(), 160);

    item->setRightBarButtonItems({});
    EXPECT_EQ(share->superview(), nullptr) << "items taken off the item leave the bar";
}

TEST_F(NavigationTest, TitleItemActionRunsOnTap) {
    int taps = 0;
    auto item = BarButtonItem::withTitle("Done", [&] { ++taps; });
    root->navigationItem()->setRightBarButtonItem(item);
    auto v = item->view();
    nav->navigationBar()->layoutIfNeeded();
    Rect r = v->convertRectTo(v->bounds(), nullptr);
    window->sendTouch({r.midX(), r.midY()});
    EXPECT_EQ(taps, 1);
}

TEST_F(NavigationTest, PresentAndDismissModally) {
    auto modal = page("modal");
    bool presented = false, dismissed = false;
    root->presentViewController(modal, false, [&] { presented = true; });
    EXPECT_TRUE(presented);
    // In a presentation the modal's didAppear comes before the presenter's didDisappear, unlike
    // the order on a push.
    EXPECT_EQ(take(),
              (Log{"modal.didLoad", "root.willDisappear", "modal.willAppear", "modal.didAppear", "root.didDisappear"}));
    // The modal's view goes straight into the window rather than into the navigation view.
    EXPECT_EQ(modal->view()->superview(), window);
    EXPECT_EQ(window->subviews().back(), modal->view()) << "over everything";
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_EQ(root->presentedViewController(), modal);

    modal->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), (Log{"modal.willDisappear", "root.willAppear", "modal.didDisappear", "root.didAppear"}));
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A login screen that closes while it is still sliding in: the stack shows again,
// and what is pushed afterwards hears that it appears.
TEST_F(NavigationTest, DismissedWhilePresentingLeavesTheStackShown) {
    View::setAnimationsImmediate(false);
    auto modal = page("modal");
    bool presented = false, dismissed = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    modal->dismissViewController(true, [&] { dismissed = true; });
    // Both completions must still run even though the dismissal began before the presentation
    // ended; the limit is 5.
    ASSERT_TRUE(RunLoop::runUntil([&] { return presented && dismissed; }, 5));
    take();

    nav->pushViewController(page("next"), false);
    // Waits for next's didAppear, printing the log on failure to show which callbacks were lost.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !log->empty() && log->back() == "next.didAppear"; }, 5))
        << ::testing::PrintToString(*log);
    EXPECT_EQ(take(), (Log{"willShow(2, top)", "next.didLoad", "root.willDisappear", "next.willAppear",
                           "root.didDisappear", "next.didAppear"}));
}

TEST_F(NavigationTest, DismissalBeforeThePresentationEndsLeavesThePresenterShown) {
    // An animated presentation, dismissed at once without animation (a login screen
    // that closes as soon as it opens): the presentation's late end must not make
    // the presenter disappear again.
    View::setAnimationsImmediate(false);
    auto modal = page("modal");
    bool presented = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    modal->dismissViewController(false);
    // The unanimated dismissal brings root back at once, before the presentation's animation ends.
    EXPECT_TRUE(root->isVisible());
    // Lets the presentation's animation end; its completion must still run, and root must stay
    // visible afterwards.
    RunLoop::runUntil([&] { return presented; }, 10);
    ASSERT_TRUE(presented) << "the caller still hears the presentation end";
    EXPECT_TRUE(root->isVisible());
    EXPECT_FALSE(modal->isVisible());
    // The log has no second root.willDisappear or root.didDisappear from the presentation's late
    // end.
    EXPECT_EQ(take(), (Log{"modal.didLoad", "root.willDisappear", "modal.willAppear", "modal.willDisappear",
                           "root.willAppear", "modal.didDisappear", "root.didAppear"}));
    // The stack still hears a push.
    nav->pushViewController(page("next"), false);
    EXPECT_EQ(take(), (Log{"willShow(2, top)", "next.didLoad", "root.willDisappear", "next.willAppear",
                           "root.didDisappear", "next.didAppear"}));
}

TEST_F(NavigationTest, ParentLinkDoesNotOutliveTheParent) {
    auto orphan = page("orphan");
    {
        // Once holder is destroyed at the end of the block, the page's parent and navigation
        // controller read null, so the page's link to it does not own it.
        auto holder = std::make_shared<NavigationController>(orphan);
        EXPECT_EQ(orphan->parentViewController(), holder);
    }
    EXPECT_EQ(orphan->parentViewController(), nullptr);
    EXPECT_EQ(orphan->navigationController(), nullptr);
}

}  // namespace
}  // namespace kit
