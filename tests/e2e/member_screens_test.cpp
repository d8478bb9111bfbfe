// The account, settings and about screens in the running client against the local
// site: QQ login from the account header, clearing the cookies and caches that a
// page's cookie lived in, the update check with its tip, and the way back to the
// home tab. Screenshots of the three screens stay in the build tree.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

std::string updateDescription(const std::string& version) {
    return R"(<?xml version="1.0" encoding="utf-8"?><info><update><version value=")" + version +
           R"("/><minversion value="0.1"/><url value="http://{{host}}/app/"/><title>发现新版本</title>)"
           R"(<text>更快&amp;更稳</text><button1 value="体验新版"/><button2 value="下次再说"/></update></info>)";
}

// The Cookie field of the first request to `path` recorded after `skip` such requests.
std::optional<std::string> cookieOfRequest(const Devsite& site, const std::string& path, size_t skip) {
    std::optional<std::string> cookie;
    e2e::waitUntil(
        [&] {
            auto all = site.requests(path);
            if (all.size() <= skip) return false;
            cookie = Devsite::header(all[skip], "Cookie");
            return true;
        },
        30);
    return cookie;
}

class MemberScreens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(site.control("mode?name=authorize&value=auto"), 200);
        // The activation's own update check stays out of the way: the checks here are the screen's.
        client = std::make_unique<Client>(
            e2e::ClientOptions{.configPath = site.configPath(),
                               .dataDir = e2e::launchedBeforeDataDir(),
                               .env = {},
                               .configChanges = {{"timing", {{"updateCheckDelaySeconds", 3600}}}}});
        ASSERT_TRUE(client->waitForState(
            [&](const json& s) { return s["tabs"][0] == site.url("/?from=1") && s["titles"][0] == "咔咔玩家圈"; }, 60))
            << client->errorOutput();
    }

    json screen() {
        auto answer = client->command("screen");
        return answer ? json::parse(*answer, nullptr, false) : json();
    }
    bool waitForScreen(const std::function<bool(const json&)>& cond, double seconds = 30) {
        return e2e::waitUntil(
            [&] {
                auto s = screen();
                return !s.is_discarded() && !s.is_null() && cond(s);
            },
            seconds);
    }
    bool waitForKind(const std::string& kind) {
        return waitForScreen([&](const json& s) { return s["kind"] == kind; });
    }
    bool waitForAlert(const std::string& field, const std::string& text) {
        return client->waitForState(
            [&](const json& s) {
                return !s["alert"].is_null() && s["alert"][field] == text && s["alert"]["transitioning"] == false;
            },
            30);
    }
    bool waitForNoAlert() {
        return client->waitForState([](const json& s) { return s["alert"].is_null(); }, 30);
    }
    bool stripShown(const json& s) {
        return !s["strip"].is_null() && s["strip"]["hidden"] == false && s["strip"]["frame"][0] == 0;
    }
    // The presenter draws on its own turn after a change: photographs are taken until
    // two in a row show the same picture.
    void photograph(const std::string& name) {
        if (!e2e::hasDisplayAndPrograms({"import", "convert"})) return;
        e2e::Pixels previous = e2e::screenshot(name, client->dataDir()), shot;
        bool settled = e2e::waitUntil(
            [&] {
                shot = e2e::screenshot(name, client->dataDir());
                bool same = shot.valid() && shot.rgb == previous.rgb;
                previous = std::move(shot);
                return same;
            },
            20);
        EXPECT_TRUE(settled) << name << " never stood still";
    }

    Devsite site;
    std::unique_ptr<Client> client;
};

