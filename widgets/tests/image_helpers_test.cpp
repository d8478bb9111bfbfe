// The image operations: pixel sizes and scale of what they answer, where the
// colour or the picture lands, and the cases that answer nothing.
#include <gtest/gtest.h>

#include "kit/foundation/paths.h"
#include "kit/graphics/image_context.h"
#include "tests/support/pixels.h"
#include "widgets/image_helpers.h"

using namespace kit;

namespace {

// w x h pixels at the scale, filled by bands: paint(x, y) answers the colour of
// the pixel; drawn band by band so large images stay cheap.
ImagePtr bands(int w, int h, float scale, std::initializer_list<std::pair<Rect, Color>> parts) {
    BitmapContext bitmap(w, h);
    for (auto& [rect, color] : parts) bitmap.context().fillRect(rect, color);
    return bitmap.makeImage(scale);
}

ImagePtr solid(int w, int h, float scale, Color color = Color::white(1)) {
    return bands(w, h, scale, {{Rect(0, 0, w, h), color}});
}

const Color red = Color::rgb(1, 0, 0), green = Color::rgb(0, 1, 0), blue = Color::rgb(0, 0, 1),
            yellow = Color::rgb(1, 1, 0), tint = Color::rgb(0.2f, 0.4f, 0.8f);

struct SizeCase {
    const char* name;
    int pixelWidth, pixelHeight;
    float scale;
    int wantWidth, wantHeight;  // 0: nothing
};

}  // namespace

TEST(ImageHelpers, MaskWithColorHasOnePixelPerPointCutToWhole) {
    const SizeCase cases[] = {
        {"10.6 x 10.6 points", 53, 53, 5, 10, 10},
        {"10 x 5 points at 2x", 20, 10, 2, 10, 5},
        {"one point", 1, 1, 1, 1, 1},
        {"half a point wide", 1, 8, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr result = maskWithColor(*solid(c.pixelWidth, c.pixelHeight, c.scale), tint);
        if (c.wantWidth == 0) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->pixelWidth(), c.wantWidth);
        EXPECT_EQ(result->pixelHeight(), c.wantHeight);
        EXPECT_EQ(result->scale(), 1);
        EXPECT_TRUE(near(result->pixel(0, 0), tint)) << result->pixel(0, 0);
    }
}

TEST(ImageHelpers, MaskWithColorPaintsOnlyWhereTheMaskLetsThrough) {
    // Left half opaque, a half-transparent column band, the rest transparent.
    ImagePtr mask =
        bands(20, 10, 1, {{Rect(0, 0, 10, 10), Color::white(1)}, {Rect(10, 0, 5, 10), Color::white(0, 0.5f)}});
    ImagePtr result = maskWithColor(*mask, tint);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(near(result->pixel(3, 5), tint)) << result->pixel(3, 5);
    EXPECT_TRUE(near(result->pixel(12, 5), {tint.red, tint.green, tint.blue, 0.5f})) << result->pixel(12, 5);
    EXPECT_EQ(result->pixel(18, 5).alpha, 0);

    // The bubble picture: its body takes the colour, the corner outside it stays clear.
    Paths::setResourcesDir(KELVA_SOURCE_DIR "/resources");
    ImagePtr bubble = Image::named("ImageBubbleMask~iphone");
    ASSERT_NE(bubble, nullptr);
    ImagePtr tinted = maskWithColor(*bubble, tint);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->pixelWidth(), bubble->pixelWidth());
    EXPECT_TRUE(near(tinted->pixel(15, 15), tint)) << tinted->pixel(15, 15);
    EXPECT_EQ(tinted->pixel(0, 0).alpha, 0);
}

