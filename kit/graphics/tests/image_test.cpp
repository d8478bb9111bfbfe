#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>
#include "kit/foundation/paths.h"
#include "kit/graphics/codecs.h"
#include "tests/support/pixels.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// A resources folder of small PNGs whose width tells which file was found.
class NamedImages : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = Paths::resourcesDir();
        // A folder of its own for each test: named pictures are kept by folder and name.
        static int count = 0;
        dir_ = fs::temp_directory_path() /
               ("kelva-graphics-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        fs::create_directories(dir_ / "images");
        Paths::setResourcesDir(dir_.string());
    }
    void TearDown() override {
        Paths::setResourcesDir(previous_);
        fs::remove_all(dir_);
    }
    void put(const std::string& relative, int width, int height = 2) {
        auto png = encodePNG(*paintedImage(width, height, [](int, int) { return Color::rgb(1, 0, 0); }));
        std::ofstream(dir_ / relative, std::ios::binary) << *png;
    }
    std::string previous_;
    fs::path dir_;
};

TEST_F(NamedImages, FindsVariantsWithTheirScaleAndMeaning) {
    put("images/plain.png", 3);
    put("images/home.png", 30);
    put("images/home@2x.png", 60);
    put("images/unlogon@2x.png", 120);
    put("ImageBubbleMask~iphone.png", 40);
    put("images/retina@2x~iphone.png", 8);
    put("arrow.png", 24);
    put("images/arrow.png", 99);  // resources/ itself comes first
    std::ofstream(dir_ / "images" / "photo.jpg", std::ios::binary)
        << *encodeJPEG(*paintedImage(5, 5, [](int, int) { return Color::rgb(0, 0, 1); }), 0.9f);

    struct Case {
        const char* name;
        int pixelWidth;
        float scale;
        const char* meaning;  // what a screen reader calls the picture
    } cases[] = {
        {"plain", 3, 1, "plain"},
        {"plain.png", 3, 1, "plain"},
        {"home.png", 30, 1, "home"},
        {"home", 30, 1, "home"},
        {"unlogon@2x", 120, 2, "unlogon"},
        {"unlogon.png", 120, 2, "unlogon"},  // only the @2x file exists
        {"ImageBubbleMask~iphone", 40, 1, "ImageBubbleMask"},
        {"ImageBubbleMask", 40, 1, "ImageBubbleMask"},
        {"retina", 8, 2, "retina"},
        {"arrow", 24, 1, "arrow"},
        {"photo", 5, 1, "photo"},
        {"photo.jpg", 5, 1, "photo"},
    };
    for (auto c : cases) {
        auto image = Image::named(c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth) << c.name;
        EXPECT_EQ(image->scale(), c.scale) << c.name;
        EXPECT_EQ(image->accessibilityLabel(), c.meaning) << c.name;
        EXPECT_EQ(image->resizable({1, 1, 1, 1})->accessibilityLabel(), c.meaning) << c.name;
    }
    EXPECT_EQ(Image::named("home@2x")->size(), (Size{30, 1}));
}

TEST_F(NamedImages, SmallPicturesStayDecodedLargeOnesWhileInUse) {
    put("images/icon.png", 60, 60);    // 14 kB decoded
    put("images/page.png", 640, 400);  // 1 MB decoded
    auto icon = Image::named("icon");
    auto page = Image::named("page.png");
    ASSERT_TRUE(icon && page);
    EXPECT_EQ(Image::named("icon"), icon);
    EXPECT_EQ(Image::named("page.png"), page);

    fs::remove(dir_ / "images" / "icon.png");
    fs::remove(dir_ / "images" / "page.png");
    icon.reset();
    page.reset();
    EXPECT_NE(Image::named("icon"), nullptr);     // still decoded
    EXPECT_EQ(Image::named("page.png"), nullptr);  // let go, and read again
}

TEST_F(NamedImages, ResourcePathsFindPicturesInTheirFolder) {
    put("images/weixin_thumb@2x.png", 120);
    EXPECT_EQ(Paths::resourcePath("weixin_thumb@2x", "png"), (dir_ / "images" / "weixin_thumb@2x.png").string());
    EXPECT_EQ(Paths::resourcePath("weixin_thumb", "png"), "");
}

