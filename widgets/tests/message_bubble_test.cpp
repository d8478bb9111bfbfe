/*
 * Checks MessageBubbleView in both of its forms. A text bubble fits around its wrapped title,
 * grows by the content insets and moves its origin to (-21, -8). A picture bubble takes the size
 * it is given. Rendered pixels show which side the body reaches for each tail direction, and a
 * long press shows the highlighted background until the shared menu hides.
 */
#include "widgets/MessageBubbleView.h"

#include <gtest/gtest.h>
#include "kit/foundation/run_loop.h"
#include "kit/graphics/image_context.h"
#include "kit/ui/application.h"
#include "kit/ui/menu_controller.h"
#include "kit/ui/rendering.h"
#include "kit/ui/window.h"

namespace {

using kit::Color;

// Passed as the normal colour, with kRed as the highlight, as the long-press test reads them back.
const Color kBlue = Color::rgb(0, 0, 1);
const Color kRed = Color::rgb(1, 0, 0);

// Whether the rendered pixel is (nearly) opaque.
bool opaque(const kit::ImagePtr& image, int x, int y) { return image->pixel(x, y).alpha > 0.9f; }

class MessageBubbleTest : public ::testing::Test {
protected:
    void SetUp() override { kit::View::setAnimationsImmediate(true); }
    void TearDown() override {
        // The menu controller is shared between tests, so it is hidden here without animation
        // before the application is reset.
        kit::MenuController::sharedMenuController().setMenuVisible(false, false);
        kit::Application::shared().resetForTesting();
        kit::View::setAnimationsImmediate(false);
    }
    // A fitted text bubble, laid out.
    std::shared_ptr<MessageBubbleView> textBubble(const std::string& text, int tail) {
        auto bubble = MessageBubbleView::initWithText(text, kBlue, kRed, tail);
        // The bubble is fitted before layout so the title label is placed within the fitted
        // bounds.
        bubble->sizeToFit();
        bubble->layoutIfNeeded();
        return bubble;
    }
};

TEST_F(MessageBubbleTest, FittingPutsTheOriginAtMinus21Minus8AndTheTextInside) {
    auto bubble =
        MessageBubbleView::initWithText("你好，这是一条比较长的消息，会在两百多点处折行显示出来。", kBlue, kRed, 0);
    bubble->setFrame({50, 70, 10, 10});
    kit::Size text = bubble->textSize();
    EXPECT_GT(text.height, 20) << "wrapped onto a second line";
    EXPECT_LE(text.width, 211.2f);
    bubble->sizeToFit();
    // The size adds 13 + 21 = 34 across and 8 + 8 = 16 down, and the (50, 70) origin set before is
    // not kept.
    EXPECT_EQ(bubble->frame(), kit::Rect(-21, -8, text.width + 34, text.height + 16));
    EXPECT_EQ(bubble->backgroundImageView()->frame(), bubble->bounds()) << "the background grows with the bubble";
    EXPECT_EQ(bubble->bubbleImageView()->frame(), bubble->bounds());
    bubble->layoutIfNeeded();
    EXPECT_EQ(bubble->titleLabel()->frame(), kit::Rect(18, 8, text.width, text.height));
    EXPECT_EQ(bubble->titleLabel()->preferredMaxLayoutWidth(), 200);
}

TEST_F(MessageBubbleTest, WithoutTextItSizesToItsImageSize) {
    auto bubble = MessageBubbleView::initWithText("", kBlue, kRed, 0);
    bubble->setFrame({5, 6, 7, 8});
    // With empty text the fit is zero whatever space is offered, and the frame keeps its (5, 6)
    // origin.
    EXPECT_EQ(bubble->sizeThatFits({300, 300}), (kit::Size{0, 0}));
    bubble->sizeToFit();
    EXPECT_EQ(bubble->frame(), kit::Rect(5, 6, 0, 0)) << "only the plain fitting";
    bubble->titleLabel()->setFrame({1, 2, 3, 4});
    bubble->layoutSubviews();
    EXPECT_EQ(bubble->titleLabel()->frame(), kit::Rect(1, 2, 3, 4)) << "the label is left alone";

    // A picture bubble with no image still fits to the size it was given, and it has no title
    // label.
    auto picture = MessageBubbleView::initWithImage(nullptr, 0, {90, 40});
    picture->sizeToFit();
    EXPECT_EQ(picture->frame().size, (kit::Size{90, 40}));
    EXPECT_EQ(picture->titleLabel(), nullptr);
}

// The bubble's tail (bottom corner, outside the body) is drawn on the right as
// the picture is, on the left when mirrored.
TEST_F(MessageBubbleTest, TailDirectionMirrorsEachForm) {
    struct Case {
        int tail;
        bool textMirrored;
        kit::EdgeInsets insets;
        bool pictureMirrored;
    };
    // Tail 1 mirrors the text form, while the picture form is mirrored for every tail except 0, so
    // tails 2 and -1 split the two forms.
    const Case cases[] = {
        {0, false, {8, 13, 8, 21}, false},
        {1, true, {8, 21, 8, 13}, true},
        {2, false, {8, 13, 8, 21}, true},
        {-1, false, {8, 13, 8, 21}, true},
    };
    // An opaque green photo, so the picture inside the shape can be told apart from the clear
    // outside.
    kit::ImageContext solid({120, 80}, 1, true);
    solid.context().fillRect({0, 0, 120, 80}, Color::rgb(0, 0.6f, 0));
    kit::ImagePtr photo = solid.image();
    for (const auto& c : cases) {
        SCOPED_TRACE("tail " + std::to_string(c.tail));
        auto bubble = textBubble("消息", c.tail);
        EXPECT_EQ(bubble->contentInsets(), c.insets);
        auto shot = kit::renderToImage(*bubble);
        int w = shot->pixelWidth(), h = shot->pixelHeight();
        // At mid-height the tail's side is clear 3 pixels in from its edge, while the other side
        // is opaque 2 pixels in.
        EXPECT_EQ(opaque(shot, w - 3, h / 2), c.textMirrored) << "right edge of the body";
        EXPECT_EQ(opaque(shot, 2, h / 2), !c.textMirrored) << "left edge of the body";

        auto picture = MessageBubbleView::initWithImage(photo, c.tail, {100, 60});
        picture->setFrame({0, 0, 100, 60});
        auto drawn = kit::renderToImage(*picture);
        EXPECT_EQ(opaque(drawn, 97, 30), c.pictureMirrored);
        EXPECT_EQ(opaque(drawn, 2, 30), !c.pictureMirrored);
        EXPECT_EQ(opaque(drawn, c.pictureMirrored ? 97 : 2, 30), true);
        // A green channel near 0.6 at the centre shows that the photo itself is drawn inside the
        // shape.
        EXPECT_NEAR(drawn->pixel(50, 30).green, 0.6f, 0.08f) << "the picture inside the shape";
    }
}

TEST_F(MessageBubbleTest, LongPressHighlightsUntilTheMenuHides) {
    auto window = std::make_shared<kit::Window>(kit::Rect(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto holder = std::make_shared<kit::View>(kit::Rect(60, 200, 250, 100));
    window->addSubview(holder);
    auto bubble = textBubble("长按复制这段文字", 0);
    holder->addSubview(bubble);
    window->layoutIfNeeded();
    auto middle = [&] {
        auto shot = kit::renderToImage(*bubble);
        return shot->pixel(6, shot->pixelHeight() / 2);  // inside the body, left of the text
    };
    Color normal = middle();
    EXPECT_NEAR(normal.blue, 0.95f, 0.06f);
    EXPECT_LT(normal.red, 0.1f);

    // The holder offsets the bubble within the window, so the label's centre is converted into
    // window coordinates for the touch.
    kit::Rect label = bubble->titleLabel()->convertRectTo(bubble->titleLabel()->bounds(), nullptr);
    kit::Point at{label.midX(), label.midY()};
    window->beginTouch(at);
    // The menu opens only once the press has been held, so the run loop is turned until the menu
    // shows.
    ASSERT_TRUE(kit::RunLoop::runUntil([] { return kit::MenuController::sharedMenuController().isMenuVisible(); }, 30));
    window->moveTouch({at.x + 3, at.y});
    window->moveTouch({at.x + 6, at.y});
    window->endTouch({at.x + 6, at.y});
    // Lifting the finger does not end the highlight, which lasts while the menu is up.
    EXPECT_EQ(bubble->backgroundImageView()->image(), bubble->backgroundImageHighlighted());
    Color highlighted = middle();
    EXPECT_NEAR(highlighted.red, 0.95f, 0.06f) << "the highlight colour while the menu is up";
    EXPECT_LT(highlighted.blue, 0.1f);

    // The menu hides with animation, but SetUp made animations immediate, so the normal image is
    // back at once.
    kit::MenuController::sharedMenuController().setMenuVisible(false, true);
    EXPECT_EQ(bubble->backgroundImageView()->image(), bubble->backgroundImageNormal());
    EXPECT_EQ(middle(), normal);
}

}  // namespace
