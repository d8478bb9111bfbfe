// The page chrome of the running client: after a login with unread messages the
// home tab shows the unread-count bubble over its bar (photographed on the test
// display, the picture kept in the build tree), and the search button opens the
// site's search page.
#include <gtest/gtest.h>
#include <cstdlib>
#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

bool whiteAt(const e2e::Pixels& shot, int x, int y) {
    return x >= 0 && y >= 0 && x < shot.width && y < shot.height && shot.channel(x, y, 0) > 230 &&
           shot.channel(x, y, 1) > 230 && shot.channel(x, y, 2) > 230;
}

json chrome(Client& client) { return json::parse(client.command("chrome").value_or("null"), nullptr, false); }

}  // namespace

TEST(Chrome, HomeTabShowsTheUnreadBubbleAfterLoginAndSearchOpensTheSearchPage) {
    if (!e2e::hasDisplayAndPrograms({"import", "convert"})) GTEST_SKIP() << "needs a display and ImageMagick";
    Devsite site;
    ASSERT_EQ(site.control("mode?name=authorize&value=auto"), 200);
    ASSERT_EQ(site.control("value?name=msgcount&value=7"), 200);
    Client client({.configPath = site.configPath(), .dataDir = e2e::launchedBeforeDataDir(), .env = {}});
    ASSERT_TRUE(client.waitForState(
        [&](const json& s) { return s["root"] == "tabs" && s["tabs"][0] == site.url("/?from=1"); }, 60))
        << client.errorOutput();
    json before = chrome(client);
    EXPECT_TRUE(before["bubble"].is_null() || before["bubble"]["hidden"] == true) << before.dump();

    // Log in from another tab; the site's login answer carries the unread count.
    ASSERT_EQ(client.command("select-tab 1"), "ok");
    ASSERT_TRUE(client.waitForState([&](const json& s) { return s["tabs"][1] == site.url("/libao/?from=1"); }, 30));
    ASSERT_EQ(client.command("open " + site.url("/bridge/?fire=qqlogin")), "ok");
    ASSERT_TRUE(site.waitForRequest("/member/post.php", "action=post_applogin", 60)) << client.errorOutput();

    // The count shows when a page next comes on screen: the home tab.
    json c;
    ASSERT_TRUE(e2e::waitUntil(
        [&] {
            client.command("select-tab 0");
            c = chrome(client);
            return c["bubble"].is_object() && c["bubble"]["hidden"] == false && c["bubble"]["text"] == "7" &&
                   c["presented"] == 0;  // the authorisation screen has gone
        },
        60))
        << c.dump() << client.errorOutput();
    json frame = c["bubble"]["frame"];
    ASSERT_TRUE(frame.is_array()) << c.dump();
    EXPECT_NEAR(frame[2].get<double>(), 21.818182, 1e-4);
    EXPECT_EQ(frame[3], 15);
    ASSERT_EQ(c["right"].size(), 3u) << c.dump();
    // Over the bar, left of the share and search buttons.
    json myInfo = c["right"][2];
    EXPECT_LT(frame[0].get<double>(), c["right"][1][0].get<double>());
    EXPECT_LT(frame[1].get<double>(), myInfo[1].get<double>() + myInfo[3].get<double>());

    // The picture: the bubble's white body at its left, where the title does not reach.
    int bx = int(frame[0].get<double>()) + 4, by = int(frame[1].get<double>()) + 8;
    e2e::Pixels shot;
    e2e::waitUntil(
        [&] {
            shot = e2e::screenshot("chrome_home_bubble.png", site.scratch());
            return shot.valid() && whiteAt(shot, bx, by);
        },
        30);
    ASSERT_TRUE(shot.valid()) << shot.path;
    EXPECT_TRUE(whiteAt(shot, bx, by)) << "no white bubble at " << bx << "," << by << " in " << shot.path;
    EXPECT_FALSE(whiteAt(shot, int(frame[0].get<double>()) - 3, by)) << "the bar beside the bubble is not white";

    // The search button loads the site's search page in a pushed page.
    json search = c["right"][1];
    double sx = search[0].get<double>() + search[2].get<double>() / 2,
           sy = search[1].get<double>() + search[3].get<double>() / 2;
    ASSERT_EQ(client.command("tap " + std::to_string(sx) + " " + std::to_string(sy)), "ok");
    EXPECT_TRUE(site.waitForRequest("/search.php", "from=1", 30)) << client.errorOutput();
    json p = json::parse(client.command("pages").value_or("null"), nullptr, false);
    ASSERT_EQ(p.size(), 2u) << p.dump();
    EXPECT_EQ(p[1]["url"], site.url("/search.php?from=1"));
    EXPECT_EQ(p[1]["title"], "咔咔玩家圈");
    // Its bar: back, share and my-info, the bubble moved to layout 1's place.
    EXPECT_TRUE(e2e::waitUntil(
        [&] {
            c = chrome(client);
            return c["right"].size() == 2 && c["bubble"]["frame"][0] == frame[0].get<double>() + 40;
        },
        30))
        << c.dump() << client.errorOutput();
    EXPECT_EQ(c["bubble"]["hidden"], false);
    e2e::screenshot("chrome_search_page.png", site.scratch());
}
