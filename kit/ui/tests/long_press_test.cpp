/*
 * Drives a long-press recognizer on a view through the window's touch calls and checks the
 * sequence of states its action reports. The fixture's callback appends each state it is called
 * with, so a test can compare the whole history at once. A held press reports Began once the
 * minimum duration passes, then Changed for each move and Ended on release.
 */
#include "kit/ui/long_press.h"

#include "kit/foundation/run_loop.h"
#include "tests/support/overlay_fixture.h"

namespace kit {
namespace {

using State = GestureRecognizer::State;

class LongPressTest : public testing::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        target = std::make_shared<View>(Rect(50, 50, 100, 100));
        window->addSubview(target);
        press = std::make_shared<LongPressGestureRecognizer>(
            [this](LongPressGestureRecognizer& r) { states.push_back(r.state()); });
        press->setMinimumPressDuration(0.03);
        target->addGestureRecognizer(press);
    }
    std::shared_ptr<View> target;
    std::shared_ptr<LongPressGestureRecognizer> press;
    std::vector<State> states;
};

TEST_F(LongPressTest, HeldPressReportsEveryPhaseAfterRecognizing) {
    window->beginTouch({100, 100});
    // Waits on the run loop for the timer to fire Began before any move is sent, with a limit of
    // 30.
    EXPECT_TRUE(RunLoop::runUntil([&] { return !states.empty(); }, 30));
    window->moveTouch({103, 100});
    window->moveTouch({106, 100});
    window->endTouch({106, 100});
    EXPECT_EQ(states, (std::vector<State>{State::Began, State::Changed, State::Changed, State::Ended}));
}

TEST_F(LongPressTest, ShortTapsAndEarlyDragsAreNoPress) {
    window->sendTouch({100, 100});
    window->beginTouch({100, 100});
    window->moveTouch({130, 100});  // beyond the allowed wander before the time is up
    RunLoop::runFor(0.08);
    window->endTouch({130, 100});
    EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace kit
