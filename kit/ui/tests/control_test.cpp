/*
 * Sends touches through a Window and checks which control events fire on buttons, scroll views and
 * gesture recognizers. TouchTest builds a 320 x 480 key window holding one 50 x 30 button at (100,
 * 100), whose three targets append event names to `events`. A one-point path goes through
 * sendTouch. A longer path goes through sendTouches, where the first point begins the touch and
 * the last point ends it. The ScrollView cases follow contentOffset and an offset observer through
 * dragging, settling, insets and paging.
 */
#include <gtest/gtest.h>
#include "kit/ui/application.h"
#include "kit/ui/button.h"
#include "kit/ui/gesture_recognizer.h"
#include "kit/ui/scroll_view.h"
#include "kit/ui/window.h"

namespace kit {
namespace {

class TouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        button = std::make_shared<Button>(Rect(100, 100, 50, 30));
        window->addSubview(button);
        // The touch-down handler receives the sender and records whether it is already
        // highlighted, so "down(highlighted)" shows the highlight is set before TouchDown is sent.
        button->addTarget(ControlEventTouchUpInside, [this] { events.push_back("upInside"); });
        button->addTarget(ControlEventTouchUpOutside, [this] { events.push_back("upOutside"); });
        button->addTarget(ControlEventTouchDown, [this](Control& sender) {
            events.push_back(sender.isHighlighted() ? "down(highlighted)" : "down");
        });
    }
    // A window made key registers with the shared Application, so it is reset after every test.
    void TearDown() override { Application::shared().resetForTesting(); }

    std::shared_ptr<Window> window;
    std::shared_ptr<Button> button;
    std::vector<std::string> events;
};

TEST_F(TouchTest, TouchUpInsideFiresOnlyWhenTheTouchEndsInside) {
    struct Case {
        const char* name;
        std::vector<Point> path;
        std::vector<std::string> expected;
    };
    // The button spans x 100..150 and y 100..130. The last case ends at x = 150, its maxX, and
    // expects upOutside, so a point at maxX counts as outside. A path that leaves and comes back
    // still ends inside. Every case also checks that the highlight has been cleared afterwards.
    const Case cases[] = {
        {"tap inside", {{120, 110}}, {"down(highlighted)", "upInside"}},
        {"tap outside", {{10, 10}}, {}},
        {"ends outside", {{120, 110}, {300, 300}}, {"down(highlighted)", "upOutside"}},
        {"leaves and comes back", {{120, 110}, {300, 300}, {125, 115}}, {"down(highlighted)", "upInside"}},
        {"ends on the edge just past the right side", {{120, 110}, {150, 110}}, {"down(highlighted)", "upOutside"}},
    };
    for (const auto& c : cases) {
        events.clear();
        if (c.path.size() == 1) window->sendTouch(c.path.front());
        else window->sendTouches(c.path);
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_FALSE(button->isHighlighted()) << c.name;
    }
}

TEST_F(TouchTest, DisabledOrHiddenButtonsDoNotFire) {
    // With the button first disabled and then hidden, it records nothing, not even touch-down.
    button->setEnabled(false);
    window->sendTouch({120, 110});
    button->setEnabled(true);
    button->setHidden(true);
    window->sendTouch({120, 110});
    EXPECT_TRUE(events.empty());
}

