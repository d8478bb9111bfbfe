/*
 * Tests a pull-to-refresh control placed inside a scroll view. Dragging the content down past a
 * trigger sends one value-changed event, starts the spinner and insets the content by the
 * control's height until endRefreshing is called. pulls counts those events. The trigger fires
 * only on a user drag, and at most once per drag.
 */
#include "kit/ui/refresh_control.h"

#include "kit/ui/scroll_view.h"
#include "tests/support/overlay_fixture.h"

namespace kit {
namespace {

class RefreshControlTest : public testing::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 400));
        scroll->setContentSize({320, 1200});
        window->addSubview(scroll);
        control = std::make_shared<RefreshControl>();
        control->setTitle("下拉开始刷新");
        control->addTarget(ControlEventValueChanged, [this] { ++pulls; });
        scroll->addSubview(control);
    }
    // Sends one touch sequence that starts at y 100 and moves down by dy in two steps, passing the
    // halfway point before the end.
    void drag(float dy) { window->sendTouches({{160, 100}, {160, 100 + dy / 2}, {160, 100 + dy}}); }

    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<RefreshControl> control;
    int pulls = 0;
};

TEST_F(RefreshControlTest, SitsAboveTheContent) {
    EXPECT_EQ(control->frame(), Rect(0, -RefreshControl::height, 320, RefreshControl::height));
}

TEST_F(RefreshControlTest, PullPastTheTriggerRefreshesOnceUntilEnded) {
    drag(40);  // not far enough
    EXPECT_EQ(pulls, 0);
    EXPECT_FALSE(control->isRefreshing());

    drag(200);
    EXPECT_EQ(pulls, 1);
    EXPECT_TRUE(control->isRefreshing());
    EXPECT_TRUE(control->spinner()->isAnimating());
    EXPECT_EQ(scroll->contentInset().top, RefreshControl::height);

    drag(200);  // already refreshing: no second event
    EXPECT_EQ(pulls, 1);

    control->endRefreshing();
    EXPECT_FALSE(control->isRefreshing());
    EXPECT_EQ(scroll->contentInset(), EdgeInsets{});
    EXPECT_FALSE(control->spinner()->isAnimating());
}

// A refresh that is over while the finger still holds the content past the
// trigger (a quick page) is not started again by the same drag; the next one may.
TEST_F(RefreshControlTest, OneDragRefreshesOnceEvenWhenTheRefreshEndsDuringIt) {
    // beginDragging marks this as a user drag so the offset change counts; an offset of −100 is
    // already past the trigger.
    scroll->beginDragging();
    scroll->setContentOffset({0, -100});
    ASSERT_EQ(pulls, 1);
    control->endRefreshing();
    // These offsets stay past the trigger within the same drag, yet no new refresh starts.
    for (float y : {-110.f, -140.f, -120.f}) scroll->setContentOffset({0, y});
    EXPECT_EQ(pulls, 1);
    EXPECT_FALSE(control->isRefreshing());
    scroll->endDragging();

    drag(200);
    EXPECT_EQ(pulls, 2);
}

TEST_F(RefreshControlTest, OffsetChangesWithoutADragDoNothing) {
    scroll->setContentOffset({0, -200});
    EXPECT_EQ(pulls, 0);
    EXPECT_FALSE(control->isRefreshing());
}

}  // namespace
}  // namespace kit
