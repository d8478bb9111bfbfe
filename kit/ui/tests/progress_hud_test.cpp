/*
 * Tests how a window's progress HUDs are stacked and hidden. hideHUDForView and HUDForView act on
 * the most recently shown HUD that is not already going away, whatever the z-order. A showText
 * timer hides whichever HUD is newest when it fires. textsOn reads the label of each HUD still
 * among a view's subviews, so a HUD that is still fading out counts until it is removed.
 */
#include "kit/ui/progress_hud.h"

#include "kit/foundation/run_loop.h"
#include "tests/support/overlay_fixture.h"

namespace kit {
namespace {

using ProgressHUDTest = testing::OverlayTest;

// A HUD with no label text is listed as an empty string, so the list still has one entry for every
// HUD present.
std::vector<std::string> textsOn(const View& view) {
    std::vector<std::string> texts;
    for (const auto& sub : view.subviews())
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(sub)) texts.push_back(hud->labelText().value_or(""));
    return texts;
}

TEST_F(ProgressHUDTest, HideTakesAwayOnlyTheNewest) {
    auto first = ProgressHUD::showHUDAddedTo(window, true);
    first->setLabelText("请稍候...");
    auto second = ProgressHUD::showHUDAddedTo(window, true);
    second->setLabelText("登录成功");
    window->bringSubviewToFront(first);  // newest means last shown, not frontmost

    EXPECT_TRUE(ProgressHUD::hideHUDForView(window, true));
    EXPECT_EQ(textsOn(*window), std::vector<std::string>{"请稍候..."});
    EXPECT_TRUE(ProgressHUD::hideHUDForView(window, true));
    EXPECT_TRUE(textsOn(*window).empty());
    // With no HUD left, hiding reports false.
    EXPECT_FALSE(ProgressHUD::hideHUDForView(window, true));
}

TEST_F(ProgressHUDTest, AnOverlayGoingAwayIsNoLongerTheNewest) {
    View::setAnimationsImmediate(false);
    ProgressHUD::showHUDAddedTo(window, false)->setLabelText("a");
    ProgressHUD::showHUDAddedTo(window, false)->setLabelText("b");

    ProgressHUD::hideHUDForView(window, true);  // "b" fades out
    ASSERT_EQ(textsOn(*window).size(), 2u);
    // b is still a subview while it fades, yet HUDForView already returns a.
    EXPECT_EQ(ProgressHUD::HUDForView(window)->labelText(), "a");
    ProgressHUD::hideHUDForView(window, true);
    EXPECT_TRUE(RunLoop::runUntil([&] { return textsOn(*window).empty(); }, 30));
}

TEST_F(ProgressHUDTest, EveryTimeoutHidesWhateverIsNewestThen) {
    ProgressHUD::showText(window, "请稍候...", 0.05);
    // Far apart, so a slow machine still sees the state between the two timers.
    ProgressHUD::showText(window, "登录成功", 3);

    // The first message's timer takes away the second, newer one.
    EXPECT_TRUE(RunLoop::runUntil([&] { return textsOn(*window).size() == 1; }, 2.5));
    // What remains is the first message, which the 3-second timer then removes.
    EXPECT_EQ(textsOn(*window), std::vector<std::string>{"请稍候..."});
    EXPECT_TRUE(RunLoop::runUntil([&] { return textsOn(*window).empty(); }, 6));
}

TEST_F(ProgressHUDTest, TimerOutlivingItsWindowDoesNothing) {
    auto other = std::make_shared<Window>(Rect(0, 0, 100, 100));
    ProgressHUD::showText(other, "x", 0.01);
    other.reset();
    RunLoop::runFor(0.05);
    EXPECT_TRUE(textsOn(*window).empty());
}

}  // namespace
}  // namespace kit