// Small controls take taps over at least 44 x 44 points about their centre: a tap
// that lands on no view goes to the nearest control whose area holds it, and a
// touch that ends inside that area is a tap. Bounds still win: a tap on a control
// is never taken by its neighbour's area.
TEST_F(TouchTest, SmallControlsTakeTapsOverAFingersArea) {
    // The fixture button is removed so only the bar's three small buttons can take taps. The bar
    // starts at window y 20, so each frame below lies 20 points higher than in window coordinates.
    button->removeFromSuperview();
    auto bar = std::make_shared<View>(Rect(0, 20, 320, 44));
    window->addSubview(bar);
    struct Small {
        const char* name;
        Rect frame;
    };
    // Worked area for "back": its frame is x 5..27 and window y 32..51.5, centred at (16, 41.75).
    // A 44-point square about that centre spans x -6..38 and y 19.75..63.75. That holds (0, 42),
    // (36, 42) and (16, 61) but not (40, 42). The squares of "myinfo" (centre x 230) and "search"
    // (centre x 265) overlap over x 243..252. There x 246 is nearer myinfo and x 249 nearer
    // search, while x 250 lies on search's own frame.
    const Small smalls[] = {{"back", {5, 12, 22, 19.5f}}, {"myinfo", {215, 10, 30, 23}}, {"search", {250, 10, 30, 23}}};
    std::vector<std::string> taps;
    std::vector<std::shared_ptr<Button>> buttons;
    for (const auto& small : smalls) {
        auto b = std::make_shared<Button>(small.frame);
        b->addTarget(ControlEventTouchUpInside, [&taps, name = small.name] { taps.push_back(name); });
        bar->addSubview(b);
        buttons.push_back(b);
    }
    struct Case {
        const char* name;
        std::vector<Point> path;  // window points
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"on the arrow", {{16, 42}}, {"back"}},
        {"10 points below the arrow", {{16, 61}}, {"back"}},
        {"left of the arrow, at the window's edge", {{0, 42}}, {"back"}},
        {"20 points right of the arrow's centre", {{36, 42}}, {"back"}},
        {"past the 44-point square", {{40, 42}}, {}},
        {"in the gap between two buttons, nearer the left one", {{246, 40}}, {"myinfo"}},
        {"in the gap between two buttons, nearer the right one", {{249, 40}}, {"search"}},
        {"on the edge of the right button's own frame", {{250, 40}}, {"search"}},
        {"began near, ended on the button", {{16, 61}, {16, 42}}, {"back"}},
        {"began on the button, ended near it", {{16, 42}, {30, 60}}, {"back"}},
        {"began on the button, ended far away", {{16, 42}, {160, 300}}, {}},
    };
    for (const auto& c : cases) {
        taps.clear();
        if (c.path.size() == 1) window->sendTouch(c.path.front());
        else window->sendTouches(c.path);
        EXPECT_EQ(taps, c.expected) << c.name;
    }

    // A disabled or hidden control takes no taps near it either.
    buttons[0]->setEnabled(false);
    buttons[1]->setHidden(true);
    taps.clear();
    // (16, 61) lies only in the disabled back button's square, and (230, 50) only in the hidden
    // myinfo button's square, so neither counts as a tap.
    window->sendTouch({16, 61});
    window->sendTouch({230, 50});
    EXPECT_TRUE(taps.empty());
}

TEST_F(TouchTest, HandlersMayRemoveThemselvesWhileFiring) {
    int token = 0, calls = 0;
    // `token` is captured by reference and assigned once addTarget returns, so the handler reads
    // the real id when it runs. Removing itself during the first firing leaves the second tap with
    // no handler.
    token = button->addTarget(ControlEventTouchUpInside, [&] {
        ++calls;
        button->removeTarget(token);
    });
    window->sendTouch({120, 110});
    window->sendTouch({120, 110});
    EXPECT_EQ(calls, 1);
}

TEST_F(TouchTest, DragOnScrollContentMovesTheOffsetAndCancelsTheButton) {
    // With content 1000 tall in a view 400 tall, the vertical offset rests between 0 and 600. The
    // button now moves with the scrolled content.
    auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 400));
    scroll->setContentSize({320, 1000});
    scroll->addSubview(button);  // button now inside the content
    window->addSubview(scroll);
    std::vector<std::pair<float, bool>> seen;  // offset y, dragging
    int token = scroll->addOffsetObserver([&](Point p) { seen.push_back({p.y, scroll->isDragging()}); });

    // The finger moves 100 points up in total, yet the offset ends at 50. Only movement after the
    // drag began scrolls. Once the drag takes the touch, the button gets no touch-up.
    window->sendTouches({{120, 110}, {120, 100}, {120, 60}, {120, 10}});
    EXPECT_EQ(events, (std::vector<std::string>{"down(highlighted)"})) << "no touch-up after a drag";
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(scroll->contentOffset().y, 50) << "moved by the distance after the drag began";
    EXPECT_FALSE(scroll->isDragging());
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.front().second);

    // Pulled past the top, it comes to rest at the top once released, and the
    // observers see that last change with dragging already off.
    seen.clear();
    // Moving the finger down pulls the content below offset 0. The second-last record is still
    // negative and taken while dragging. The last record is the settle back to 0, and by then
    // isDragging already reads false inside the observer.
    window->sendTouches({{10, 50}, {10, 70}, {10, 120}, {10, 200}});
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LT(seen[seen.size() - 2].first, 0) << "pulled down past the top while dragging";
    EXPECT_EQ(seen.back(), std::make_pair(0.0f, false));

    scroll->removeOffsetObserver(token);
    seen.clear();
    // The observer was removed, so this change reaches nobody.
    scroll->setContentOffset({0, 40});
    EXPECT_TRUE(seen.empty());
}