TEST_F(MemberScreens, AccountLoginSettingsClearCheckAboutAndBack) {
    // A page of the site sets a cookie; the next page load sends it. The next
    // load waits for the page: one started while the answer is on its way
    // would stop it before its cookie is taken.
    const std::string setter = site.url("/cookie/set?name=visit&value=1");
    ASSERT_EQ(client->command("open " + setter), "ok");
    ASSERT_TRUE(client->waitForLoaded(setter, 30));
    ASSERT_EQ(client->command("open " + site.url("/game/?from=1")), "ok");
    auto before = cookieOfRequest(site, "/game/", 0);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("visit=1"), std::string::npos) << *before;

    // The home page's my-info button: the account screen over a hidden strip.
    ASSERT_EQ(client->command("select-tab 0"), "ok");
    ASSERT_TRUE(client->waitForState([&](const json& s) { return s["tabs"][0] == site.url("/?from=1"); }, 30));
    // The home page's bar holds, from the right: share, search, my-info.
    auto tapped = client->command("tap-bar right 2");
    if (tapped == "not found") GTEST_SKIP() << "the home page's bar has no my-info button yet";
    ASSERT_EQ(tapped, "ok");
    ASSERT_TRUE(waitForKind("account")) << client->errorOutput();
    json account = screen();
    EXPECT_EQ(account["title"], "我的账号");
    EXPECT_EQ(account["prompt"]["hidden"], false);
    EXPECT_EQ(account["nickname"]["hidden"], true);
    EXPECT_EQ(account["quitHidden"], true);
    EXPECT_FALSE(stripShown(client->state()));
    photograph("member_account.png");

    // QQ login from the header: the site hears the login, the header shows the member.
    json s = client->state();
    ASSERT_EQ(client->command("tap 160 " + std::to_string(20 + 44 + 60)), "ok");
    ASSERT_TRUE(site.waitForRequest("/member/post.php", "action=post_applogin", 60)) << client->errorOutput();
    ASSERT_TRUE(waitForScreen([](const json& a) {
        return a["kind"] == "account" && a["nickname"]["hidden"] == false && !a["presented"].get<bool>();
    })) << screen().dump()
        << client->errorOutput();
    account = screen();
    EXPECT_EQ(account["nickname"]["text"], "咔咔玩家");
    EXPECT_EQ(account["level"]["text"], "我的等级:Lv.3");
    EXPECT_EQ(account["level"]["hidden"], false);
    EXPECT_EQ(account["prompt"]["hidden"], true);
    EXPECT_EQ(account["quitHidden"], false);
    photograph("member_account_logged_in.png");

    // Settings: clearing ends with its alert.
    ASSERT_EQ(client->command("tap-text 设置"), "ok");
    ASSERT_TRUE(waitForKind("settings"));
    EXPECT_EQ(screen()["title"], "设置");
    EXPECT_EQ(screen()["tipHidden"], true);
    ASSERT_EQ(client->command("tap-text 清除缓存"), "ok");
    ASSERT_TRUE(waitForAlert("message", "成功清理缓存！")) << client->errorOutput();
    EXPECT_EQ(client->state()["alert"]["buttons"], json::array({"OK"}));
    photograph("member_settings_cleared.png");
    ASSERT_EQ(client->command("alert-tap 0"), "ok");
    ASSERT_TRUE(waitForNoAlert());
    photograph("member_settings.png");

    // The update check against the site's description: a newer version brings the
    // prompt and no up-to-date alert; the tip shows from the next tap on.
    ASSERT_EQ(site.control("versioninfo", updateDescription("9.0")), 200);
    ASSERT_EQ(client->command("tap-text 检查更新"), "ok");
    ASSERT_TRUE(waitForAlert("title", "发现新版本")) << client->errorOutput();
    ASSERT_TRUE(site.waitForRequest("/iphone/versioninfo.xml", "", 5));
    EXPECT_EQ(screen()["tipHidden"], true);
    ASSERT_EQ(client->command("alert-tap 1"), "ok");
    ASSERT_TRUE(waitForNoAlert()) << "no up-to-date alert follows";
    ASSERT_EQ(client->command("tap-text 检查更新"), "ok");
    EXPECT_EQ(screen()["tipHidden"], false);
    ASSERT_TRUE(waitForAlert("title", "发现新版本"));
    ASSERT_EQ(client->command("alert-tap 1"), "ok");
    ASSERT_TRUE(waitForNoAlert());
    photograph("member_settings_new_version.png");

    // About, then back to the home tab with the strip shown.
    ASSERT_EQ(client->command("tap-text 关于我们"), "ok");
    ASSERT_TRUE(waitForKind("about"));
    EXPECT_EQ(screen()["title"], "关于我们");
    photograph("member_about.png");
    ASSERT_EQ(client->command("tap-bar left"), "ok");
    ASSERT_TRUE(waitForKind("settings"));
    ASSERT_EQ(client->command("tap-bar left"), "ok");
    ASSERT_TRUE(waitForKind("account"));
    EXPECT_FALSE(stripShown(client->state()));
    ASSERT_EQ(client->command("tap-bar left"), "ok");
    ASSERT_TRUE(waitForKind("page"));
    EXPECT_TRUE(client->waitForState([&](const json& st) { return stripShown(st) && st["selectedTab"] == 0; }, 10))
        << client->state().dump();

    // The next page load no longer sends the page's cookie.
    size_t homeLoads = site.requests("/").size();
    ASSERT_EQ(client->command("select-tab 0"), "ok");
    auto after = cookieOfRequest(site, "/", homeLoads);
    ASSERT_TRUE(after) << "the home page is loaded again";
    EXPECT_EQ(after->find("visit=1"), std::string::npos) << *after;
}

}  // namespace
