/*
 * Drives alerts on the overlay window by tapping at their button frames. The tests check which
 * handlers or delegate calls run, that the alert leaves its superview, and how the box is laid out
 * and drawn. HandlerAlertView runs a handler per button; AlertView reports the tapped index to a
 * weak delegate. Tests that change the kind-wide appearance defaults set them back before they
 * end.
 */
#include "kit/ui/alert.h"
#include "kit/ui/alert_handlers.h"

#include <string>
#include <vector>

#include "kit/foundation/run_loop.h"
#include "kit/ui/rendering.h"
#include "tests/support/overlay_fixture.h"

namespace kit {
namespace {

using AlertTest = testing::OverlayTest;

// Records every clicked index in order, so a test can check that exactly one call came.
struct RecordingDelegate : AlertViewDelegate {
    void clickedButtonAtIndex(AlertView&, int index) override { clicked.push_back(index); }
    std::vector<int> clicked;
};

TEST_F(AlertTest, HandlerButtonsRunOnlyTheirOwnHandlerThenClose) {
    // Uses a fresh alert per pass, so each button is tried on an alert that has not been tapped.
    for (int tapped : {0, 1}) {
        std::vector<std::string> ran;
        auto alert = std::make_shared<HandlerAlertView>("咔咔玩家圈升级了", "text\n");
        alert->addButton("体验新版", AlertButtonType::Default, [&](HandlerAlertView&) { ran.push_back("update"); });
        alert->addButton("下次再说", AlertButtonType::Cancel, [&](HandlerAlertView&) { ran.push_back("later"); });
        alert->show();
        ASSERT_TRUE(onWindow(alert));

        tapAt(alert->buttonFrameInWindow(tapped));

        // Only the tapped button's handler ran; the other did not.
        EXPECT_EQ(ran, std::vector<std::string>{tapped == 0 ? "update" : "later"});
        EXPECT_FALSE(alert->isVisible());
        EXPECT_EQ(alert->superview(), nullptr);
    }
}

// However long title and message are, the box stays inside the window with its
// buttons on screen; the message scrolls inside the box.
TEST_F(AlertTest, TallTextsScrollInsideABoxThatFitsTheWindow) {
    std::string lines;
    // Forty lines make the message far taller than the window.
    for (int i = 1; i <= 40; ++i) lines += "第" + std::to_string(i) + "行：修复了一些问题\n";
    std::string longTitle;
    // Thirty repeats make a title that wraps over many lines.
    for (int i = 0; i < 30; ++i) longTitle += "咔咔玩家圈升级了 ";
    struct Case {
        std::string title, message;
        bool scrolls;
    };
    const Case cases[] = {
        {"升级", lines, true}, {longTitle, lines, true}, {longTitle, "", false}, {"升级", "short", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.substr(0, 12) + "/" + std::to_string(c.message.size()));
        int ran = 0;
        auto alert = std::make_shared<HandlerAlertView>(c.title, c.message);
        alert->addButton("体验新版", AlertButtonType::Default, [&](HandlerAlertView&) { ++ran; });
        alert->addButton("下次再说", AlertButtonType::Cancel, [&](HandlerAlertView&) {});
        alert->show();
        window->layoutIfNeeded();
        // Converted to window coordinates so it can be compared with the window's bounds and the
        // button frames.
        Rect box = alert->box()->convertRectTo(alert->box()->bounds(), nullptr);
        Rect screen = window->bounds();
        EXPECT_GE(box.minY(), screen.minY());
        EXPECT_LE(box.maxY(), screen.maxY());
        for (int i = 0; i < 2; ++i) {
            Rect button = alert->buttonFrameInWindow(i);
            EXPECT_GE(button.minY(), box.minY());
            EXPECT_LE(button.maxY(), box.maxY());
        }
        auto scroll = alert->messageScrollView();
        // The 1-point margin keeps rounding from counting as scrolling.
        EXPECT_EQ(scroll->contentSize().height > scroll->bounds().height() + 1, c.scrolls);
        if (c.scrolls) {
            EXPECT_TRUE(scroll->scrollsVertically());
            EXPECT_GT(scroll->bounds().height(), 40) << "room for a few lines of the message";
        }
        // Tapping the default button runs its handler once and closes the alert, even when the
        // message scrolled.
        tapAt(alert->buttonFrameInWindow(0));
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(alert->superview(), nullptr);
    }
}

TEST_F(AlertTest, ForcedFormHasOneFullWidthButton) {
    int ran = 0;
    auto alert = std::make_shared<HandlerAlertView>("title", "message");
    alert->addButton("体验新版", AlertButtonType::Default, [&](HandlerAlertView&) { ++ran; });
    alert->show();
    window->layoutIfNeeded();

    Rect button = alert->buttonFrameInWindow(0);
    Rect box = alert->box()->convertRectTo(alert->box()->bounds(), nullptr);
    // A lone button takes more than half the box's width.
    EXPECT_GT(button.width(), box.width() / 2);
    tapAt(button);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(alert->superview(), nullptr);

    tapAt(button);  // gone: a second tap reaches nothing
    EXPECT_EQ(ran, 1);
}

TEST_F(AlertTest, BounceTransitionTakesTapsOnlyOnceSettled) {
    // With real animations the bounce takes time, which lets a tap land mid-transition.
    View::setAnimationsImmediate(false);
    int ran = 0;
    auto alert = std::make_shared<HandlerAlertView>("title", "message");
    alert->addButton("ok", AlertButtonType::Default, [&](HandlerAlertView&) { ++ran; });
    alert->setTransitionStyle(AlertTransitionStyle::Bounce);
    alert->show();
    window->layoutIfNeeded();
    Rect button = alert->buttonFrameInWindow(0);

    EXPECT_TRUE(alert->isTransitioning());
    tapAt(button);
    // The tap made during the transition is dropped.
    EXPECT_EQ(ran, 0);

    // Runs the loop until the transition ends; false would mean it never settled within the given
    // limit.
    EXPECT_TRUE(RunLoop::runUntil([&] { return !alert->isTransitioning(); }, 30));
    tapAt(button);
    EXPECT_EQ(ran, 1);
}

TEST_F(AlertTest, DrawsTheBoxOverADimmedWindowAlsoWhileGrowingIn) {
    window->setBackgroundColor(Color::white(1));
    for (auto style : {AlertTransitionStyle::Fade, AlertTransitionStyle::Bounce}) {
        // Fade is checked with immediate animations, and bounce with real ones caught partway.
        View::setAnimationsImmediate(style == AlertTransitionStyle::Fade);
        HandlerAlertView::setDefaultViewBackgroundColor(Color::rgb(0, 1, 0));
        auto alert = std::make_shared<HandlerAlertView>("title", "message");
        alert->addButton("ok", AlertButtonType::Default, {});
        alert->setTransitionStyle(style);
        alert->show();
        window->layoutIfNeeded();
        if (style == AlertTransitionStyle::Bounce) RunLoop::runFor(0.3);  // partway, larger than half

        ImagePtr shot = renderToImage(*window);
        Rect box = alert->box()->frame();
        // A point at mid-width, 8 below the box's top edge, must show the green fill set as the
        // default background.
        Color centre = shot->pixel(static_cast<int>(box.midX()), static_cast<int>(box.minY() + 8));
        Color corner = shot->pixel(2, 2);
        EXPECT_EQ(centre.green, 1) << static_cast<int>(style);
        EXPECT_LT(centre.red, 0.01f);
        // Red at the corner is 1 × (1 - 0.4) = 0.6, checked within 0.02.
        EXPECT_NEAR(corner.red, 0.6f, 0.02f);  // white under 40% black
        alert->dismiss(false);
        // The defaults are static, so they are set back for the next pass and the next test.
        HandlerAlertView::setDefaultViewBackgroundColor(Color::white(1));
    }
}

TEST_F(AlertTest, KindWideAppearanceAppliesWhenShown) {
    HandlerAlertView::setDefaultShadowRadius(20);
    HandlerAlertView::setDefaultViewBackgroundColor(Color::rgb(1, 0, 0));
    auto alert = std::make_shared<HandlerAlertView>("t", "m");
    // A corner radius set on the alert itself is kept alongside the kind-wide values.
    alert->setCornerRadius(10);
    alert->show();
    // The kind-wide values reach the box once it is shown.
    EXPECT_EQ(alert->box()->shadowRadius(), 20);
    EXPECT_EQ(alert->box()->fillColor(), Color::rgb(1, 0, 0));
    EXPECT_EQ(alert->box()->cornerRadius(), 10);
    HandlerAlertView::setDefaultShadowRadius(8);
    HandlerAlertView::setDefaultViewBackgroundColor(Color::white(1));
}

TEST_F(AlertTest, PlainAlertTellsItsDelegateTheClickedIndex) {
    for (int tapped : {0, 1}) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto alert = std::make_shared<AlertView>("温馨提示", "图片上传失败！", delegate, "取消",
                                                 std::vector<std::string>{"确定"});
        // The cancel button comes first at index 0, with the other titles after it.
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "确定");
        alert->show();