TEST_F(NamedImages, MissingBrokenAndOutsideNamesGiveNothing) {
    std::ofstream(dir_ / "images" / "broken.png") << "not a picture";
    put("../outside.png", 4);
    for (const char* name : {"missing", "", "broken", "broken.png", "../outside", "images/../../outside.png"})
        EXPECT_EQ(Image::named(name), nullptr) << name;
    fs::remove(dir_.parent_path() / "outside.png");
}

TEST(Codecs, PngRoundTripKeepsEveryPixel) {
    auto original =
        paintedImage(7, 5, [](int x, int y) { return Color::rgb(x / 6.f, y / 4.f, 0.5f, x == 0 ? 0.f : 1.f); });
    auto png = encodePNG(*original);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->substr(1, 3), "PNG");
    auto decoded = Image::fromData(*png);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->pixelWidth(), 7);
    ASSERT_EQ(decoded->pixelHeight(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_TRUE(near(decoded->pixel(x, y), original->pixel(x, y), 0.01f)) << x << "," << y;
}

TEST(Codecs, PngOfAMirroredImageIsMirrored) {
    auto halves = paintedImage(2, 1, [](int x, int) { return x == 0 ? Color::rgb(1, 0, 0) : Color::rgb(0, 0, 1); });
    auto decoded = Image::fromData(*encodePNG(*halves->withScale(1, ImageOrientation::UpMirrored)));
    EXPECT_TRUE(near(decoded->pixel(0, 0), Color::rgb(0, 0, 1)));
}

TEST(Codecs, JpegRoundTripAndQuality) {
    const Color left = Color::rgb(0.1f, 0.3f, 0.8f), right = Color::rgb(0.9f, 0.2f, 0.1f);
    auto halves = paintedImage(64, 32, [&](int x, int) { return x < 32 ? left : right; });
    auto jpeg = encodeJPEG(*halves, 0.9f);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->substr(0, 2), "\xFF\xD8");
    auto decoded = Image::fromData(*jpeg);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->pixelWidth(), 64);
    EXPECT_EQ(decoded->pixelHeight(), 32);
    EXPECT_TRUE(near(decoded->pixel(8, 16), left, 0.05f)) << decoded->pixel(8, 16);
    EXPECT_TRUE(near(decoded->pixel(56, 16), right, 0.05f)) << decoded->pixel(56, 16);

    auto noisy = paintedImage(64, 64, [](int x, int y) { return Color::white((x * 7 + y * 13) % 5 / 4.f); });
    auto best = encodeJPEG(*noisy, 1), worst = encodeJPEG(*noisy, 0), clamped = encodeJPEG(*noisy, 7);
    ASSERT_TRUE(best && worst && clamped);
    EXPECT_LT(worst->size(), best->size());
    EXPECT_EQ(*clamped, *best);
}

TEST(Codecs, BytesThatAreNoImageGiveNothing) {
    EXPECT_EQ(Image::fromData(""), nullptr);
    EXPECT_EQ(Image::fromData("<html>not found</html>"), nullptr);
    auto png = *encodePNG(*paintedImage(4, 4, [](int, int) { return Color::white(1); }));
    EXPECT_EQ(Image::fromData(png.substr(0, png.size() / 2)), nullptr);
    EXPECT_EQ(Image::fromFile("/nonexistent/picture.png"), nullptr);
}

// The size comes from the header: a small file of a vast picture is refused
// before its pixels are allocated, a large one is decoded at the size asked.
TEST(Codecs, LimitedDecodingRefusesVastPicturesAndScalesLargeOnes) {
    auto read = [](const std::string& name) {
        std::ifstream in(std::string(KELVA_SOURCE_DIR) + "/devsite/www/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string vast = read("huge.png");    // 20000 x 20000 pixels
    const std::string large = read("large.png");  // 1000 x 800
    ASSERT_FALSE(vast.empty());
    ASSERT_FALSE(large.empty());
    EXPECT_EQ(Image::fromData(vast, 200, 4096LL * 4096), nullptr);

    struct Case {
        int maxSide;
        long long maxPixels;
        int width, height;
    };
    const Case cases[] = {{200, 4096LL * 4096, 200, 160}, {2000, 0, 1000, 800}, {0, 800000, 1000, 800}};
    for (const auto& c : cases) {
        auto image = Image::fromData(large, c.maxSide, c.maxPixels);
        ASSERT_TRUE(image) << c.maxSide;
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        EXPECT_NEAR(image->pixel(c.width / 2, c.height / 2).red, 200 / 255.f, 0.01);
    }
    EXPECT_EQ(Image::fromData(large, 0, 799999), nullptr);
}

// A GIF of 1 x 1 pixels (red, green in its colour table) whose frames show the
// colour indices given; frame data as written after the first is taken as is.
std::string gifOfFrames(const std::vector<std::string>& frameData) {
    std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\xFF\x00", 19);
    for (const auto& data : frameData) {
        gif += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);        // 0.1 s a frame
        gif += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);  // 1 x 1 at 0, 0
        gif += data;
    }
    return gif + "\x3B";
}
const std::string redPixel("\x02\x02\x44\x01\x00", 5);    // clear, index 0, end
const std::string greenPixel("\x02\x02\x4C\x01\x00", 5);  // clear, index 1, end

