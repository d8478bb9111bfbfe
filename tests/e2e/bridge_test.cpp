// The page bridge on the real engine: the site's bridge page fires commands by
// script or by a clicked link, and the client's pages, tabs, clipboard and process
// show what each did. A page of another host commands nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <chrono>
#include <fstream>
#include <thread>
#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

class Bridge : public e2e::HomeClientTest {
protected:
    json pages() { return json::parse(client->command("pages").value_or("null"), nullptr, false); }

    bool waitForPages(const std::function<bool(const json&)>& cond, double seconds = 30) {
        return e2e::waitUntil(
            [&] {
                json p = pages();
                return p.is_array() && cond(p);
            },
            seconds);
    }

    // The top page shows the finished document of that address and title. Right
    // after an open the document before it is still there, finished too.
    bool waitForDocument(const std::string& address, const std::string& title) {
        return e2e::waitUntil(
            [&] {
                return eval("[document.readyState, location.href, document.title].join(' ')") ==
                       "complete " + address + " " + title;
            },
            30);
    }

    // Clicks the page's settitle link; a page still settling answers no text, so
    // the click is tried again until the page says it was made.
    bool clickSetTitle() {
        return e2e::waitUntil(
            [&] { return eval("document.getElementById('js-settitle').click(), 'clicked'") == "clicked"; }, 30);
    }