        tapAt(alert->buttonFrameInWindow(tapped));

        // Exactly one delegate call arrives, with the tapped index.
        EXPECT_EQ(delegate->clicked, std::vector<int>{tapped});
        EXPECT_EQ(alert->superview(), nullptr);
    }
}

TEST_F(AlertTest, PlainAlertWithoutDelegateStillCloses) {
    // With no cancel title, cancelButtonIndex is -1 and the only other title is button 0; with no
    // delegate, the tap still closes the alert.
    auto alert = std::make_shared<AlertView>("", "内容已复制到剪切板，请立即激活。", std::weak_ptr<AlertViewDelegate>{},
                                             std::nullopt, std::vector<std::string>{"确定"});
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    alert->show();
    tapAt(alert->buttonFrameInWindow(0));
    EXPECT_EQ(alert->superview(), nullptr);
}

TEST_F(AlertTest, NewerAlertCoversTheOlderAndBlocksTapsBeneath) {
    auto olderDelegate = std::make_shared<RecordingDelegate>();
    auto newerDelegate = std::make_shared<RecordingDelegate>();
    auto older = std::make_shared<AlertView>("old", "", olderDelegate, "a");
    auto newer = std::make_shared<AlertView>("new", "a longer message\nover two lines", newerDelegate, "b");
    older->show();
    newer->show();
    window->layoutIfNeeded();

    // The newer alert's overlay lies over the older one's button, so this tap neither reaches the
    // older delegate nor closes it.
    tapAt(older->buttonFrameInWindow(0));
    EXPECT_TRUE(olderDelegate->clicked.empty());
    EXPECT_TRUE(older->isVisible());

    tapAt(newer->buttonFrameInWindow(0));
    EXPECT_EQ(newerDelegate->clicked, std::vector<int>{0});
    // The older alert stays up after the newer one closes, and then it takes the tap itself.
    EXPECT_TRUE(older->isVisible());
    tapAt(older->buttonFrameInWindow(0));
    EXPECT_EQ(olderDelegate->clicked, std::vector<int>{0});
}

}  // namespace
}  // namespace kit
