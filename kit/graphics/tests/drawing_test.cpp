/*
 * Draws into bitmap and image contexts and reads pixels back to check stretching, mirroring,
 * nine-part resizing, mask clipping and the conversion of point sizes and scales into whole
 * pixels. Pictures are built with paintedImage, and colours are compared with near, a tolerant
 * match. BitmapContext is the destination, and its pixel reads are the checks.
 */
#include <gtest/gtest.h>

#include "kit/graphics/image_context.h"
#include "tests/support/pixels.h"

namespace kit {
namespace {

const Color red = Color::rgb(1, 0, 0), green = Color::rgb(0, 1, 0), blue = Color::rgb(0, 0, 1), white = Color::white(1),
            clear = Color::clear();

// 30 x 30 in nine 10 x 10 parts, each its own colour.
Color partColor(int col, int row) { return Color::rgb(col / 2.f, row / 2.f, 1); }
// The scale divides the 30 pixels into points, so nineParts(2) is 15 x 15 points.
ImagePtr nineParts(float scale = 1) {
    return paintedImage(
        30, 30, [](int x, int y) { return partColor(x / 10, y / 10); }, scale);
}

// With 10-point caps on a 100 x 60 target, the left cap spans x 0..9, the right cap 90..99, the
// top rows 0..9 and the bottom rows 50..59. Everything between comes from the stretched middle,
// and the cases sit on both sides of each seam.
TEST(ResizableImage, StretchesTheMiddleAndKeepsTheCaps) {
    BitmapContext bitmap(100, 60);
    bitmap.context().drawImage(*nineParts()->resizable({10, 10, 10, 10}), Rect(0, 0, 100, 60));
    struct Case {
        int x, y, col, row;
    } cases[] = {
        {0, 0, 0, 0},  {9, 9, 0, 0},   {10, 9, 1, 0},  {89, 9, 1, 0}, {90, 9, 2, 0},  {99, 0, 2, 0},
        {0, 10, 0, 1}, {50, 30, 1, 1}, {99, 49, 2, 1}, {0, 50, 0, 2}, {50, 59, 1, 2}, {99, 59, 2, 2},
    };
    for (auto c : cases)
        EXPECT_TRUE(near(bitmap.pixel(c.x, c.y), partColor(c.col, c.row)))
            << "at " << c.x << "," << c.y << ": " << bitmap.pixel(c.x, c.y);
}

TEST(ResizableImage, CapsAreInPointsAtScaleTwo) {
    // 30 pixels at scale 2 are 15 points; caps of 5 points are the outer 10 pixels.
    BitmapContext bitmap(60, 20);
    bitmap.context().drawImage(*nineParts(2)->resizable({5, 5, 5, 5}), Rect(0, 0, 60, 20));
    // A 5-point cap covers target columns 0..4 and 55..59, so column 4 is still the cap and column
    // 5 is already the middle.
    EXPECT_TRUE(near(bitmap.pixel(4, 10), partColor(0, 1)));
    EXPECT_TRUE(near(bitmap.pixel(5, 10), partColor(1, 1)));
    EXPECT_TRUE(near(bitmap.pixel(55, 10), partColor(2, 1)));
}

TEST(ResizableImage, MirroredKeepsTheCapsInPlace) {
    // Caps apply to the picture as shown: the mirrored right column now sits at the left.
    auto mirrored = nineParts()->withScale(1, ImageOrientation::UpMirrored)->resizable({10, 10, 10, 10});
    BitmapContext bitmap(100, 30);
    bitmap.context().drawImage(*mirrored, Rect(0, 0, 100, 30));
    // Column 2 lies in the left cap, which after mirroring holds the source's right column (part
    // 2); column 97 shows part 0.
    EXPECT_TRUE(near(bitmap.pixel(2, 15), partColor(2, 1)));
    EXPECT_TRUE(near(bitmap.pixel(97, 15), partColor(0, 1)));
}

// The 2 x 1 picture stretched into 20 points gives red at 0..9 and blue at 10..19, and the
// mirrored copy in the second rect puts blue first.
TEST(ImageDrawing, StretchesIntoTheRectAndMirrors) {
    auto halves = paintedImage(2, 1, [](int x, int) { return x == 0 ? red : blue; });
    BitmapContext bitmap(40, 10);
    bitmap.context().drawImage(*halves, Rect(0, 0, 20, 10));
    bitmap.context().drawImage(*halves->withScale(1, ImageOrientation::UpMirrored), Rect(20, 0, 20, 10));
    EXPECT_TRUE(near(bitmap.pixel(1, 5), red));
    EXPECT_TRUE(near(bitmap.pixel(18, 5), blue));
    EXPECT_TRUE(near(bitmap.pixel(21, 5), blue));
    EXPECT_TRUE(near(bitmap.pixel(38, 5), red));
    // Pixel reads of a mirrored image follow the picture as shown, so column 0 is the source's
    // blue column.
    EXPECT_EQ(halves->withScale(1, ImageOrientation::UpMirrored)->pixel(0, 0), blue);
}

TEST(MaskClipping, PaintsOnlyWhereTheMaskHasAlpha) {
    // Mask: opaque left half, transparent right half, half-transparent bottom-left corner.
    auto mask = paintedImage(10, 10, [](int x, int y) {
        if (x >= 5) return clear;
        return y >= 8 ? Color::white(1, 0.5f) : white;
    });
    BitmapContext bitmap(20, 20);
    auto& context = bitmap.context();
    context.save();
    context.clipToMask(Rect(0, 0, 20, 20), *mask);  // stretched twice its size
    // The fill is larger than the bitmap, and only what the mask lets through lands.
    context.fillRect(Rect(0, 0, 30, 30), green);
    context.restore();
    context.fillRect(Rect(19, 19, 1, 1), red);  // after restore, no mask

    EXPECT_TRUE(near(bitmap.pixel(2, 2), green));
    // (8, 10) maps to mask pixel (4, 5), which is in the last opaque column.
    EXPECT_TRUE(near(bitmap.pixel(8, 10), green));
    EXPECT_TRUE(near(bitmap.pixel(12, 2), clear));
    // (2, 18) maps to mask row 9, which is half transparent, so the green comes out at half alpha.
    EXPECT_TRUE(near(bitmap.pixel(2, 18), Color::rgb(0, 1, 0, 0.5f)));
    // Inside the mask this corner would stay clear, so red here shows that restore dropped the
    // clip.
    EXPECT_TRUE(near(bitmap.pixel(19, 19), red));
}

TEST(MaskClipping, NothingOutsideTheMaskRectAndImagesAreMaskedToo) {
    auto mask = paintedImage(4, 4, [](int, int) { return white; });
    auto picture = paintedImage(1, 1, [](int, int) { return blue; });
    BitmapContext bitmap(20, 20);
    auto& context = bitmap.context();
    // The mask rect covers only 5..15, so the picture drawn over the whole bitmap must show inside
    // it and nowhere else.
    context.clipToMask(Rect(5, 5, 10, 10), *mask);
    context.drawImage(*picture, Rect(0, 0, 20, 20));
    EXPECT_TRUE(near(bitmap.pixel(10, 10), blue));
    EXPECT_TRUE(near(bitmap.pixel(2, 10), clear));
    EXPECT_TRUE(near(bitmap.pixel(17, 17), clear));
}

// Pixel sizes are the point size times the scale, rounded up: 10.6 and 10.2 give 11, and 240/11 at
// scale 2 is about 43.6, which gives 44. A zero or negative side makes the context invalid and its
// image null.
TEST(ImageContexts, SizesAndScales) {
    struct Case {
        Size size;
        float scale;
        int w, h;
        bool valid;
    } cases[] = {
        {{10, 10}, 1, 10, 10, true},         {{10.6f, 10.2f}, 1, 11, 11, true},  // partial pixels are kept
        {{240.f / 11, 15}, 2, 44, 30, true}, {{0, 10}, 1, 0, 0, false},         {{-3, 10}, 1, 0, 0, false},
    };
    for (auto c : cases) {
        ImageContext context(c.size, c.scale);
        EXPECT_EQ(context.isValid(), c.valid);
        auto image = context.image();
        ASSERT_EQ(image != nullptr, c.valid);
        if (!image) continue;
        EXPECT_EQ(image->pixelWidth(), c.w);
        EXPECT_EQ(image->pixelHeight(), c.h);
        EXPECT_EQ(image->scale(), c.scale);
    }
    // A BitmapContext with a zero side is invalid too and makes no image.
    EXPECT_FALSE(BitmapContext(0, 5).isValid());
    EXPECT_EQ(BitmapContext(0, 5).makeImage(), nullptr);
}

TEST(ImageContexts, DrawsInPointsAndSnapshotsAreCopies) {
    // An opaque context starts out black, as the first check shows.
    ImageContext context({10, 10}, 2, /*opaque*/ true);
    EXPECT_TRUE(near(context.pixel(0, 0), Color::rgb(0, 0, 0)));
    context.context().fillRect(Rect(5, 0, 5, 10), red);  // the right half: pixels 10..19
    // This snapshot must not see the blue fill that follows.
    auto before = context.image();
    context.context().fillRect(Rect(0, 0, 10, 10), blue);
    EXPECT_TRUE(near(before->pixel(9, 5), Color::rgb(0, 0, 0)));
    // At scale 2, pixel 10 is the first of the red half while pixel 9 stays black, and the size is
    // still given in points.
    EXPECT_TRUE(near(before->pixel(10, 5), red));
    EXPECT_EQ(before->size(), (Size{10, 10}));
}

TEST(ImageContexts, ScaledDownPictureHasTheRequestedPixels) {
    auto big = paintedImage(200, 100, [](int x, int) { return x < 100 ? red : blue; });
    ImageContext context({50, 25});
    context.context().drawImage(*big, Rect(0, 0, 50, 25));
    auto small = context.image();
    EXPECT_EQ(small->pixelWidth(), 50);
    EXPECT_EQ(small->pixelHeight(), 25);
    EXPECT_TRUE(near(small->pixel(5, 10), red));
    EXPECT_TRUE(near(small->pixel(45, 10), blue));
}

}  // namespace
}  // namespace kit
