// Sharing on the real client: the page's share panel (photographed on the test
// display; the picture stays in the build tree), a chosen target's post to the
// site's share sink with the page's text, link, title and picture, the failure
// road, and the direct share commands of the page bridge that need no panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <httplib.h>

#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

const std::string kPageText = "骚年，快来咔咔玩家圈";

// Width and height from a PNG's header; {0, 0} when the bytes are no PNG.
std::pair<int, int> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        return int((unsigned char)bytes[at]) << 24 | int((unsigned char)bytes[at + 1]) << 16 |
               int((unsigned char)bytes[at + 2]) << 8 | int((unsigned char)bytes[at + 3]);
    };
    return {be32(16), be32(20)};
}

class Share : public e2e::HomeClientTest {
protected:
    bool waitForDocument(const std::string& path) {
        return e2e::waitUntil(
            [&] { return eval("document.readyState + ' ' + location.pathname") == "complete " + path; }, 30);
    }
    json panel() { return json::parse(client->command("share-panel").value_or("null"), nullptr, false); }

    // What the share sink and the WeChat endpoint received, decoded by the site.
    json shares() {
        httplib::Client http("127.0.0.1", site.port());
        auto res = http.Get("/__control/shares");
        return res ? json::parse(res->body, nullptr, false) : json::array();
    }
    json waitForShares(size_t n) {
        json all = json::array();
        e2e::waitUntil(
            [&] {
                all = shares();
                return all.is_array() && all.size() >= n;
            },
            60);
        return all;
    }
    bool waitForLog(const std::string& text) {
        return e2e::waitUntil([&] { return client->errorOutput().find(text) != std::string::npos; }, 60);
    }
    void tapCentre(const json& frame) {
        float x = frame[0].get<float>() + frame[2].get<float>() / 2;
        float y = frame[1].get<float>() + frame[3].get<float>() / 2;
        ASSERT_EQ(client->command("tap " + std::to_string(x) + " " + std::to_string(y)), "ok");
    }

    json waitForPanel() {
        json p;
        e2e::waitUntil([&] { return !(p = panel()).is_null(); }, 30);
        return p;
    }
    // The page sets its share content as it loads; the command reaches the client
    // in its own time, after the document is complete.
    void openPageThatSetsItsShareContent() {
        open(site.url("/bridge/?fire=setshareinfo"));
        EXPECT_TRUE(waitForDocument("/bridge/"));
        EXPECT_TRUE(e2e::waitUntil(
            [&] {
                json screen = json::parse(client->command("screen").value_or("null"), nullptr, false);
                return screen.is_object() && screen["share"].is_object() && screen["share"]["title"] == "新标题";
            },
            30));
    }
    // The page sets its share content, then asks for the panel by the bridge.
    json openPanelFromPage() {
        openPageThatSetsItsShareContent();
        eval("document.getElementById('js-shareFromPage').click(), 'clicked'");
        return waitForPanel();
    }
    // The page sets its share content, then the user taps the bar's share button
    // (the first item on the right).
    json openPanelWithShareButton() {
        openPageThatSetsItsShareContent();
        json chrome;
        e2e::waitUntil(
            [&] {
                chrome = json::parse(client->command("chrome").value_or("null"), nullptr, false);
                return chrome.is_object() && chrome["right"].is_array() && !chrome["right"].empty() &&
                       chrome["right"][0].is_array();
            },
            30);
        if (!chrome.is_object() || chrome["right"].empty()) return nullptr;
        tapCentre(chrome["right"][0]);
        return waitForPanel();
    }
};

