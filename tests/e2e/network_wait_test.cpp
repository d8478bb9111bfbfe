// The window stays live while the client waits on the network: with the site
// holding the answer to a share's picture, the login post or a photo upload, the
// client answers at once, a page's command takes effect and a tap on the tab
// strip switches tabs; what comes before the request is already on screen.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

class NetworkWait : public e2e::HomeClientTest {
protected:
    // The site holds the answer to this request from now on.
    void stall(const std::string& mode) { ASSERT_EQ(site.control("mode?name=" + mode + "&value=stall"), 200); }

    bool reported(const std::string& fn) {
        for (const auto& r : site.reports())
            if (r["fn"] == fn) return true;
        return false;
    }

    // While the request is held: the client answers within a second, the page's
    // title command reaches the bar, and a tap on the strip's second tab selects it.
    void expectLiveWhileHeld(const std::string& title) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client->command("ping", 5), "pong");
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);

        eval("location.href = 'kelvacallback://settitle?title=" + title + "', 'sent'");
        json pages;
        EXPECT_TRUE(e2e::waitUntil(
            [&] {
                pages = json::parse(client->command("pages").value_or("null"), nullptr, false);
                return pages.is_array() && !pages.empty() && pages.back()["title"] == title;
            },
            5))
            << pages.dump() << client->errorOutput();

        json strip = client->state()["strip"];
        ASSERT_TRUE(strip.is_object() && strip["hidden"] == false) << strip.dump();
        double x = strip["frame"][0].get<double>() + strip["frame"][2].get<double>() * 1.5 / 5;
        double y = strip["frame"][1].get<double>() + strip["frame"][3].get<double>() / 2;
        ASSERT_EQ(client->command("tap " + std::to_string(x) + " " + std::to_string(y)), "ok");
        EXPECT_TRUE(client->waitForState([](const json& s) { return s["selectedTab"] == 1; }, 5))
            << client->state().dump();
    }
};

TEST_F(NetworkWait, SharePictureFromAStallingHost) {
    stall("avatar");
    eval("location.href = 'kelvacallback://shareWeixin?text=t&link=l&title=x&img=' + encodeURIComponent('" +
         site.url("/avatar.png") + "'), 'sent'");
    ASSERT_TRUE(site.waitForRequest("/avatar.png", "", 30)) << client->errorOutput();
    expectLiveWhileHeld("After8");
    // Shares asked for meanwhile are refused; the held one goes once the site lets go.
    eval("location.href = 'kelvacallback://shareQQZone?text=second&link=l&title=x', 'sent'");
    ASSERT_EQ(site.control("reset"), 200);
    EXPECT_TRUE(site.waitForRequest("/sink/sharing/wechattimeline", "", 30)) << client->errorOutput();
}

TEST_F(NetworkWait, LoginPost) {
    ASSERT_EQ(site.control("mode?name=authorize&value=auto"), 200);
    stall("applogin");
    open(site.url("/bridge/?fire=qqlogin"));
    ASSERT_TRUE(site.waitForRequest("/member/post.php", "action=post_applogin", 60)) << client->errorOutput();
    ASSERT_TRUE(client->waitForState([](const json& s) { return s["strip"]["hidden"] == false; }, 30));
    ASSERT_TRUE(e2e::waitUntil([&] { return eval("document.readyState") == "complete"; }, 30));
    expectLiveWhileHeld("AfterLogin");
    ASSERT_EQ(site.control("reset"), 200);
    // The held post ends without an answer, and the client goes on with that.
    EXPECT_TRUE(e2e::waitUntil(
        [&] { return client->errorOutput().find("login registration failed: no answer") != std::string::npos; }, 30))
        << client->errorOutput();
}

TEST_F(NetworkWait, PhotoUpload) {
    if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "needs ImageMagick";
    std::string photo = e2e::makeScratchDir("wait-photo") + "/IMG_0002.JPG";
    ASSERT_EQ(std::system(("convert -size 96x64 xc:orange '" + photo + "'").c_str()), 0);
    ASSERT_EQ(client->command("picker-file " + photo), "ok");
    stall("upload");
    open(site.url("/bridge/?tap=uploadImage"));
    ASSERT_TRUE(client->waitForState([](const json& s) { return s["picker"].is_object() && !s["picker"]["crop"].is_null(); },
                                     60))
        << client->state().dump() << client->errorOutput();
    ASSERT_EQ(client->command("crop-use"), "ok");
    ASSERT_TRUE(site.waitForRequest("/forum/post.php", "action=post_upload", 30)) << client->errorOutput();
    // What comes before the post is on screen while it is out.
    EXPECT_TRUE(client->waitForState([](const json& s) { return s["picker"].is_null(); }, 5));
    EXPECT_TRUE(e2e::waitUntil([&] { return reported("Uploading"); }, 5));
    expectLiveWhileHeld("AfterUpload");
    ASSERT_EQ(site.control("reset"), 200);
}

}  // namespace
