// Photos: JPEGs decoded upright, at the resolution the drawing needs, and cut to parts.
#include <gtest/gtest.h>

#include <cairo.h>
#include "tests/support/exif.h"
#include "kit/graphics/codecs.h"
#include "tests/support/pixels.h"

namespace kit {
namespace {

const Color kRed = Color::rgb(1, 0, 0), kGreen = Color::rgb(0, 1, 0), kBlue = Color::rgb(0, 0, 1),
            kWhite = Color::rgb(1, 1, 1);

// 64 x 48 pixels: red, green / blue, white quadrants, as stored in the file.
std::string quadrantsJPEG(int width = 64, int height = 48) {
    auto image = paintedImage(width, height, [&](int x, int y) {
        bool right = x >= width / 2, bottom = y >= height / 2;
        return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
    });
    return *encodeJPEG(*image, 0.95f);
}

// The colour at the centre of each quadrant of the picture as shown.
std::vector<Color> quadrants(const Image& image) {
    int w = image.pixelWidth(), h = image.pixelHeight();
    return {image.pixel(w / 4, h / 4), image.pixel(3 * w / 4, h / 4), image.pixel(w / 4, 3 * h / 4),
            image.pixel(3 * w / 4, 3 * h / 4)};
}

void expectColors(const std::vector<Color>& actual, const std::vector<Color>& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(near(actual[i], expected[i], 0.1f)) << what << " quadrant " << i << ": " << actual[i];
}

TEST(Photo, TurnsUprightByItsOrientationLikeAnyDecodedPicture) {
    struct Case {
        int orientation;
        int width, height;
        std::vector<Color> shown;
    } cases[] = {
        {1, 64, 48, {kRed, kGreen, kBlue, kWhite}},
        {3, 64, 48, {kWhite, kBlue, kGreen, kRed}},  // turned half way
        {6, 48, 64, {kBlue, kRed, kWhite, kGreen}},  // a quarter clockwise
        {8, 48, 64, {kGreen, kWhite, kRed, kBlue}},  // a quarter anticlockwise
    };
    for (const auto& c : cases) {
        std::string bytes = testing::withExifOrientation(quadrantsJPEG(), c.orientation);
        auto photo = Image::photoFromData(bytes);
        ASSERT_TRUE(photo) << c.orientation;
        EXPECT_EQ(photo->pixelWidth(), c.width) << c.orientation;
        EXPECT_EQ(photo->pixelHeight(), c.height) << c.orientation;
        expectColors(quadrants(*photo), c.shown, "photo " + std::to_string(c.orientation));
        expectColors(quadrants(*Image::fromData(bytes)), c.shown, "decoded " + std::to_string(c.orientation));

        // Drawn small, from a scaled decode, it shows the same.
        BitmapContext small(6, 8);
        small.context().drawImage(*photo, Rect(0, 0, 6, 8));
        auto drawn = small.makeImage();
        if (c.width < c.height)
            expectColors({drawn->pixel(1, 1), drawn->pixel(4, 1), drawn->pixel(1, 6), drawn->pixel(4, 6)}, c.shown,
                         "drawn " + std::to_string(c.orientation));
    }
}

TEST(Photo, DecodesNoMoreThanTheDrawingShows) {
    std::string jpeg = quadrantsJPEG(640, 480);
    struct Case {
        double fraction;
        int width;
    } cases[] = {
        {2, 640}, {1, 640}, {0.51, 640}, {0.5, 320}, {0.26, 320}, {0.25, 160}, {0.13, 160}, {0.125, 80}, {0.01, 80},
    };
    for (const auto& c : cases) {
        auto pixels = Image::photoFromData(jpeg)->pixelsFor(c.fraction);
        EXPECT_EQ(cairo_image_surface_get_width(pixels.surface.get()), c.width) << c.fraction;
        EXPECT_DOUBLE_EQ(pixels.fx, c.width / 640.0) << c.fraction;
    }
    // A drawing into 100 x 75 device pixels through a scaled context asks for 1/4.
    auto photo = Image::photoFromData(jpeg);
    BitmapContext bitmap(100, 75);
    bitmap.context().scaleBy(0.5f, 0.5f);
    bitmap.context().drawImage(*photo, Rect(0, 0, 200, 150));
    auto drawn = bitmap.makeImage();
    expectColors({drawn->pixel(25, 18), drawn->pixel(75, 18), drawn->pixel(25, 56), drawn->pixel(75, 56)},
                 {kRed, kGreen, kBlue, kWhite}, "drawn");
}

TEST(Photo, PartsKeepTheirPixelsAtEveryResolution) {
    auto photo = Image::photoFromData(testing::withExifOrientation(quadrantsJPEG(640, 480), 6));  // 480 x 640 shown
    auto plain = Image::fromData(testing::withExifOrientation(quadrantsJPEG(640, 480), 6));
    auto mirrored = plain->withScale(2, ImageOrientation::UpMirrored);  // 240 x 320 points
    struct Case {
        const char* name;
        ImagePtr image;
        Rect rect;
        int width, height;
        Color color;
    } cases[] = {
        {"photo, blue quadrant", photo, Rect(0, 0, 240, 320), 240, 320, kBlue},
        {"photo, part of green", photo, Rect(250, 330, 200, 300), 200, 300, kGreen},
        {"photo, cut to the picture", photo, Rect(400, 600, 500, 500), 80, 40, kGreen},
        {"decoded, red quadrant", plain, Rect(240, 0, 240, 320), 240, 320, kRed},
        {"mirrored at scale 2, shown left top", mirrored, Rect(0, 0, 120, 160), 240, 320, kRed},
    };
    for (const auto& c : cases) {
        auto part = c.image->cropped(c.rect);
        ASSERT_TRUE(part) << c.name;
        EXPECT_EQ(part->pixelWidth(), c.width) << c.name;
        EXPECT_EQ(part->pixelHeight(), c.height) << c.name;
        EXPECT_EQ(part->scale(), c.image->scale()) << c.name;
        // Read in full, and drawn small from a scaled decode.
        EXPECT_TRUE(near(part->pixel(c.width / 2, c.height / 2), c.color, 0.1f)) << c.name;
        BitmapContext small(4, 4);
        small.context().drawImage(*part, Rect(0, 0, 4, 4));
        EXPECT_TRUE(near(small.pixel(2, 2), c.color, 0.1f)) << c.name << " drawn: " << small.pixel(2, 2);
    }
    EXPECT_FALSE(photo->cropped(Rect(480, 0, 10, 10)));
    EXPECT_FALSE(photo->cropped(Rect(10, 10, 0, 10)));
}

// The decoder shows a cut-off JPEG with its missing part grey: it is refused,
// wherever the cut falls, while data after the end marker (a camera's trailer)
// and an EXIF block before the picture do no harm.
TEST(Photo, RefusesACutOffJPEG) {
    std::string jpeg = quadrantsJPEG(640, 480);
    for (double kept : {0.5, 0.9}) EXPECT_FALSE(Image::photoFromData(jpeg.substr(0, size_t(jpeg.size() * kept)))) << kept;
    EXPECT_FALSE(Image::photoFromData(jpeg.substr(0, jpeg.size() - 2))) << "without its end marker";
    EXPECT_TRUE(Image::photoFromData(jpeg + std::string("\0\0trailer\xFF\xD8", 11)));
    EXPECT_TRUE(Image::photoFromData(testing::withExifOrientation(jpeg, 6)));
}

TEST(Photo, RefusesWhatIsNoPictureAndDecodesOtherFormatsAtOnce) {
    std::string jpeg = quadrantsJPEG();
    EXPECT_FALSE(Image::photoFromData(""));
    EXPECT_FALSE(Image::photoFromData("\xFF\xD8\xFF garbage"));
    EXPECT_FALSE(Image::photoFromData(jpeg.substr(0, 40)));
    EXPECT_FALSE(Image::photoFromFile("/nonexistent/photo.jpg"));
    auto png = Image::photoFromData(*encodePNG(*paintedImage(3, 2, [](int, int) { return kGreen; })));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelWidth(), 3);
    EXPECT_TRUE(near(png->pixel(1, 1), kGreen));
    // Encoding reads the photo's full pixels.
    auto photo = Image::photoFromData(jpeg);
    auto again = Image::fromData(*encodeJPEG(*photo, 0.9f));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixelWidth(), 64);
    expectColors(quadrants(*again), {kRed, kGreen, kBlue, kWhite}, "encoded");
}

}  // namespace
}  // namespace kit
