/*
 * Checks how TabBar lays out, connects and draws its TabButtons. It covers the tabs' frames after
 * a layout pass, their return to the strip on every pass, taps reported to a TabBarDelegate while
 * the bar keeps its own selection, selection changes that mark only the two affected tabs for
 * redraw, and the background picture drawn from the resources. Each test calls setTabs and then
 * layoutIfNeeded before reading frames or sending touches.
 */
#include "kit/graphics/image.h"
#include "kit/ui/rendering.h"
#include "tabs/TabBar.h"
#include "tabs/tests/tabs_fixture.h"

namespace {

// Keeps each reported index in order, duplicates included, so a test can tell a single report from
// a doubled one.
class TapRecorder : public TabBarDelegate {
public:
    void didSelectTabAtIndex(TabBar&, int index) override { indices.push_back(index); }
    std::vector<int> indices;
};

// Builds n fresh, unconfigured buttons; an n of 0 gives an empty list.
TabBar::Tabs makeTabs(int n) {
    TabBar::Tabs tabs;
    for (int i = 0; i < n; ++i) tabs.push_back(std::make_shared<TabButton>());
    return tabs;
}

using TabBarTest = TabsTest;

TEST_F(TabBarTest, LaysTheTabsOutWithOnePointGapsEndingAtTheRightEdge) {
    struct Case {
        float width;
        int n;
        std::vector<std::pair<float, float>> xAndWidth;
    };
    // In each case the widths plus one point between neighbours add up to the bar's width exactly,
    // e.g. 64 + 4 × 63 + 4 = 320 and 4 × 153 + 152 + 4 = 768, so the last tab ends at the right
    // edge; which tab gains or loses the odd point differs between cases. Frames are in the bar's
    // own coordinates, so y is 0 and the height is the bar's 50.
    const Case cases[] = {
        {320, 5, {{0, 64}, {65, 63}, {129, 63}, {193, 63}, {257, 63}}},
        {768, 5, {{0, 153}, {154, 153}, {308, 153}, {462, 153}, {616, 152}}},
        {320, 3, {{0, 106}, {107, 106}, {214, 106}}},
        {100, 3, {{0, 33}, {34, 33}, {68, 32}}},
        {320, 1, {{0, 320}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " tabs on " << c.width);
        auto bar = std::make_shared<TabBar>(kit::Rect(0, 430, c.width, 50));
        bar->setTabs(makeTabs(c.n));
        bar->layoutIfNeeded();
        for (int i = 0; i < c.n; ++i) {
            auto& tab = bar->tabs()[i];
            EXPECT_EQ(tab->frame(), kit::Rect(c.xAndWidth[i].first, 0, c.xAndWidth[i].second, 50)) << "tab " << i;
            // Layout also makes each tab a subview of the bar.
            EXPECT_EQ(tab->superview(), bar);
        }
    }
}

TEST_F(TabBarTest, EveryLayoutPassPutsTheTabsBackAndNoTabsLayNothingOut) {
    auto bar = std::make_shared<TabBar>(kit::Rect(0, 0, 320, 50));
    bar->setTabs({});
    bar->layoutIfNeeded();
    // With an empty list the bar has no subviews at all after layout.
    EXPECT_TRUE(bar->subviews().empty());

    bar->setTabs(makeTabs(2));
    bar->layoutIfNeeded();
    // Detaching a tab behind the bar's back and forcing a new pass must put it back, so tabs are
    // re-added by layout and not just once by setTabs.
    bar->tabs()[1]->removeFromSuperview();
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->tabs()[1]->superview(), bar);
}

TEST_F(TabBarTest, ReportsEveryTapWithoutChangingItsSelection) {
    auto window = std::make_shared<kit::Window>(kit::Rect(0, 0, 320, 480));
    auto bar = std::make_shared<TabBar>(kit::Rect(0, 430, 320, 50));
    auto recorder = std::make_shared<TapRecorder>();
    bar->setDelegate(recorder);
    window->makeKeyAndVisible();
    window->addSubview(bar);
    auto tabs = makeTabs(5);
    bar->setTabs(tabs);
    bar->setTabs(tabs);  // the same tabs again: laid out once more, not wired twice
    bar->setSelectedTab(tabs[1]);
    bar->layoutIfNeeded();

    // With the 320-wide layout traced above, x 100 falls in tab 1 (65 to 128) and x 300 in tab 4
    // (257 to 320); y 450 lies inside the bar's 430 to 480.
    window->sendTouch({100, 450});  // tab 1, the selected one
    window->sendTouch({300, 450});  // tab 4
    // One entry per tap shows the second setTabs did not connect the tabs twice; the selection
    // staying at 1 shows the bar leaves selecting to its delegate.
    EXPECT_EQ(recorder->indices, (std::vector<int>{1, 4}));
    EXPECT_EQ(bar->selectedIndex(), 1);

    bar->setTabs(makeTabs(2));
    EXPECT_EQ(tabs[4]->superview(), nullptr) << "old tabs leave the strip";
    // The old tab is off screen, so its control event is fired directly instead of through a
    // touch.
    tabs[4]->sendActionsForControlEvents(kit::ControlEventTouchUpInside);
    EXPECT_EQ(recorder->indices.size(), 2u) << "and no longer report";
}

TEST_F(TabBarTest, SelectingATabClearsTheOldOneAndBothRedraw) {
    auto bar = std::make_shared<TabBar>(kit::Rect(0, 0, 320, 50));
    auto tabs = makeTabs(3);
    bar->setTabs(tabs);
    EXPECT_EQ(bar->selectedIndex(), -1);
    bar->setSelectedTab(tabs[0]);
    bar->layoutIfNeeded();
    // Rendering clears needsDisplay, so the flags checked below come only from the next
    // setSelectedTab.
    auto image = kit::renderToImage(*bar);  // draws everything once
    ASSERT_FALSE(tabs[0]->needsDisplay());

    bar->setSelectedTab(tabs[2]);
    EXPECT_EQ(bar->selectedIndex(), 2);
    EXPECT_FALSE(tabs[0]->isSelected());
    EXPECT_TRUE(tabs[2]->isSelected());
    EXPECT_TRUE(tabs[0]->needsDisplay());
    EXPECT_TRUE(tabs[2]->needsDisplay());
    EXPECT_FALSE(tabs[1]->needsDisplay());

    // nullptr clears the selection and selectedIndex goes back to -1.
    bar->setSelectedTab(nullptr);
    EXPECT_EQ(bar->selectedIndex(), -1);
    EXPECT_FALSE(tabs[2]->isSelected());
}

TEST_F(TabBarTest, DrawsItsBackgroundFlippedAboutTheImageHeight) {
    auto background = kit::Image::named("tabbarbg.png");
    ASSERT_TRUE(background);
    float h = background->size().height;
    // The bar is exactly as tall as the picture, so each sampled point should show the picture's
    // own pixel at the same x and y, within 0.02 per channel.
    auto bar = std::make_shared<TabBar>(kit::Rect(0, 0, 320, h));
    auto image = kit::renderToImage(*bar);
    ASSERT_TRUE(image);
    for (auto [x, y] : {std::pair{5, 2}, {160, int(h) / 2}, {315, int(h) - 2}}) {
        kit::Color want = background->pixel(x, y), got = image->pixel(x, y);
        EXPECT_NEAR(got.red, want.red, 0.02) << x << "," << y;
        EXPECT_NEAR(got.green, want.green, 0.02) << x << "," << y;
        EXPECT_NEAR(got.blue, want.blue, 0.02) << x << "," << y;
    }

    // A taller strip: the picture's top sits at h - H, leaving the bottom bare.
    auto tall = std::make_shared<TabBar>(kit::Rect(0, 0, 320, h + 20));
    auto tallImage = kit::renderToImage(*tall);
    // Row 2 must be covered by the picture, while row h + 10 lies among the 20 extra rows and must
    // stay transparent.
    EXPECT_GT(tallImage->pixel(160, 2).alpha, 0.9f);
    EXPECT_LT(tallImage->pixel(160, int(h) + 10).alpha, 0.01f);
}

}  // namespace
