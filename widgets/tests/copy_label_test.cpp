/*
 * Drives a CopyLabel inside a live window. A long press opens the shared menu with Copy as its
 * only action. Each press event notifies the delegate and registers an observer of the menu's hide
 * notification, and a single hide ends them all at once. Copy writes the label's text to the
 * general pasteboard only when there is text.
 */
#include "widgets/CopyLabel.h"

#include <gtest/gtest.h>
#include "kit/foundation/notification_center.h"
#include "kit/foundation/run_loop.h"
#include "kit/ui/application.h"
#include "kit/ui/button.h"
#include "kit/ui/pasteboard.h"
#include "kit/ui/window.h"

namespace {

// Counts the delegate callbacks, so a test can check how many selections began and how many ended.
struct Selection : CopyLabelDelegate {
    void didStartSelect() override { ++starts; }
    void didEndSelect() override { ++ends; }
    int starts = 0, ends = 0;
};

class CopyLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::View::setAnimationsImmediate(true);
        // Reset here and again in TearDown, so no test sees pasteboard content left by another.
        kit::Pasteboard::generalPasteboard().setStore(nullptr);
        window = std::make_shared<kit::Window>(kit::Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        label = CopyLabel::initWithFrame(kit::Rect(40, 200, 200, 40));
        label->setText("要复制的话");
        label->setDelegate(selection);
        window->addSubview(label);
    }
    void TearDown() override {
        menu().setMenuVisible(false, false);
        kit::Pasteboard::generalPasteboard().setStore(nullptr);
        kit::Application::shared().resetForTesting();
        kit::View::setAnimationsImmediate(false);
    }
    static kit::MenuController& menu() { return kit::MenuController::sharedMenuController(); }
    // Tests compare against a count taken first, since observers registered elsewhere may already
    // exist.
    int registrations() const {
        return kit::NotificationCenter::defaultCenter().observerCount(kit::kMenuControllerDidHideMenuNotification);
    }
    // A press held until the menu opens, then moved `moves` times, then lifted.
    void longPress(int moves) {
        window->beginTouch({100, 220});
        // A fatal failure here returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(kit::RunLoop::runUntil([&] { return menu().isMenuVisible(); }, 30));
        // Each move steps the touch 2 points further right.
        for (int i = 1; i <= moves; ++i) window->moveTouch({100.f + i * 2, 220});
        window->endTouch({100.f + moves * 2, 220});
    }

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<CopyLabel> label;
    std::shared_ptr<Selection> selection = std::make_shared<Selection>();
};

TEST_F(CopyLabelTest, LongPressOffersCopyOnlyAndCopiesTheText) {
    int before = registrations();
    longPress(0);
    EXPECT_EQ(menu().visibleActions(), std::vector<kit::MenuAction>{kit::MenuAction::Copy});
    EXPECT_EQ(selection->starts, 2) << "began and ended are two actions";
    EXPECT_EQ(registrations() - before, 2) << "one registration per action";

    // Lays the window out so the menu's Copy button has a frame before it is read.
    window->layoutIfNeeded();
    kit::Rect copy = menu()
                         .buttonFor(kit::MenuAction::Copy)
                         ->convertRectTo(menu().buttonFor(kit::MenuAction::Copy)->bounds(), nullptr);
    window->sendTouch({copy.midX(), copy.midY()});
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), "要复制的话");
    EXPECT_FALSE(menu().isMenuVisible());
    EXPECT_EQ(selection->ends, 1) << "one hide ends every registration at once";
    // Every observer that the presses registered is removed by that one hide.
    EXPECT_EQ(registrations(), before);
}

TEST_F(CopyLabelTest, EveryMovementOfThePressStartsTheSelectionAgain) {
    int before = registrations();
    longPress(3);
    EXPECT_EQ(selection->starts, 5) << "began, three moves, ended";
    EXPECT_EQ(registrations() - before, 5);
    EXPECT_EQ(selection->ends, 0);
    window->sendTouch({300, 460});  // elsewhere: the menu closes
    EXPECT_EQ(selection->ends, 1);
    EXPECT_EQ(registrations(), before);
}

TEST_F(CopyLabelTest, CopyNeedsAText) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> pasteboard;
    };
    // Empty text and absent text both leave the string that was set before the copy in place.
    for (const Case& c : {Case{"文字", "文字"}, Case{"", "之前的"}, Case{std::nullopt, "之前的"}}) {
        kit::Pasteboard::generalPasteboard().setString("之前的");
        label->setText(c.text);
        label->copy();
        EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), c.pasteboard) << c.text.value_or("(null)");
    }
}

// The fixture holds the delegate, so it outlives the label and its counters can still be read
// after the hide.
TEST_F(CopyLabelTest, AHideAfterTheLabelIsGoneReachesNothing) {
    longPress(0);
    label->removeFromSuperview();
    label.reset();
    menu().setMenuVisible(false, false);
    EXPECT_EQ(selection->ends, 0);
}

}  // namespace
