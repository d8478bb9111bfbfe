/*
 * Exercises View. Autoresizing masks are checked against a fixed growth of the parent, and further
 * tests cover when layout passes run, subview ordering and reparenting, and depth-first tag
 * lookup. Hit testing is checked through hidden and non-interactive views, transforms and scrolled
 * bounds. The remaining tests cover frame, centre and bounds consistency, the window-only display
 * signal and animation completion through the run loop.
 */
#include <gtest/gtest.h>
#include "kit/foundation/run_loop.h"
#include "kit/ui/view.h"
#include "kit/ui/window.h"

namespace kit {
namespace {

std::shared_ptr<View> makeView(Rect frame) { return std::make_shared<View>(frame); }

// One row of the parameterised autoresizing table; `name` becomes the suffix of the test name.
struct AutoresizingCase {
    const char* name;
    unsigned mask;
    Rect expected;  // child (10, 20, 100, 50) in a 320 × 480 parent grown to 400 × 600
};

class AutoresizingTest : public ::testing::TestWithParam<AutoresizingCase> {};

// The parent grows by 80 in width and 120 in height, and the flexible parts named by the mask
// absorb that change.
TEST_P(AutoresizingTest, ChildFollowsParentSize) {
    auto parent = makeView({0, 0, 320, 480});
    auto child = makeView({10, 20, 100, 50});
    child->setAutoresizingMask(GetParam().mask);
    parent->addSubview(child);
    parent->setFrame({0, 0, 400, 600});
    EXPECT_EQ(child->frame(), GetParam().expected);
}

// Worked rows: FlexibleWidth adds all 80 to width 100, giving 180. FlexibleHeight adds 120 to 50,
// giving 170. FlexibleTopMargin moves y from 20 to 140, and FlexibleLeftMargin moves x from 10 to
// 90.
INSTANTIATE_TEST_SUITE_P(
    Masks, AutoresizingTest,
    ::testing::Values(AutoresizingCase{"None", AutoresizingNone, {10, 20, 100, 50}},
                      AutoresizingCase{"FlexibleWidth", AutoresizingFlexibleWidth, {10, 20, 180, 50}},
                      AutoresizingCase{"FlexibleHeight", AutoresizingFlexibleHeight, {10, 20, 100, 170}},
                      AutoresizingCase{"FlexibleTopMargin", AutoresizingFlexibleTopMargin, {10, 140, 100, 50}},
                      AutoresizingCase{"FlexibleLeftMargin", AutoresizingFlexibleLeftMargin, {90, 20, 100, 50}},
                      // The strip at the bottom: the top margin and the width follow.
                      AutoresizingCase{
                          "BottomStrip", AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin, {10, 140, 180, 50}},
                      // Both margins share the change in proportion to their sizes (10 and 210).
                      AutoresizingCase{"BothSideMargins",
                                       AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin,
                                       {10 + 80.0f * 10 / 220, 20, 100, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

// A move that keeps the size must not touch children. With autoresizesSubviews off, even a real
// size change leaves them alone.
TEST(ViewTest, AutoresizingAppliesOnlyWhenSizeChanges) {
    auto parent = makeView({0, 0, 320, 480});
    auto child = makeView({0, 0, 320, 100});
    child->setAutoresizingMask(AutoresizingFlexibleWidth);
    parent->addSubview(child);
    parent->setFrame({50, 50, 320, 480});  // moved, same size
    EXPECT_EQ(child->frame(), Rect(0, 0, 320, 100));
    parent->setAutoresizesSubviews(false);
    parent->setFrame({0, 0, 200, 480});
    EXPECT_EQ(child->frame(), Rect(0, 0, 320, 100));
}

// Counts layoutSubviews calls and stretches every child to its own width, so a pass shows in the
// child's frame.
class CountingLayoutView : public View {
public:
    using View::View;
    int passes = 0;
    void layoutSubviews() override {
        ++passes;
        for (auto& sub : subviews()) sub->setFrame({0, 0, bounds().width(), 10});
    }
};

TEST(ViewTest, LayoutRunsOnceOnALaterLoopTurn) {
    auto view = std::make_shared<CountingLayoutView>(Rect(0, 0, 100, 100));
    auto child = makeView({0, 0, 1, 1});
    view->addSubview(child);
    // Two requests before the loop turns schedule a single pass, because layoutScheduled_
    // suppresses the second one.
    view->setNeedsLayout();
    view->setNeedsLayout();
    EXPECT_EQ(view->passes, 0);
    RunLoop::runPending();
    EXPECT_EQ(view->passes, 1);
    EXPECT_EQ(child->frame(), Rect(0, 0, 100, 10));
    view->layoutIfNeeded();
    EXPECT_EQ(view->passes, 1) << "nothing pending, no pass";
}

TEST(ViewTest, ResizingAsksForLayoutAndLayoutIfNeededRunsItNow) {
    auto parent = makeView({0, 0, 300, 300});
    auto view = std::make_shared<CountingLayoutView>(Rect(0, 0, 100, 100));
    parent->addSubview(view);
    // A size change calls setNeedsLayout on the view, which schedules a pass on the main queue.
    view->setFrame({0, 0, 150, 100});
    parent->layoutIfNeeded();  // reaches pending subviews too
    EXPECT_EQ(view->passes, 1);
    RunLoop::runPending();
    EXPECT_EQ(view->passes, 1) << "the scheduled pass finds nothing left to do";
}

TEST(ViewTest, SubviewOrderOperations) {
    auto parent = makeView({0, 0, 100, 100});
    auto a = makeView({}), b = makeView({}), c = makeView({}), d = makeView({});
    parent->addSubview(a);
    parent->addSubview(b);
    parent->insertSubviewBelow(c, a);  // c a b
    parent->insertSubviewAbove(d, a);  // c a d b
    using List = std::vector<std::shared_ptr<View>>;
    EXPECT_EQ(parent->subviews(), (List{c, a, d, b}));
    parent->bringSubviewToFront(c);  // a d b c
    EXPECT_EQ(parent->subviews(), (List{a, d, b, c}));
    parent->insertSubviewAbove(a, c);  // moving within the same parent: d b c a
    EXPECT_EQ(parent->subviews(), (List{d, b, c, a}));

    auto other = makeView({});
    other->addSubview(b);  // adding elsewhere moves it
    // attach took b out of parent's list before adding it to other.
    EXPECT_EQ(parent->subviews(), (List{d, c, a}));
    EXPECT_EQ(b->superview(), other);
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_TRUE(other->subviews().empty());
}

// attach rejects both the cycle (b already holds a) and self-insertion, leaving the tree as it was
// built.
TEST(ViewTest, AViewCannotBecomeItsOwnAncestor) {
    auto a = makeView({}), b = makeView({});
    a->addSubview(b);
    b->addSubview(a);
    a->addSubview(a);
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(b->superview(), a);
}

TEST(ViewTest, ViewWithTagSearchesDepthFirst) {
    auto root = makeView({});
    auto a = makeView({}), a1 = makeView({}), b = makeView({});
    a1->setTag(7);
    b->setTag(7);
    a->addSubview(a1);
    root->addSubview(a);
    root->addSubview(b);
    // a and its child a1 are visited before b, so the depth-first walk finds a1 first.
    EXPECT_EQ(root->viewWithTag(7), a1);
    EXPECT_EQ(root->viewWithTag(8), nullptr);
    EXPECT_EQ(root->viewWithTag(0), root) << "untagged views have tag 0, the root included";
}

TEST(ViewTest, HitTestSkipsHiddenAndTakesTranslationAndBoundsIntoAccount) {
    auto root = makeView({0, 0, 320, 480});
    auto back = makeView({0, 0, 100, 100});
    auto front = makeView({0, 0, 100, 100});
    root->addSubview(back);
    root->addSubview(front);
    // front was added last, and the reverse traversal tries it first.
    EXPECT_EQ(root->hitTest({50, 50}), front);
    front->setHidden(true);
    EXPECT_EQ(root->hitTest({50, 50}), back);
    back->setUserInteractionEnabled(false);
    // Both children refuse the point, so the interactive root, which contains it, returns itself.
    EXPECT_EQ(root->hitTest({50, 50}), root);

    front->setHidden(false);
    front->setTransform(Transform::translation(200, 0));  // drawn at 200..300
    EXPECT_EQ(root->hitTest({250, 50}), front);
    // With front shifted away and back non-interactive, only the root contains (50, 50).
    EXPECT_EQ(root->hitTest({50, 50}), root);

    auto content = makeView({0, 150, 50, 50});
    auto scroller = makeView({0, 0, 100, 100});
    scroller->addSubview(content);
    root->addSubview(scroller);
    scroller->setBounds({0, 150, 100, 100});  // scrolled down by 150
    // Scroller's bounds origin at y 150 turns window point (10, 10) into (10, 160), which is (10,
    // 10) inside content at y 150.
    EXPECT_EQ(root->hitTest({10, 10}), content);
    // Content's origin goes back through scroller's bounds offset: y = 0 + 150 − 150 = 0.
    EXPECT_EQ(content->convertPointTo({0, 0}, nullptr), (Point{0, 0}));
}

TEST(ViewTest, CenterAndFrameStayConsistent) {
    // The width is not a round number, so the frame must store it unrounded for these equalities
    // to hold.
    auto v = makeView({212, 25, 21.818182f, 15});
    EXPECT_EQ(v->frame(), Rect(212, 25, 21.818182f, 15)) << "frames keep their exact values";
    v->setCenter({50, 50});
    // y is 50 − 15/2 = 42.5, and x keeps the fractional half-width.
    EXPECT_EQ(v->frame().origin, (Point{50 - 21.818182f / 2, 42.5f}));
    // setBounds recomputes the origin from the old centre, so the frame shrinks around (50, 50).
    v->setBounds({0, 0, 10, 10});
    EXPECT_EQ(v->center(), (Point{50, 50})) << "a bounds change keeps the centre";
}

TEST(ViewTest, DisplaySignalFiresOnlyForViewsOnAWindow) {
    int signals = 0;
    auto token = DisplaySignal::connect([&] { ++signals; });
    auto loose = makeView({0, 0, 10, 10});
    // A view without a window still calls changed(), but nothing is emitted.
    loose->setHidden(true);
    EXPECT_EQ(signals, 0);
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    // The window's own changed() emits, because window() of a Window is itself.
    window->addSubview(loose);
    int afterAdd = signals;
    EXPECT_GT(afterAdd, 0);
    loose->setNeedsDisplay();
    EXPECT_GT(signals, afterAdd);
    // Handlers live in a process-wide map, so the token must be disconnected before `signals` goes
    // out of scope.
    DisplaySignal::disconnect(token);
}

TEST(ViewTest, AnimationAppliesAtOnceAndCompletesAfterItsDuration) {
    auto v = makeView({0, 0, 10, 10});
    bool done = false;
    View::animate(
        0, [&] { v->setAlpha(0); }, [&](bool finished) { done = finished; });
    // Duration 0 must call the completion synchronously with finished set to true.
    EXPECT_TRUE(done) << "duration 0 completes at once";
    EXPECT_EQ(v->alpha(), 0);

    done = false;
    View::animate(
        0.05, [&] { v->setAlpha(1); }, [&](bool finished) { done = finished; });
    EXPECT_EQ(v->alpha(), 1) << "final values apply at once";
    EXPECT_FALSE(done);
    // The completion arrives on a later loop turn, after about 0.05 s.
    EXPECT_TRUE(RunLoop::runUntil([&] { return done; }, 30));
}

}  // namespace
}  // namespace kit