TEST_F(Share, ThePageOpensThePanelAndWeiboGetsThePagesContent) {
    json p = openPanelWithShareButton();
    ASSERT_FALSE(p.is_null()) << client->errorOutput();
    EXPECT_EQ(p["title"], "分享到社交平台");
    EXPECT_EQ(p["cancel"], "取消");
    std::vector<std::string> captions;
    for (const auto& item : p["items"]) captions.push_back(item["caption"]);
    EXPECT_EQ(captions, (std::vector<std::string>{"微信好友", "微信朋友圈", "新浪微博", "腾讯微博", "QQ空间", "QQ"}));

    if (e2e::hasDisplayAndPrograms({"import", "convert"})) {
        // The presenter draws in its own time: photograph again until the Weibo icon's
        // red shows where the panel says the icon is (the window sits at the origin).
        const json& icon = p["items"][2]["frame"];
        const int x = icon[0].get<int>() + 6, y = icon[1].get<int>() + 6;
        e2e::Pixels shot;
        auto red = [&] {
            shot = e2e::screenshot("share_panel.png", client->dataDir());
            return shot.valid() && x < shot.width && y < shot.height && shot.channel(x, y, 0) > 180 &&
                   shot.channel(x, y, 1) < 130 && shot.channel(x, y, 2) < 130;
        };
        EXPECT_TRUE(e2e::waitUntil(red, 30)) << "the screenshot shows no Weibo icon: " << shot.path;
    }

    tapCentre(p["items"][2]["frame"]);
    json all = waitForShares(1);
    ASSERT_EQ(all.size(), 1u) << client->errorOutput();
    EXPECT_EQ(all[0]["target"], "sinaweibo");
    json f = all[0]["fields"];
    const std::string link = site.url("/kf/?from=1");
    EXPECT_EQ(f["content"], kPageText + link);
    EXPECT_EQ(f["title"], "新标题");
    EXPECT_EQ(f["url"], link);
    EXPECT_EQ(f["description"], kPageText);
    EXPECT_EQ(f["type"], "text");
    // The page's picture (the site's 40 x 40 avatar), fetched and sent as PNG.
    ASSERT_TRUE(f.contains("image")) << f.dump();
    EXPECT_EQ(pngSize(e2e::base64Decode(f["image"]["base64"])), std::make_pair(40, 40));
    EXPECT_TRUE(waitForLog("分享成功")) << client->errorOutput();
    EXPECT_TRUE(panel().is_null());
}

TEST_F(Share, AFailingSinkIsLoggedWithItsCodeAndText) {
    ASSERT_EQ(site.control("mode?name=share&value=fail"), 200);
    ASSERT_EQ(site.control("value?name=sharecode&value=21332"), 200);
    ASSERT_EQ(site.control("value?name=sharemsg&value=token%20expired"), 200);
    json p = openPanelFromPage();
    ASSERT_FALSE(p.is_null()) << client->errorOutput();
    tapCentre(p["items"][4]["frame"]);
    ASSERT_EQ(waitForShares(1).size(), 1u);
    EXPECT_EQ(shares()[0]["target"], "qzone");
    EXPECT_TRUE(waitForLog("分享失败,错误码:21332,错误描述:token expired")) << client->errorOutput();
    EXPECT_EQ(client->errorOutput().find("分享成功"), std::string::npos);
}

TEST_F(Share, CancelSharesNothing) {
    json p = openPanelFromPage();
    ASSERT_FALSE(p.is_null()) << client->errorOutput();
    tapCentre(p["cancelFrame"]);
    EXPECT_TRUE(e2e::waitUntil([&] { return panel().is_null(); }, 30));
    EXPECT_TRUE(shares().empty());
}

// The bridge's direct shares need no panel: QZone gets text and link joined, both
// WeChat commands a link card to the timeline.
TEST_F(Share, DirectShareCommandsSendWithoutThePanel) {
    open(site.url("/bridge/?tap=shareQQZone"));
    json all = waitForShares(1);
    ASSERT_EQ(all.size(), 1u) << client->errorOutput();
    EXPECT_TRUE(panel().is_null());
    EXPECT_EQ(all[0]["target"], "qzone");
    json f = all[0]["fields"];
    const std::string link = site.url("/app/");
    EXPECT_EQ(f["content"], kPageText + link);
    EXPECT_EQ(f["title"], "咔咔玩家圈");
    EXPECT_EQ(f["url"], link);
    EXPECT_EQ(f["type"], "text");
    EXPECT_EQ(pngSize(e2e::base64Decode(f["image"]["base64"])), std::make_pair(40, 40));
    EXPECT_TRUE(waitForLog("分享成功")) << client->errorOutput();

    open(site.url("/bridge/?fire=shareWeixin"));
    ASSERT_EQ(waitForShares(2).size(), 2u);
    open(site.url("/bridge/?tap=shareWeixinToFriends"));
    all = waitForShares(3);
    ASSERT_EQ(all.size(), 3u);
    for (int i : {1, 2}) {
        EXPECT_EQ(all[i]["target"], "wechattimeline");
        EXPECT_EQ(all[i]["fields"]["type"], "news");
        EXPECT_EQ(all[i]["fields"]["content"], kPageText);
        EXPECT_EQ(all[i]["fields"]["url"], link);
    }
}

}  // namespace