// Pictures from the network are PNG, JPEG or GIF, told by their first bytes;
// a GIF gives its first frame, and the rest of an animation is never decoded.
TEST(Codecs, NetworkPicturesArePngJpegOrTheFirstFrameOfAGif) {
    auto red = paintedImage(4, 3, [](int, int) { return Color::rgb(1, 0, 0); });
    const Color opaqueRed = Color::rgb(1, 0, 0), opaqueGreen = Color::rgb(0, 1, 0);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<Color> colour;  // of the top left pixel; absent: no picture
    };
    const Case cases[] = {
        {"png", *encodePNG(*red), opaqueRed},
        {"jpeg", *encodeJPEG(*red, 1), opaqueRed},
        {"gif", gifOfFrames({greenPixel}), opaqueGreen},
        {"animated gif", gifOfFrames({redPixel, greenPixel}), opaqueRed},
        // A later frame that no decoder could read does not matter.
        {"gif with a broken second frame", gifOfFrames({redPixel, std::string("\x02\x40garbage", 9)}), opaqueRed},
        {"gif cut inside its first frame", gifOfFrames({redPixel}).substr(0, 40), std::nullopt},
        {"bmp (2 x 2)", std::string("\x42\x4d\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10"
                                    "\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\x00\xff\x00\x00\x00\x00\x00\xff\x00\xff\x00\x00\x00", 70), std::nullopt},
        {"svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)",
         std::nullopt},
        {"xpm", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n", std::nullopt},
        {"png after a byte", " " + *encodePNG(*red), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = Image::fromData(c.bytes, 100, Image::kMaxDecodedPixels);
        ASSERT_EQ(image != nullptr, c.colour.has_value());
        if (image) {
            EXPECT_TRUE(near(image->pixel(0, 0), *c.colour, 0.05f)) << image->pixel(0, 0);
        }
    }
}

// A camera's JPEG is decoded by the decoder at a fraction of its size, so one of
// more pixels than any decoding may make is still taken, at the size asked.
TEST(Codecs, LargeJpegsDecodeScaledDown) {
    BitmapContext bitmap(6000, 4000);
    bitmap.context().fillRect(Rect(0, 0, 6000, 4000), Color::rgb(0, 0, 1));
    auto jpeg = encodeJPEG(*bitmap.makeImage(1), 0.5f);
    ASSERT_TRUE(jpeg);
    auto image = Image::fromData(*jpeg, 1024, 4096LL * 4096);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 1024);
    EXPECT_EQ(image->pixelHeight(), 683);
    EXPECT_TRUE(near(image->pixel(512, 300), Color::rgb(0, 0, 1), 0.05f));
    // Whole, it would make 24 million pixels.
    EXPECT_FALSE(Image::fromData(*jpeg, 0, 4096LL * 4096));
}

// A picked picture that is no JPEG is decoded whole, so a vast one is refused
// before its pixels are made (here 20000 x 20000), as a network picture is.
TEST(Codecs, PickedPicturesOfOtherFormatsAreBounded) {
    std::ifstream in(std::string(KELVA_SOURCE_DIR) + "/devsite/www/huge.png", std::ios::binary);
    std::string vast((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(vast.empty());
    EXPECT_FALSE(Image::photoFromData(vast));
    auto picked = Image::photoFromData(gifOfFrames({redPixel, greenPixel}));
    ASSERT_TRUE(picked);
    EXPECT_TRUE(near(picked->pixel(0, 0), Color::rgb(1, 0, 0), 0.05f));
}

}  // namespace
}  // namespace kit