TEST(ImageHelpers, MaskWithImageCoversTheMaskCentredAndCutsToIt) {
    // Four vertical bands of 25 pixels on a 100 x 50 receiver. Covering a 40 x 40
    // mask takes r = 0.8 and the rectangle (-20, 0, 80, 40): the first and last
    // bands fall outside, green fills x 0..20 and blue x 20..40. (Stretched to the
    // mask instead, red would show at the left; uncentred, red at 0..20.)
    ImagePtr receiver = bands(100, 50, 1,
                              {{Rect(0, 0, 25, 50), red},
                               {Rect(25, 0, 25, 50), green},
                               {Rect(50, 0, 25, 50), blue},
                               {Rect(75, 0, 25, 50), yellow}});
    // The mask lets through the top 30 rows only.
    ImagePtr mask = bands(40, 40, 1, {{Rect(0, 0, 40, 30), Color::white(1)}});
    ImagePtr result = maskWithImage(*receiver, mask);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->pixelWidth(), 40);
    EXPECT_EQ(result->pixelHeight(), 40);
    EXPECT_EQ(result->scale(), 1);
    EXPECT_TRUE(near(result->pixel(1, 10), green)) << result->pixel(1, 10);
    EXPECT_TRUE(near(result->pixel(18, 10), green)) << result->pixel(18, 10);
    EXPECT_TRUE(near(result->pixel(22, 10), blue)) << result->pixel(22, 10);
    EXPECT_TRUE(near(result->pixel(38, 10), blue)) << result->pixel(38, 10);
    EXPECT_EQ(result->pixel(10, 35).alpha, 0);

    // A tall receiver: r = 40 / 10 = 4 from the width; 4 x 100 = 400 covers the height.
    ImagePtr tall = bands(10, 100, 1, {{Rect(0, 0, 10, 50), red}, {Rect(0, 50, 10, 50), blue}});
    ImagePtr cut = maskWithImage(*tall, mask);
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(near(cut->pixel(20, 5), red)) << cut->pixel(20, 5);  // rows 180..200 of 400 are red
    EXPECT_TRUE(near(cut->pixel(20, 25), blue)) << cut->pixel(20, 25);

    EXPECT_EQ(maskWithImage(*receiver, nullptr), nullptr);
    EXPECT_EQ(maskWithImage(*receiver, solid(1, 1, 2)), nullptr);  // half a point
}

TEST(ImageHelpers, RedrawingGivesTheSizeInPixelsAtScaleOne) {
    struct Case {
        const char* name;
        int pw, ph;
        float scale;
        Size size;
        int wantW, wantH;
    };
    const Case cases[] = {
        {"2000 x 1000 pixels to 500 x 250", 2000, 1000, 1, {500, 250}, 500, 250},
        {"a 2x source to 30 x 7", 20, 10, 2, {30, 7}, 30, 7},
        {"enlarged", 4, 4, 1, {64, 32}, 64, 32},
        {"no width", 20, 10, 1, {0, 50}, 0, 0},
        {"no height", 20, 10, 1, {50, 0}, 0, 0},
        {"negative", 20, 10, 1, {-5, 10}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr source =
            bands(c.pw, c.ph, c.scale,
                  {{Rect(0, 0, c.pw / 2.0f, c.ph), red}, {Rect(c.pw / 2.0f, 0, c.pw / 2.0f, c.ph), blue}});
        ImagePtr results[] = {scaledImage(source, c.size.width, c.size.height), renderAtSize(*source, c.size)};
        for (const auto& result : results) {
            if (c.wantW == 0) {
                EXPECT_EQ(result, nullptr);
                continue;
            }
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->pixelWidth(), c.wantW);
            EXPECT_EQ(result->pixelHeight(), c.wantH);
            EXPECT_EQ(result->scale(), 1);
            // Stretched, not cropped: the left half red, the right half blue.
            EXPECT_TRUE(near(result->pixel(0, c.wantH / 2), red)) << result->pixel(0, c.wantH / 2);
            EXPECT_TRUE(near(result->pixel(c.wantW - 1, c.wantH / 2), blue)) << result->pixel(c.wantW - 1, 0);
        }
    }
}

TEST(ImageHelpers, ScaledImageOfNothingIsTransparent) {
    ImagePtr result = scaledImage(nullptr, 500, 250);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->pixelWidth(), 500);
    EXPECT_EQ(result->pixelHeight(), 250);
    EXPECT_EQ(result->scale(), 1);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{250, 125}, std::pair{499, 249}})
        EXPECT_EQ(result->pixel(x, y).alpha, 0);
    EXPECT_EQ(scaledImage(nullptr, 0, 250), nullptr);
}
