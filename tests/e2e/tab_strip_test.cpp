// The running client's tab strip, photographed on the test display: the selected
// tab shows its background picture, the others the strip's, and a selection
// moves the picture. The screenshots stay in the build tree.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

using e2e::Pixels;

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
    if (!e2e::hasDisplayAndPrograms({"import", "convert"})) GTEST_SKIP() << "needs a display and ImageMagick";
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
    Pixels tabBackground = e2e::decodePicture(images + "tabitembg.jpg", dataDir);
    Pixels stripBackground = e2e::decodePicture(images + "tabbarbg.png", dataDir);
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
        Pixels shot;
        e2e::waitUntil(
            [&] {
                shot = e2e::screenshot(name, dataDir);
                return shot.valid() && showsSelection(shot, selected);
            },
            30);
        ASSERT_TRUE(shot.valid()) << shot.path;
        EXPECT_TRUE(showsSelection(shot, selected)) << name;
    };
    check("tab_strip_home.png", 0);

    ASSERT_EQ(client.command("select-tab 2"), "ok");
    ASSERT_TRUE(client.waitForState([](const json& s) { return s["selectedTab"] == 2; }, 10));
    check("tab_strip_kaifu.png", 2);
}
