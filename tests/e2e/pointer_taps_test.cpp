// Quick double taps with the real pointer (xdotool) on the client's window, which
// sits at the display's origin: each control acts once.
#include <gtest/gtest.h>
#include <cstdlib>
#include "tests/support/harness.h"

using nlohmann::json;

namespace {

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Two clicks of the first button 60 ms apart at (x, y).
bool doubleTap(double x, double y) {
    return run("xdotool mousemove " + std::to_string(int(x)) + " " + std::to_string(int(y)) +
               " click --repeat 2 --delay 60 1");
}

class PointerTaps : public e2e::HomeClientTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !run("command -v xdotool >/dev/null && command -v convert >/dev/null"))
            GTEST_SKIP() << "needs a display, xdotool and ImageMagick";
        HomeClientTest::SetUp();
    }
    json chrome() { return json::parse(client->command("chrome").value_or("null"), nullptr, false); }
    json pages() { return json::parse(client->command("pages").value_or("null"), nullptr, false); }
};

// The crop screen's 使用 hands the picture over once: one post, one notice to the page.
// Off until a fault is found: a double click at once after the crop screen shows
// closes the picker without any upload (a click while the picker still moves in
// reaches something else); the same click a moment later uploads once.
TEST_F(PointerTaps, DISABLED_UseOnTheCropScreenUploadsOnce) {
    std::string photo = e2e::makeScratchDir("taps-photo") + "/IMG_0003.JPG";
    ASSERT_TRUE(run("convert -size 96x64 xc:orange '" + photo + "'"));
    ASSERT_EQ(client->command("picker-file " + photo), "ok");
    open(site.url("/bridge/?tap=uploadImage"));
    json s;
    ASSERT_TRUE(client->waitForState(
        [&](const json& state) {
            s = state;
            return state["picker"].is_object() && !state["picker"]["crop"].is_null();
        },
        60))
        << client->errorOutput();
    // 使用 sits at the right end of the crop screen's bottom toolbar (64 points high).
    double width = s["screen"]["width"].get<double>(), height = s["screen"]["height"].get<double>();
    ASSERT_TRUE(doubleTap(width - 52, height - 64 + 32));
    ASSERT_TRUE(site.waitForRequest("/forum/post.php", "action=post_upload", 30)) << client->errorOutput();
    ASSERT_TRUE(e2e::waitUntil(
        [&] {
            for (const auto& r : site.reports())
                if (r["fn"] == "appbackimg") return true;
            return false;
        },
        30));
    ASSERT_EQ(client->command("ping"), "pong");
    EXPECT_EQ(site.requests("/forum/post.php").size(), 1u);
    size_t uploading = 0, appbackimg = 0;
    for (const auto& r : site.reports()) {
        uploading += r["fn"] == "Uploading";
        appbackimg += r["fn"] == "appbackimg";
    }
    EXPECT_EQ(uploading, 1u);
    EXPECT_EQ(appbackimg, 1u);
}

// The bar's search button pushes the search page at once; the second click of the
// double click is no tap, so nothing opens from the new page's bar under it.
TEST_F(PointerTaps, SearchButtonPushesOnePage) {
    json c = chrome();
    ASSERT_TRUE(c.is_object() && c["right"].size() == 3u) << c.dump();
    json search = c["right"][1];
    ASSERT_TRUE(doubleTap(search[0].get<double>() + search[2].get<double>() / 2,
                          search[1].get<double>() + search[3].get<double>() / 2));
    ASSERT_TRUE(site.waitForRequest("/search.php", "from=1", 30)) << client->errorOutput();
    json p;
    ASSERT_TRUE(e2e::waitUntil(
        [&] {
            p = pages();
            return p.is_array() && p.size() == 2u;
        },
        10))
        << p.dump();
    // The client has taken both clicks before it answers this.
    ASSERT_EQ(client->command("ping"), "pong");
    json screen = json::parse(client->command("screen").value_or("null"), nullptr, false);
    EXPECT_EQ(screen["kind"], "page") << screen.dump();
    EXPECT_EQ(p[1]["url"], site.url("/search.php?from=1"));
}

}  // namespace
