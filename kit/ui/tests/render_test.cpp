/*
 * Renders view trees to images and samples pixels to check what is drawn: backgrounds, hidden
 * views, alpha blending, transforms, clipping and scale. A last test counts text layouts. It shows
 * that a label reuses its layout across repeated draws and lays out again only when its text or
 * width changes.
 */
#include <gtest/gtest.h>
#include "kit/ui/rendering.h"
#include "kit/ui/label.h"
#include "kit/ui/view.h"

namespace kit {
namespace {

// A 40 × 40 red view with a blue square at (10, 10), a hidden green one over it,
// and a half-transparent white strip along the bottom.
struct Tree {
    std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, 40, 40));
    std::shared_ptr<View> blue = std::make_shared<View>(Rect(10, 10, 10, 10));
    std::shared_ptr<View> hidden = std::make_shared<View>(Rect(10, 10, 10, 10));
    std::shared_ptr<View> strip = std::make_shared<View>(Rect(0, 30, 40, 10));
    Tree() {
        root->setBackgroundColor(Color::rgb(1, 0, 0));
        blue->setBackgroundColor(Color::rgb(0, 0, 1));
        hidden->setBackgroundColor(Color::rgb(0, 1, 0));
        hidden->setHidden(true);
        strip->setBackgroundColor(Color::white(1));
        strip->setAlpha(0.5f);
        root->addSubview(blue);
        root->addSubview(hidden);
        root->addSubview(strip);
    }
};

// Compares all four channels within 0.02 so small rounding in the blend does not fail a check; the
// what argument names the sample in any failure message.
void expectColor(const Image& image, int x, int y, Color expected, const char* what) {
    Color c = image.pixel(x, y);
    const float tolerance = 0.02f;
    EXPECT_NEAR(c.red, expected.red, tolerance) << what;
    EXPECT_NEAR(c.green, expected.green, tolerance) << what;
    EXPECT_NEAR(c.blue, expected.blue, tolerance) << what;
    EXPECT_NEAR(c.alpha, expected.alpha, tolerance) << what;
}

TEST(RenderTest, DrawsTheTreeWithHiddenAndAlpha) {
    Tree tree;
    auto image = renderToImage(*tree.root);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 40);
    expectColor(*image, 2, 2, Color::rgb(1, 0, 0), "background");
    expectColor(*image, 15, 15, Color::rgb(0, 0, 1), "subview; the hidden one over it is not drawn");
    expectColor(*image, 20, 15, Color::rgb(1, 0, 0), "just right of the subview");
    // White at alpha 0.5 over red blends each channel as 0.5 × 1 + 0.5 × old. Red stays at 1,
    // while green and blue go from 0 to 0.5.
    expectColor(*image, 5, 35, Color::rgb(1, 0.5f, 0.5f), "white at half alpha over red");
}

TEST(RenderTest, TransformsClippingAndScale) {
    Tree tree;
    tree.blue->setTransform(Transform::translation(10, 0));   // now at 20..30
    auto child = std::make_shared<View>(Rect(5, 5, 20, 20));  // spills out of blue
    child->setBackgroundColor(Color::rgb(0, 1, 0));
    tree.blue->addSubview(child);
    tree.blue->setClipsToBounds(true);
    // Scale 2 doubles the pixel size, so each point coordinate is multiplied by 2 when sampled.
    auto image = renderToImage(*tree.root, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 80);
    // The point (22, 12) is inside blue's moved frame, which runs from 20 to 30, but left of the
    // child, which starts at 20 + 5 = 25.
    expectColor(*image, 2 * 22, 2 * 12, Color::rgb(0, 0, 1), "moved by the translation");
    expectColor(*image, 2 * 27, 2 * 17, Color::rgb(0, 1, 0), "child inside the clip");
    // The point (32, 22) lies in the child's unclipped area, which runs from 25 to 45, but outside
    // blue, so the root's red shows.
    expectColor(*image, 2 * 32, 2 * 22, Color::rgb(1, 0, 0), "child clipped outside its parent");
}

}  // namespace
}  // namespace kit

// A label lays its text out once per text and size, however often it is drawn
// (the alert's bounce draws every frame); a new text or width lays out again.
TEST(LabelDrawing, LaysOutOncePerTextAndSize) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "第" + std::to_string(i) + "行：修复了一些问题。\n";
    auto label = std::make_shared<kit::Label>();
    label->setNumberOfLines(0);
    label->setLineBreakMode(kit::LineBreak::WordWrap);
    label->setText(text);
    kit::Size size = label->sizeThatFits({240, kit::kUnlimited});
    label->setFrame(kit::Rect(0, 0, 240, size.height));
    // layoutCount is a global counter, so the test compares differences rather than totals.
    auto before = kit::TextLayout::layoutCount();
    for (int frame = 0; frame < 30; ++frame) {
        ASSERT_TRUE(kit::renderToImage(*label));
        EXPECT_EQ(label->sizeThatFits({240, kit::kUnlimited}), size);
    }
    // Thirty draws and thirty measurements together may lay out at most once.
    EXPECT_LE(kit::TextLayout::layoutCount() - before, 1u);

    before = kit::TextLayout::layoutCount();
    label->setText(text + "！");
    kit::renderToImage(*label);
    kit::renderToImage(*label);
    // A new text lays out once, and the second draw reuses that layout.
    EXPECT_EQ(kit::TextLayout::layoutCount() - before, 1u);
    label->setFrame(kit::Rect(0, 0, 200, size.height));
    kit::renderToImage(*label);
    // Narrowing the frame from 240 to 200 forces one more layout.
    EXPECT_EQ(kit::TextLayout::layoutCount() - before, 2u);
}