TEST_F(TouchTest, ContentInsetWidensTheRestingRange) {
    auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 400));
    // Content 300 tall fits inside the 400-tall view, and alwaysBounceVertical is what lets it be
    // dragged at all. The 60-point top inset moves the top of the resting range from 0 to -60.
    scroll->setContentSize({320, 300});
    scroll->setAlwaysBounceVertical(true);
    window->addSubview(scroll);
    scroll->setContentInset({60, 0, 0, 0});
    window->sendTouches({{10, 50}, {10, 70}, {10, 200}, {10, 260}});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -60}));
}

// A header that opens room at the top when the finger lifts (as pull-to-refresh
// headers do) keeps the content below it: the release is heard before the settling.
TEST_F(TouchTest, InsetWidenedAtTheReleaseHoldsTheSettledContent) {
    auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 400));
    scroll->setContentSize({320, 1000});
    window->addSubview(scroll);
    std::vector<std::pair<float, bool>> seen;
    scroll->addOffsetObserver([&](Point p) {
        seen.push_back({p.y, scroll->isDragging()});
        // The inset is widened at the first report with dragging off and the offset below -60,
        // which is the release at -130. Settling happens after that, so it uses the new 60 inset
        // and rests at -60 rather than 0.
        if (!scroll->isDragging() && p.y < -60) scroll->setContentInset({60, 0, 0, 0});
    });
    window->sendTouches({{10, 50}, {10, 70}, {10, 120}, {10, 200}});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -60}));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], std::make_pair(-130.0f, false)) << "the release, where the finger let go";

    // Driven from outside the touches, a drag behaves the same.
    scroll->setContentInset({});
    scroll->setContentOffset({0, 0});
    scroll->beginDragging();
    EXPECT_TRUE(scroll->isDragging());
    scroll->setContentOffset({0, -90});
    scroll->endDragging();
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -60}));
}

TEST_F(TouchTest, PagingSnapsToTheNearestPage) {
    auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
    // Content 960 wide in a 320-wide view gives pages at offsets 0, 320 and 640. The second drag
    // starts from page 320 and moves only 50 points, so it returns to 320.
    scroll->setContentSize({960, 480});
    scroll->setPagingEnabled(true);
    window->addSubview(scroll);
    window->sendTouches({{300, 200}, {280, 200}, {100, 200}, {50, 200}});  // 230 past the threshold
    EXPECT_EQ(scroll->contentOffset(), (Point{320, 0}));
    window->sendTouches({{300, 200}, {280, 200}, {250, 200}});  // a short drag springs back
    EXPECT_EQ(scroll->contentOffset(), (Point{320, 0}));
}

// Records the phase of each touch it is sent. With recognizeOnMove set, the first move takes the
// state from Possible to Began, which is how this recognizer claims the touch.
class RecordingRecognizer : public GestureRecognizer {
public:
    bool recognizeOnMove = false;
    std::vector<TouchPhase> phases;
    void touchesBegan(const Touch& t) override { phases.push_back(t.phase); }
    void touchesMoved(const Touch& t) override {
        phases.push_back(t.phase);
        if (recognizeOnMove && state() == State::Possible) setState(State::Began);
    }
    void touchesEnded(const Touch& t) override { phases.push_back(t.phase); }
    void touchesCancelled(const Touch& t) override { phases.push_back(t.phase); }
};

TEST_F(TouchTest, RecognizerThatRecognizesTakesTheTouchFromTheView) {
    auto recognizer = std::make_shared<RecordingRecognizer>();
    recognizer->recognizeOnMove = true;
    button->addGestureRecognizer(recognizer);
    // The three points give one phase each: Began, Moved at (121, 111), and Ended at the repeated
    // point. Even that one-point move triggers recognition, since touchesMoved checks no distance.
    window->sendTouches({{120, 110}, {121, 111}, {121, 111}});
    EXPECT_EQ(events, (std::vector<std::string>{"down(highlighted)"}));
    EXPECT_EQ(recognizer->phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended}));
    EXPECT_EQ(recognizer->state(), GestureRecognizer::State::Possible) << "reset after the touch";

    recognizer->recognizeOnMove = false;
    events.clear();
    window->sendTouch({120, 110});
    EXPECT_EQ(events, (std::vector<std::string>{"down(highlighted)", "upInside"}));
}

}  // namespace
}  // namespace kit
