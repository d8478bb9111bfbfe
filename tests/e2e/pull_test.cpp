// Pulling the home page down in the running client with a real pointer (xdotool
// on the test display): past the threshold the page loads again, our header shows
// "正在加载..." until the load ends (where the device has no system refresh
// control), and the system control refreshes the same way. A page that is not at
// its top scrolls as before. The screenshots stay in the build tree.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

std::string eval(Client& client, const std::string& script) {
    json answer = json::parse(client.command("eval " + script).value_or("null"), nullptr, false);
    return answer.is_string() ? answer.get<std::string>() : "";
}

json refresh(Client& client) { return json::parse(client.command("refresh").value_or("null"), nullptr, false); }

// Requests for the home page the site has received.
size_t homeRequests(const Devsite& site) {
    size_t count = 0;
    for (const auto& request : site.requests("/"))
        if (request["query"] == "from=1") ++count;
    return count;
}

// A finger (the mouse's first button) pressed at (x, y0), dragged down to y1 in
// small steps, and lifted. The client's window sits at the display's origin.
bool drag(int x, int y0, int y1) {
    std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y0) + " mousedown 1";
    for (int y = y0 + 10; y <= y1; y += 10)
        command += " sleep 0.02 mousemove " + std::to_string(x) + " " + std::to_string(y);
    return e2e::shell(command + " sleep 0.05 mouseup 1");
}

// Wheel notches upwards (towards the page's top) over (x, y).
bool wheelUp(int x, int y, int notches) {
    return e2e::shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat " +
                      std::to_string(notches) + " --delay 30 4");
}

using e2e::Pixels;
using e2e::screenshot;

bool near(const Pixels& shot, int x, int y, int r, int g, int b) {
    return shot.valid() && std::abs(shot.channel(x, y, 0) - r) <= 8 && std::abs(shot.channel(x, y, 1) - g) <= 8 &&
           std::abs(shot.channel(x, y, 2) - b) <= 8;
}

bool needsTools() { return !e2e::hasDisplayAndPrograms({"xdotool", "import", "convert"}); }

// The site's configuration with the device's refresh control switched on or off.
std::string configWithRefreshControl(const Devsite& site, bool hasRefreshControl) {
    json config;
    std::ifstream(site.configPath()) >> config;
    config["device"]["hasRefreshControl"] = hasRefreshControl;
    std::string path = site.scratch() + (hasRefreshControl ? "/with-control.json" : "/without-control.json");
    std::ofstream(path) << config.dump();
    return path;
}

// The client on the home page, loaded and idle. Loaded as the client hears it,
// a moment after the document is complete: a pull before then joins the load
// still under way instead of asking the site again.
bool homeShown(Client& client, const Devsite& site) {
    return client.waitForState(
               [&](const json& s) {
                   return s["root"] == "tabs" && s["selectedTab"] == 0 && s["tabs"][0] == site.url("/?from=1");
               },
               60) &&
           client.waitForLoaded(site.url("/?from=1"), 30) &&
           e2e::waitUntil([&] { return refresh(client)["offset"] == 0; }, 10);
}

// Scrolls the page to y and waits until the page has told the client so (the
// client's own listener runs before one added now).
bool scrollPageTo(Client& client, int y) {
    std::string script = "window.__kelvaScrolled = (window.scrollY == " + std::to_string(y) +
                         "); addEventListener('scroll', function () { window.__kelvaScrolled = true; }, {once: true}); "
                         "window.scrollTo(0, " +
                         std::to_string(y) + "); 'ok'";
    return eval(client, script) == "ok" &&
           e2e::waitUntil([&] { return eval(client, "String(window.__kelvaScrolled)") == "true"; }, 10);
}

constexpr int kX = 160;          // mid-width of the 320-point window
constexpr int kContentTop = 64;  // the page below the status and navigation bars

}  // namespace

