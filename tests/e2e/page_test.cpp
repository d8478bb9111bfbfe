// The web page host on the real engine: a failed load shows the local "error"
// page, whose retry link loads the page's own address again; a clicked link stays
// in the page and becomes its address until the tab is selected again.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <httplib.h>
#include "tests/support/harness.h"
#include "tests/support/loopback_server.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

json pages(Client& client) { return json::parse(client.command("pages").value_or("null"), nullptr, false); }

std::string eval(Client& client, const std::string& script) {
    json answer = json::parse(client.command("eval " + script).value_or("null"), nullptr, false);
    return answer.is_string() ? answer.get<std::string>() : "";
}

bool showsErrorPage(Client& client) {
    return eval(client, "document.title + '|' + (document.getElementById('retry') || {}).href") ==
           "页面加载失败|kelvacallback://refresherrorpage";
}

}  // namespace

TEST(Page, RefusedConnectionShowsErrorPageWhoseRetryLoadsThePageAgain) {
    Devsite site;
    json config;
    std::ifstream(site.configPath()) >> config;
    int port = kit::testing::closedPort();
    std::string host = "127.0.0.1:" + std::to_string(port);
    for (const char* name : {"mobile", "www"}) config["hosts"][name] = host;
    std::string path = site.scratch() + "/refused.json";
    std::ofstream(path) << config.dump();

    Client client({.configPath = path, .dataDir = e2e::launchedBeforeDataDir(), .env = {}});
    ASSERT_TRUE(e2e::waitUntil([&] { return showsErrorPage(client); }, 60)) << client.errorOutput();
    EXPECT_EQ(pages(client)[0]["url"], "http://" + host + "/?from=1") << "the page keeps its own address";

    // The site comes back; the local page's retry link is a bridge command it may send.
    httplib::Server back;
    back.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><title>恢复了</title><p>ok</p>", "text/html; charset=utf-8");
    });
    ASSERT_TRUE(back.bind_to_port("127.0.0.1", port));
    std::thread serving([&] { back.listen_after_bind(); });
    ASSERT_EQ(eval(client, "document.getElementById('retry').click(), 'clicked'"), "clicked");
    EXPECT_TRUE(e2e::waitUntil([&] { return eval(client, "document.title") == "恢复了"; }, 30)) << client.errorOutput();
    back.stop();
    serving.join();
}

// A download the engine cannot show and a site's redirect to a local file are
// failed loads: the page says so, rather than staying blank or loading forever.
TEST(Page, DownloadsAndRedirectsToFilesShowTheErrorPage) {
    Devsite site;
    Client client({.configPath = site.configPath(), .dataDir = e2e::launchedBeforeDataDir(), .env = {}});
    ASSERT_TRUE(client.waitForState([&](const json& s) { return s["titles"][0] == "咔咔玩家圈"; }, 60))
        << client.errorOutput();
    for (const char* path : {"/download/kelva.apk", "/to-file"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(eval(client, std::string("location.href = '") + path + "', 'went'"), "went");
        EXPECT_TRUE(e2e::waitUntil([&] { return showsErrorPage(client); }, 30)) << client.errorOutput();
        ASSERT_EQ(client.command("select-tab 0"), "ok");
        ASSERT_TRUE(client.waitForState([&](const json& s) { return s["titles"][0] == "咔咔玩家圈"; }, 30));
    }
}

TEST(Page, SiteGoneAfterStartShowsErrorPageOnTheNextLoad) {
    Devsite site;
    Client client({.configPath = site.configPath(), .dataDir = e2e::launchedBeforeDataDir(), .env = {}});
    ASSERT_TRUE(client.waitForState([&](const json& s) { return s["titles"][0] == "咔咔玩家圈"; }, 60))
        << client.errorOutput();
    site.stop();
    ASSERT_EQ(client.command("select-tab 1"), "ok");
    EXPECT_TRUE(e2e::waitUntil([&] { return showsErrorPage(client); }, 60)) << client.errorOutput();
}

TEST(Page, ClickedLinkStaysInThePageUntilTheTabIsSelectedAgain) {
    Devsite site;
    Client client({.configPath = site.configPath(), .dataDir = e2e::launchedBeforeDataDir(), .env = {}});
    ASSERT_TRUE(client.waitForState([&](const json& s) { return s["titles"][0] == "咔咔玩家圈"; }, 60))
        << client.errorOutput();

    ASSERT_EQ(eval(client, "document.getElementById('nav-kf').click(), 'clicked'"), "clicked");
    EXPECT_TRUE(client.waitForState(
        [&](const json& s) { return s["tabs"][0] == site.url("/kf/?from=1") && s["titles"][0] == "开服表"; }, 30))
        << client.state().dump();
    json p = pages(client);
    ASSERT_EQ(p.size(), 1u) << "nothing is pushed";
    EXPECT_EQ(p[0]["url"], site.url("/kf/?from=1"));

    ASSERT_EQ(client.command("select-tab 0"), "ok");
    EXPECT_TRUE(client.waitForState(
        [&](const json& s) { return s["tabs"][0] == site.url("/?from=1") && s["titles"][0] == "咔咔玩家圈"; }, 30))
        << client.state().dump();
    EXPECT_EQ(pages(client)[0]["url"], site.url("/?from=1"));
}
