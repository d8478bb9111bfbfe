// The bubble badge: insets and picture by tail direction, the two tinted
// backgrounds, its title, and how it fits around the title.
#include <gtest/gtest.h>

#include "kit/foundation/paths.h"
#include "tests/support/pixels.h"
#include "kit/graphics/text.h"
#include "kit/ui/rendering.h"
#include "widgets/TextMessageBubbleViewButton.h"

using namespace kit;

namespace {

const Color white = Color::white(1);
const Color blueHighlight = Color::rgb(0.270588f, 0.545098f, 1.0f);

class BubbleTest : public testing::Test {
protected:
    void SetUp() override { Paths::setResourcesDir(KELVA_SOURCE_DIR "/resources"); }

    static std::shared_ptr<TextMessageBubbleViewButton> bubble(const std::optional<std::string>& text, int tail = 0,
                                                               float maxWidth = 100) {
        return std::make_shared<TextMessageBubbleViewButton>(text, white, blueHighlight, tail, maxWidth);
    }
    static Size oneLine(const std::string& text) {
        return measureText(text, Font::systemFont(12), {kUnlimited, kUnlimited}, LineBreak::Clip, 1);
    }
};


TEST_F(BubbleTest, TailDirectionChoosesInsetsAndMirroring) {
    struct Case {
        int tail;
        EdgeInsets insets;
        ImageOrientation orientation;
    };
    const Case cases[] = {
        {0, {8, 13, 8, 21}, ImageOrientation::Up},
        {1, {8, 21, 8, 13}, ImageOrientation::UpMirrored},
        {2, {8, 13, 8, 21}, ImageOrientation::Up},
        {-1, {8, 13, 8, 21}, ImageOrientation::Up},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        auto b = bubble("1", c.tail);
        EXPECT_EQ(b->contentInsets(), c.insets);
        EXPECT_EQ(b->maxWidth(), 100);
        for (unsigned state : {unsigned(ControlStateNormal), unsigned(ControlStateHighlighted)}) {
            ImagePtr background = b->backgroundImageForState(state);
            ASSERT_NE(background, nullptr);
            EXPECT_EQ(background->orientation(), c.orientation);
            EXPECT_EQ(background->scale(), 1);
            EXPECT_TRUE(background->isResizable());
            EXPECT_EQ(background->capInsets(), (EdgeInsets{13, 13, 13, 21}));
        }
        // The tail's tip is the bottom corner on the tail's side; the other bottom corner is clear.
        ImagePtr normal = b->backgroundImageForState(ControlStateNormal);
        int w = normal->pixelWidth(), h = normal->pixelHeight();
        int tipX = c.orientation == ImageOrientation::UpMirrored ? 1 : w - 2;
        int otherX = c.orientation == ImageOrientation::UpMirrored ? w - 1 : 0;
        EXPECT_GT(normal->pixel(tipX, h - 1).alpha, 0.2f) << normal->pixel(tipX, h - 1);
        EXPECT_EQ(normal->pixel(otherX, h - 1).alpha, 0);
    }
}

TEST_F(BubbleTest, BackgroundsAreTheMaskTintedPerStateAndTheTitleIsOrange) {
    auto b = bubble("7");
    ImagePtr normal = b->backgroundImageForState(ControlStateNormal);
    ImagePtr highlighted = b->backgroundImageForState(ControlStateHighlighted);
    EXPECT_TRUE(near(normal->pixel(15, 15), white)) << normal->pixel(15, 15);
    EXPECT_TRUE(near(highlighted->pixel(15, 15), blueHighlight)) << highlighted->pixel(15, 15);
    EXPECT_EQ(b->titleForState(ControlStateNormal), "7");
    EXPECT_EQ(b->titleColorForState(ControlStateNormal), Color::rgb(1, 0.5f, 0, 1));
    EXPECT_EQ(b->titleFont(), Font::systemFont(12));
    EXPECT_EQ(b->titleNumberOfLines(), 0);
    EXPECT_EQ(b->titleLineBreakMode(), LineBreak::WordWrap);
    EXPECT_EQ(b->backgroundColor(), Color::clear());

    // Drawn: the body white in the normal state, blue while highlighted, the
    // corner outside the outline clear, the stretched middle of a wide bubble solid.
    b->setFrame({0, 0, 90, 40});
    ImagePtr shown = renderToImage(*b);
    EXPECT_TRUE(near(shown->pixel(45, 3), white)) << shown->pixel(45, 3);  // top edge, in the stretched middle
    EXPECT_EQ(shown->pixel(0, 0).alpha, 0);
    b->setHighlighted(true);
    shown = renderToImage(*b);
    EXPECT_TRUE(near(shown->pixel(45, 3), blueHighlight)) << shown->pixel(45, 3);
}

TEST_F(BubbleTest, FitsAroundItsTitleGrownByTheInsets) {
    // One digit: one line, 34 wider and 16 taller than the text, moved 13 left and 8 up.
    auto b = bubble("1");
    b->setFrame({100, 50, 0, 0});
    Size text = b->textSize();
    EXPECT_EQ(text, oneLine("1"));
    b->sizeToFit();
    EXPECT_EQ(b->frame(), Rect(87, 42, text.width + 34, text.height + 16));

    // The mirrored bubble moves 21 left instead.
    auto mirrored = bubble("1", 1);
    mirrored->setFrame({100, 50, 0, 0});
    mirrored->sizeToFit();
    EXPECT_EQ(mirrored->frame(), Rect(79, 42, text.width + 34, text.height + 16));

    // No title: the insets alone.
    auto empty = bubble(std::nullopt);
    EXPECT_EQ(empty->textSize(), (Size{0, 0}));
    empty->sizeToFit();
    EXPECT_EQ(empty->frame(), Rect(-13, -8, 34, 16));

    // A long title wraps at 100 - 13 - 21 = 66 points.
    std::string longTitle = "新消息 new messages waiting for you";
    ASSERT_GT(oneLine(longTitle).width, 66);
    auto wrapped = bubble(longTitle);
    Size size = wrapped->textSize();
    EXPECT_LE(size.width, 66);
    EXPECT_GE(size.height, 2 * oneLine("1").height);
    wrapped->sizeToFit();
    EXPECT_LE(wrapped->frame().width(), 100);
    EXPECT_EQ(wrapped->frame().height(), size.height + 16);
}

TEST_F(BubbleTest, SizeToFitLaysTheImageViewOverTheBounds) {
    auto b = bubble("12");
    EXPECT_EQ(b->bubbleImageView(), nullptr);
    b->sizeToFit();  // without an image view too
    auto overlay = std::make_shared<ImageView>(Rect(3, 3, 1, 1));
    b->setBubbleImageView(overlay);
    b->setFrame({40, 40, 0, 0});
    b->sizeToFit();
    EXPECT_EQ(overlay->frame(), Rect(0, 0, b->frame().width(), b->frame().height()));
    // sizeThatFits answers the text size whatever it is given.
    EXPECT_EQ(b->sizeThatFits({1, 1}), b->textSize());
    EXPECT_EQ(b->sizeThatFits({500, 500}), b->textSize());
}

}  // namespace