TEST(Pull, HeaderRefreshesTheHomePageAndShowsLoadingUntilTheLoadEnds) {
    if (needsTools()) GTEST_SKIP() << "needs a display, xdotool and ImageMagick";
    Devsite site;
    Client client(
        {.configPath = configWithRefreshControl(site, false), .dataDir = e2e::launchedBeforeDataDir(), .env = {}});
    ASSERT_TRUE(homeShown(client, site)) << client.errorOutput();
    json before = refresh(client);
    ASSERT_TRUE(before["header"].is_object()) << before.dump();
    EXPECT_TRUE(before["control"].is_null());
    EXPECT_EQ(before["header"]["status"], "下拉刷新...");

    // Not at its top, the page keeps the drag and the wheel for itself.
    ASSERT_EQ(eval(client, "document.body.style.minHeight = '3000px', 'tall'"), "tall");
    ASSERT_TRUE(scrollPageTo(client, 400));
    size_t requests = homeRequests(site);
    ASSERT_TRUE(drag(kX, 150, 350));
    EXPECT_EQ(refresh(client)["offset"], 0);
    ASSERT_TRUE(wheelUp(kX, 250, 2));
    EXPECT_TRUE(e2e::waitUntil([&] { return eval(client, "String(window.scrollY < 400)") == "true"; }, 10))
        << "the wheel scrolls the page";
    EXPECT_EQ(refresh(client)["offset"], 0);

    // At its top, a pull past the threshold loads the page again; the site holds
    // its answer so the header can be seen loading.
    ASSERT_TRUE(scrollPageTo(client, 0));
    ASSERT_EQ(site.control("mode?name=pages&value=hold"), 200);
    ASSERT_TRUE(drag(kX, 150, 350));
    ASSERT_TRUE(e2e::waitUntil([&] { return homeRequests(site) > requests; }, 30)) << client.errorOutput();
    json loading = refresh(client);
    EXPECT_EQ(loading["header"]["status"], "正在加载...") << loading.dump();
    EXPECT_EQ(loading["offset"], -60);

    // The header's band above the page, in its own colour, with the page below it.
    Pixels shot;
    EXPECT_TRUE(e2e::waitUntil(
        [&] {
            shot = screenshot("pull_header_loading.png", site.scratch());
            return near(shot, 300, kContentTop + 55, 226, 231, 237);
        },
        30))
        << "no header band in the screenshot";

    ASSERT_EQ(site.control("mode?name=pages&value=ok"), 200);
    EXPECT_TRUE(e2e::waitUntil(
        [&] {
            json s = refresh(client);
            return s["header"]["status"] == "下拉刷新..." && s["offset"] == 0;
        },
        30))
        << refresh(client).dump();
    EXPECT_EQ(homeRequests(site), requests + 1) << "one load for the one pull, none for the drag further down";
    EXPECT_TRUE(e2e::waitUntil(
        [&] {
            shot = screenshot("pull_header_done.png", site.scratch());
            return shot.valid() && !near(shot, 300, kContentTop + 55, 226, 231, 237);
        },
        30))
        << "the header band is gone once loaded";

    // The stage's watch over pulls leaves the model's own views their clicks: the
    // second tab of the strip along the bottom.
    ASSERT_TRUE(e2e::shell("xdotool mousemove 96 " +
                           std::to_string(client.state()["screen"]["height"].get<int>() - 25) + " click 1"));
    EXPECT_TRUE(client.waitForState([](const json& s) { return s["selectedTab"] == 1; }, 10));
}

TEST(Pull, SystemControlRefreshesOnTheSameDragAndOnTheWheel) {
    if (needsTools()) GTEST_SKIP() << "needs a display, xdotool and ImageMagick";
    Devsite site;
    Client client(
        {.configPath = configWithRefreshControl(site, true), .dataDir = e2e::launchedBeforeDataDir(), .env = {}});
    ASSERT_TRUE(homeShown(client, site)) << client.errorOutput();
    ASSERT_TRUE(refresh(client)["control"].is_object());

    struct Case {
        const char* name;
        std::function<bool()> pull;
    };
    const Case cases[] = {
        {"drag", [] { return drag(kX, 150, 350); }},
        {"wheel", [] { return wheelUp(kX, 250, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t requests = homeRequests(site);
        ASSERT_EQ(site.control("mode?name=pages&value=hold"), 200);
        ASSERT_TRUE(c.pull());
        ASSERT_TRUE(e2e::waitUntil([&] { return homeRequests(site) > requests; }, 30))
            << refresh(client).dump() << client.state().dump() << client.errorOutput();
        json loading = refresh(client);
        EXPECT_EQ(loading["control"]["refreshing"], true) << loading.dump();
        EXPECT_EQ(loading["control"]["title"], "加载中，请稍候...");
        screenshot(std::string("pull_control_") + c.name + ".png", site.scratch());
        ASSERT_EQ(site.control("mode?name=pages&value=ok"), 200);
        EXPECT_TRUE(e2e::waitUntil(
            [&] {
                json s = refresh(client);
                return s["control"]["refreshing"] == false && s["control"]["title"] == "下拉开始刷新" &&
                       s["offset"] == 0;
            },
            30))
            << refresh(client).dump();
    }

    // A click on a link is still the page's: it loads in place.
    json link = json::parse(eval(client, "var r = document.getElementById('nav-libao').getBoundingClientRect(); "
                                         "JSON.stringify([r.left + r.width / 2, r.top + r.height / 2])"),
                            nullptr, false);
    ASSERT_TRUE(link.is_array()) << link.dump();
    ASSERT_TRUE(e2e::shell("xdotool mousemove " + std::to_string(int(link[0].get<double>())) + " " +
                           std::to_string(kContentTop + int(link[1].get<double>())) + " click 1"));
    EXPECT_TRUE(e2e::waitUntil([&] { return eval(client, "location.pathname") == "/libao/"; }, 30));
}
