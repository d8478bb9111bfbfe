/*
 * Exercises the shared menu controller with a responder that offers only Copy and writes its text
 * to the general pasteboard. SetUp clears the pasteboard store, points the menu at a target view
 * and records the show and hide notifications in order. TearDown hides the menu and removes the
 * observers, because the controller and the pasteboard are shared and would otherwise carry state
 * into the next test. The tests cover copying, dismissal by an outside tap, showing again at a new
 * target, and a menu with nothing to offer.
 */
#include "kit/ui/menu_controller.h"

#include "kit/foundation/notification_center.h"
#include "kit/ui/button.h"
#include "kit/ui/pasteboard.h"
#include "tests/support/overlay_fixture.h"

namespace kit {
namespace {

struct CopyingResponder : MenuResponder {
    // Copy is offered only while canCopy is set, so a test can leave the menu with nothing to
    // show.
    bool canPerformAction(MenuAction action) const override { return action == MenuAction::Copy && canCopy; }
    void performAction(MenuAction) override { Pasteboard::generalPasteboard().setString(text); }
    bool canCopy = true;
    std::string text = "复制的文字";
};

class MenuControllerTest : public testing::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        Pasteboard::generalPasteboard().setStore(nullptr);
        target = std::make_shared<View>(Rect(20, 200, 200, 40));
        window->addSubview(target);
        responder = std::make_shared<CopyingResponder>();
        menu.setResponder(responder);
        menu.setTargetRect(target->bounds(), target);
        NotificationCenter::defaultCenter().addObserver(this, kMenuControllerDidShowMenuNotification,
                                                        [this](const Notification&) { events.push_back("show"); });
        NotificationCenter::defaultCenter().addObserver(this, kMenuControllerDidHideMenuNotification,
                                                        [this](const Notification&) { events.push_back("hide"); });
    }
    void TearDown() override {
        menu.setMenuVisible(false, false);
        NotificationCenter::defaultCenter().removeObserver(this);
        Pasteboard::generalPasteboard().setStore(nullptr);
        OverlayTest::TearDown();
    }
    // A reference to the process-wide instance, so every test drives the same controller.
    MenuController& menu = MenuController::sharedMenuController();
    std::shared_ptr<View> target;
    std::shared_ptr<CopyingResponder> responder;
    std::vector<std::string> events;
};

TEST_F(MenuControllerTest, CopyItemCopiesThenHides) {
    menu.setMenuVisible(true, true);
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_LT(menu.menuFrame().maxY(), 200);  // above the target
    tap(*menu.buttonFor(MenuAction::Copy));
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "复制的文字");
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(events, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(MenuControllerTest, TapElsewhereHidesWithoutCopying) {
    menu.setMenuVisible(true, true);
    window->sendTouch({300, 500});
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), std::nullopt);
    EXPECT_EQ(events, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(MenuControllerTest, ShowingAgainWhileUpMovesTheMenuWithoutAHide) {
    menu.setMenuVisible(true, true);
    auto moved = std::make_shared<View>(Rect(20, 400, 200, 40));
    window->addSubview(moved);
    menu.setTargetRect(moved->bounds(), moved);
    // Showing again while the menu is visible must move it to the new target and post neither a
    // hide nor a second show.
    menu.setMenuVisible(true, true);
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_GT(menu.menuFrame().minY(), 300);
    EXPECT_EQ(events, (std::vector<std::string>{"show"}));
    menu.setMenuVisible(false, true);
    EXPECT_EQ(events, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(MenuControllerTest, NothingToOfferShowsNothing) {
    responder->canCopy = false;
    menu.setMenuVisible(true, true);
    // With no action offered, the request to show leaves the menu hidden and posts nothing, and
    // hiding it afterwards posts no hide either.
    EXPECT_FALSE(menu.isMenuVisible());
    menu.setMenuVisible(false, true);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace kit
