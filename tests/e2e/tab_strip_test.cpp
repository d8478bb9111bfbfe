// The running client's tab strip, photographed on the test display: the selected
// tab shows its background picture, the others the strip's, and a selection
// moves the picture. The screenshots stay in the build tree.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include "tests/e2e/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool valid() const { return width > 0 && int(rgb.size()) == width * height * 3; }
    int channel(int x, int y, int c) const { return rgb[(size_t(y) * width + x) * 3 + c]; }
};

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Decodes an image file with ImageMagick into 8-bit RGB.
Pixels decode(const std::string& path, const std::string& scratch) {
    Pixels p;
    std::string raw = scratch + "/decoded.rgb", size = scratch + "/decoded.size";
    if (!run("convert '" + path + "' -depth 8 rgb:'" + raw + "' && identify -format '%w %h' '" + path + "' > '" + size +
             "'"))
        return p;
    std::ifstream(size) >> p.width >> p.height;
    std::ifstream in(raw, std::ios::binary);
    p.rgb.assign(std::istreambuf_iterator<char>(in), {});
    return p;
}

std::string screenshot(const std::string& name) {
    std::string path = std::string(KELVA_BINARY_DIR) + "/tests/e2e/" + name;
    return run("import -window root '" + path + "'") ? path : "";
}

// Whether the screenshot at (x, y) shows the picture's pixel (px, py).
::testing::AssertionResult shows(const Pixels& shot, int x, int y, const Pixels& picture, int px, int py) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(shot.channel(x, y, c) - picture.channel(px, py, c)) > 12)
            return ::testing::AssertionFailure() << "at " << x << "," << y << " channel " << c << ": "
                                                 << shot.channel(x, y, c) << " vs " << picture.channel(px, py, c);
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(TabStrip, ScreenshotShowsTheSelectedTabOnTheStrip) {
    if (!std::getenv("DISPLAY") || !run("command -v import >/dev/null && command -v convert >/dev/null"))
        GTEST_SKIP() << "needs a display and ImageMagick";
    Devsite site;
    std::string dataDir = e2e::launchedBeforeDataDir();
    Client client({.configPath = site.configPath(), .dataDir = dataDir, .env = {}});
    ASSERT_TRUE(client.waitForState(
        [&](const json& s) {
            return s["root"] == "tabs" && s["selectedTab"] == 0 && s["tabs"][0] == site.url("/?from=1");
        },
        60))
        << client.errorOutput();

    std::string images = std::string(KELVA_SOURCE_DIR) + "/resources/images/";
    Pixels tabBackground = decode(images + "tabitembg.jpg", dataDir);
    Pixels stripBackground = decode(images + "tabbarbg.png", dataDir);
    ASSERT_TRUE(tabBackground.valid() && stripBackground.valid());

    json s = client.state();
    int height = s["screen"]["height"].get<int>();
    int top = height - 50;  // the strip along the window's bottom; the window sits at the origin
    // Spots clear of icons and titles: the left edge of a tab, and the one-point gap after tab 0.
    const int tabX[] = {0, 65, 129, 193, 257};
    auto showsSelection = [&](const Pixels& shot, int selected) -> ::testing::AssertionResult {
        for (int tab = 0; tab < 5; ++tab)
            for (int y : {25, 45}) {
                int x = tabX[tab] + 1;
                auto spot = tab == selected ? shows(shot, x, top + y, tabBackground, 1, y)
                                            : shows(shot, x, top + y, stripBackground, x, y);
                if (!spot) return spot << " (tab " << tab << (tab == selected ? ", selected)" : ")");
            }
        if (auto gap = shows(shot, 64, top + 25, stripBackground, 64, 25); !gap)
            return gap << " (the gap shows no strip)";
        return ::testing::AssertionSuccess();
    };
    auto check = [&](const std::string& name, int selected) {
        // The presenter draws in its own time: photograph again until the strip shows
        // the selection, or give up and report what the last picture shows.
        std::string path;
        Pixels shot;
        e2e::waitUntil(
            [&] {
                path = screenshot(name);
                shot = path.empty() ? Pixels{} : decode(path, dataDir);
                return shot.valid() && showsSelection(shot, selected);
            },
            30);
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(shot.valid());
        EXPECT_TRUE(showsSelection(shot, selected)) << name;
    };
    check("tab_strip_home.png", 0);

    ASSERT_EQ(client.command("select-tab 2"), "ok");
    ASSERT_TRUE(client.waitForState([](const json& s) { return s["selectedTab"] == 2; }, 10));
    check("tab_strip_kaifu.png", 2);
}