    size_t countInLog(const std::string& text) {
        std::string log = client->errorOutput();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
};

// Fired by script on a tab root and by a clicked link on a pushed page.
TEST_F(Bridge, SetTitleWithEscapedChineseChangesTitleLabel) {
    open(site.url("/bridge/?fire=settitle"));
    EXPECT_TRUE(waitForPages([](const json& p) { return p.size() == 1 && p[0]["title"] == "新标题"; }))
        << pages().dump() << client->errorOutput();

    open(site.url("/bridge/?fire=openurl"));
    ASSERT_TRUE(waitForPages([](const json& p) { return p.size() == 2 && p[1]["title"] == "加载中"; }))
        << pages().dump();
    open(site.url("/bridge/?tap=settitle"));
    EXPECT_TRUE(waitForPages([](const json& p) { return p.size() == 2 && p[1]["title"] == "新标题"; }))
        << pages().dump() << client->errorOutput();
}

TEST_F(Bridge, OpenURLPushesPageOfComposedAddressAndGoBackPopsIt) {
    struct Case {
        const char* id;
        std::string path, query;
    };
    const Case cases[] = {
        {"openurl", "/member/home.php", ""},
        {"openurl-query", "/kf/", "from=1&page=2"},
        // Unescaped, "&page=2" is a parameter of its own and "=1" the third part of a pair.
        {"openurl-rawquery", "/kf/", "from"},
        {"openurl-absolute", "/game/", "from=1"},
        // Chinese text decoded from the value goes out as UTF-8 escapes, once; the
        // escape the page wrote itself stays as it was.
        {"openurl-chinese", "/search.php", "kw=%E4%B8%AD%E6%96%87&tag=%E6%B8%B8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(site.control("clear"), 200);
        open(site.url(std::string("/bridge/?fire=") + c.id));
        std::string address = site.url(c.path + (c.query.empty() ? "" : "?" + c.query));
        ASSERT_TRUE(waitForPages([&](const json& p) { return p.size() == 2 && p[1]["url"] == address; }))
            << pages().dump() << client->errorOutput();
        EXPECT_EQ(pages()[1]["title"], "加载中");
        EXPECT_TRUE(site.waitForRequest(c.path, c.query.empty() ? "" : c.query, 30)) << site.requests().dump();

        // The wrong letter case does nothing; the bridge still answers afterwards.
        open(site.url("/bridge/?fire=GoBack"));
        ASSERT_TRUE(waitForDocument(site.url("/bridge/?fire=GoBack"), "页面桥测试"));
        ASSERT_TRUE(clickSetTitle());
        ASSERT_TRUE(waitForPages([](const json& p) { return p.size() == 2 && p[1]["title"] == "新标题"; }))
            << pages().dump();

        open(site.url("/bridge/?tap=goBack"));
        ASSERT_TRUE(waitForPages([](const json& p) { return p.size() == 1; })) << pages().dump();
    }
    // On a tab root there is nothing to go back to.
    open(site.url("/bridge/?fire=goBack"));
    ASSERT_TRUE(waitForDocument(site.url("/bridge/?fire=goBack"), "页面桥测试"));
    ASSERT_TRUE(clickSetTitle());
    EXPECT_TRUE(waitForPages([](const json& p) { return p.size() == 1 && p[0]["title"] == "新标题"; }))
        << pages().dump() << client->errorOutput();
}

TEST_F(Bridge, GotoPageTwoSelectsAndReloadsTheScheduleTab) {
    open(site.url("/bridge/?fire=gotopage"));
    ASSERT_TRUE(client->waitForState(
        [&](const json& s) { return s["selectedTab"] == 2 && s["tabs"][2] == site.url("/kf/?from=1"); }, 30))
        << client->state().dump();

    // From tab 2 itself, showing another address: the tab's own address comes back.
    size_t before = site.requests("/kf/").size();
    open(site.url("/bridge/?fire=gotopage"));
    EXPECT_TRUE(client->waitForState(
        [&](const json& s) { return s["selectedTab"] == 2 && s["tabs"][2] == site.url("/kf/?from=1"); }, 30))
        << client->state().dump();
    EXPECT_TRUE(e2e::waitUntil([&] { return site.requests("/kf/").size() > before; }, 30));
}

TEST_F(Bridge, CopyLinkPutsDecodedTextOnClipboardAndSaysSo) {
    open(site.url("/bridge/?fire=copyLink"));
    ASSERT_TRUE(client->waitForState([](const json& s) { return !s["alert"].is_null(); }, 30)) << client->errorOutput();
    json alert = client->state()["alert"];
    EXPECT_EQ(alert["title"], "");
    EXPECT_EQ(alert["message"], "内容已复制到剪切板，请立即激活。");
    EXPECT_EQ(alert["buttons"], json::array({"确定"}));
    EXPECT_EQ(client->command("clipboard"), json("复制 这段+文字").dump());

    ASSERT_TRUE(client->waitForState([](const json& s) { return s["alert"]["transitioning"] == false; }, 30));
    EXPECT_EQ(client->command("alert-tap 0"), "ok");
    EXPECT_TRUE(client->waitForState([](const json& s) { return s["alert"].is_null(); }, 10));
}

TEST_F(Bridge, QuitAppEndsTheProcessWithStatusZero) {
    open(site.url("/bridge/?fire=quitapp"));
    ASSERT_TRUE(e2e::waitUntil([&] { return !client->running(); }, 30)) << client->errorOutput();
    int status = client->stop();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Bridge, PageOfAnotherHostCommandsNothing) {
    std::string foreign = "http://localhost:" + std::to_string(site.port()) + "/foreign/";
    open(foreign);
    ASSERT_TRUE(waitForDocument(foreign, "外站页面"));
    int refused = 0;
    for (const char* id : {"settitle", "copyLink", "openurl", "gotopage", "hidetab", "qqlogin", "quitapp"}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(eval(std::string("document.getElementById('js-") + id + "').click(), 'clicked'"), "clicked");
        ++refused;
        ASSERT_TRUE(e2e::waitUntil([&] { return countInLog("bridge request refused") >= size_t(refused); }, 30))
            << client->errorOutput();
    }
    ASSERT_TRUE(client->running());
    json s = client->state();
    EXPECT_EQ(s["selectedTab"], 0);
    EXPECT_TRUE(s["alert"].is_null());
    EXPECT_EQ(pages().size(), 1u);
    EXPECT_NE(pages()[0]["title"], "外站");
    EXPECT_NE(client->command("clipboard"), json("外站内容").dump());
    EXPECT_TRUE(site.requests("/member/home.php").empty());
    EXPECT_TRUE(site.requests("/oauth2.0/authorize").empty());
}

// An address as the value of a query parameter.
std::string queryValue(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '?' ? "%3F" : c == '=' ? "%3D" : c == '&' ? "%26" : std::string(1, c);
    return out;
}

// Frames of another site inside a site page (an advertisement, say) command
// nothing, whether their script asks or one of their links is tapped. The page's
// own tapped link still commands; its script, beside such frames, does not, as
// nobody can tell it from theirs.
TEST_F(Bridge, FramesOfAnotherSiteCommandNothing) {
    std::string foreign = "http://localhost:" + std::to_string(site.port()) + "/foreign/";
    std::string address = site.url("/bridge/?");
    const char* asks[] = {"fire=openurl", "tap=openurl",  "fire=settitle",
                          "tap=copyLink", "fire=quitapp", "tap=gotopage"};
    for (const char* ask : asks) address += "frame=" + queryValue(foreign + "?" + ask) + "&";
    open(address);
    ASSERT_TRUE(e2e::waitUntil([&] { return countInLog("bridge request refused") >= std::size(asks); }, 30))
        << client->errorOutput();
    ASSERT_TRUE(client->running());
    EXPECT_EQ(client->state()["selectedTab"], 0);
    EXPECT_EQ(pages().size(), 1u);
    EXPECT_NE(pages()[0]["title"], "外站");
    EXPECT_NE(client->command("clipboard"), json("外站内容").dump());
    EXPECT_TRUE(site.requests("/member/home.php").empty());

    ASSERT_EQ(eval("document.getElementById('js-settitle').click(), 'clicked'"), "clicked");
    ASSERT_TRUE(e2e::waitUntil([&] { return countInLog("bridge request refused") > std::size(asks); }, 30));
    EXPECT_NE(pages()[0]["title"], "新标题");
    ASSERT_EQ(eval("document.getElementById('settitle').click(), 'clicked'"), "clicked");
    EXPECT_TRUE(waitForPages([](const json& p) { return p.size() == 1 && p[0]["title"] == "新标题"; }))
        << pages().dump() << client->errorOutput();
}

// A tapped link to the bridge scheme written with capitals is no bridge
// request: the page does not take the title, and the client goes to that
// address in place (where nothing can be shown).
TEST_F(Bridge, TappedLinkWithTheSchemeInCapitalsCommandsNothing) {
    open(site.url("/bridge/?tap=capitals"));
    // (The log names the address without its query.)
    ASSERT_TRUE(e2e::waitUntil([&] { return countInLog("web: load of kelvacallback://settitle failed") > 0; }, 30))
        << client->errorOutput();
    EXPECT_NE(pages()[0]["title"], "大写");
    EXPECT_EQ(countInLog("bridge request"), 0u);
}

}  // namespace
