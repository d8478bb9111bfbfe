/*
 * Drives TutorialPagerController inside a window from the overlay fixture. Each test uses three
 * pictures and an observer that records every page change, then exercises timed paging, touch
 * dragging and button taps. The last test loads from an interface file and checks that its outlets
 * take the place of the parts made in code.
 */
#include "kit/ui/tutorial_pager.h"

#include "kit/foundation/run_loop.h"
#include "tests/support/overlay_fixture.h"

namespace kit {
namespace {

class TutorialPagerTest : public testing::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        pager = std::make_shared<TutorialPagerController>();
        pager->setPages({{"tutorial_background_00.jpg", "", ""},
                         {"tutorial_background_01.jpg", "", ""},
                         {"tutorial_background_02.jpg", "", ""}});
        window->setRootViewController(pager);
        // Registered after setup, so `seen` only holds changes made by each test. The starting
        // page 0 is not reported, because currentPage_ already is 0.
        pager->addPageObserver([this](int page) { seen.push_back(page); });
    }
    std::shared_ptr<TutorialPagerController> pager;
    std::vector<int> seen;
};

TEST_F(TutorialPagerTest, PagesOnByItselfAndLoopsBackToTheFirst) {
    pager->startScrolling(0.02);
    // With a 0.02 s interval, four changes need about 0.08 s. The second argument bounds the wait.
    EXPECT_TRUE(RunLoop::runUntil([&] { return seen.size() >= 4; }, 30));
    // Three pages wrap 0→1→2→0→1, so the third change is back to 0.
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 4), (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(pager->pageControl()->currentPage(), pager->currentPage());
}

TEST_F(TutorialPagerTest, ADragStopsTheAutomaticPaging) {
    pager->startScrolling(0.05);
    // A leftward drag of 110 points. The scroll view reports dragging, which makes offsetChanged
    // stop the timer.
    window->sendTouches({{250, 200}, {200, 200}, {150, 200}, {140, 200}});
    EXPECT_FALSE(pager->isScrolling());
    int settled = pager->currentPage();
    seen.clear();
    // Several 0.05 s intervals long, so a timer that was still running would have produced
    // changes.
    RunLoop::runFor(0.2);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(pager->currentPage(), settled);
}

TEST_F(TutorialPagerTest, FirstButtonActsOnlyOnTheLastPicture) {
    int entered = 0, second = 0;
    pager->setButton1Action([&] { ++entered; });
    pager->setButton2Action([&] { ++second; });
    for (int page : {0, 1, 2}) {
        pager->setCurrentPage(page, false);
        // The centre tap lands on button1, which spans every picture inside the scroll view. Its
        // action runs only on page 2, the last one.
        window->sendTouch({160, 200});
        EXPECT_EQ(entered, page == 2 ? 1 : 0) << "page " << page;
    }
    tap(*pager->button2());
    EXPECT_EQ(second, 1);
    EXPECT_EQ(entered, 1);
}

TEST(TutorialPagerFileTest, InterfaceFileSuppliesTheParts) {
    // The named interface file is expected to provide all four outlets.
    auto pager = std::make_shared<TutorialPagerController>("TutorialPager");
    pager->setPages({{"a", "", ""}, {"b", "", ""}, {"c", "", ""}});
    auto scroll = pager->scrollView();
    ASSERT_TRUE(scroll);
    // button1 lives inside the scroll view, so the root's three subviews are the file's other
    // parts.
    EXPECT_EQ(pager->view()->subviews().size(), 3u);  // nothing made twice in code
    EXPECT_EQ(pager->button1()->superview(), scroll);
    // layoutPages stretches button1 over all three pages because it is a subview of the scroll
    // view.
    EXPECT_EQ(pager->button1()->frame().width(), 3 * scroll->bounds().width());
    EXPECT_EQ(pager->pageControl()->numberOfPages(), 3);
}

}  // namespace
}  // namespace kit
