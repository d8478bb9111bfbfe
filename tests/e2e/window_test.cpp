// The real window under the test display, driven by xdotool: the model's screen
// takes the window's size at start and on each resize, and input reaches only the
// topmost modal (keys, Escape, Alt+Left, the mouse's other buttons).
// The display itself outlives its clients.
#include <chrono>
#include <thread>
#include <gtest/gtest.h>
#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

bool needsTools() { return !e2e::hasDisplayAndPrograms({"xdotool", "import", "convert"}); }

bool xdotool(const std::string& arguments) { return e2e::shell("xdotool " + arguments); }

// The client's window ("kelva"), moved to the display's origin and given the size.
bool resizeWindow(int width, int height) {
    return xdotool("search --sync --onlyvisible --name '^kelva$' windowmove --sync 0 0 windowsize --sync " +
                   std::to_string(width) +
                   " " + std::to_string(height));
}

class WindowTest : public e2e::HomeClientTest {
protected:
    bool sized(int width, int height) {
        return client->waitForState(
            [&](const json& s) {
                return s["screen"]["width"] == width && s["screen"]["height"] == height && s["strip"].is_object();
            },
            30);
    }
    json state() { return client->state(); }
    // A page of nothing but a copy link, which records its key and button events.
    bool listen() {
        return eval("document.body.innerHTML = '<p style=\\'height:2000px\\'><a id=\\'copy\\' "
                    "href=\\'kelvacallback://copyLink?text=abc\\'>copy</a></p>';"
                    " window.__heard = []; ['keydown', 'mousedown', 'auxclick', 'contextmenu'].forEach(function (t) {"
                    " addEventListener(t, function (e) { __heard.push(t + ':' + (e.key || e.button)); }, true); });"
                    " 'listening'") == "listening";
    }
    json heard() { return eval("__heard"); }
    bool alertShown(bool shown) {
        return client->waitForState([&](const json& s) { return s["alert"].is_object() == shown; }, 20);
    }
    // The account screen, pushed from the home page's my-info button.
    bool openAccountScreen() {
        return client->command("tap-bar right 2") == "ok" &&
               client->waitForState([](const json& s) { return s["strip"]["hidden"] == true; }, 20);
    }
    bool backOnHome() {
        return client->waitForState([](const json& s) { return s["strip"]["hidden"] == false; }, 20);
    }
};

// Each size at start-up of the window and after a resize, also while a page is
// pushed: the strip lies along the bottom of the window, as wide as it.
TEST_F(WindowTest, TheScreenTakesTheWindowsSize) {
    if (needsTools()) GTEST_SKIP() << "needs a display, xdotool and ImageMagick";
    struct Case {
        int width, height;
        bool pushed;
    };
    for (const Case& c : {Case{320, 568, false}, Case{360, 720, false}, Case{800, 600, false}, Case{360, 720, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.pushed ? " pushed" : ""));
        if (c.pushed) {
            ASSERT_TRUE(resizeWindow(320, 568));
            ASSERT_TRUE(sized(320, 568));
            ASSERT_TRUE(openAccountScreen());
        }
        ASSERT_TRUE(resizeWindow(c.width, c.height));
        ASSERT_TRUE(sized(c.width, c.height)) << state().dump();
        json s = state();
        EXPECT_EQ(s["strip"]["frame"], json({0, c.height - 50, c.width, 50})) << s.dump();
        if (c.pushed) {
            ASSERT_EQ(client->command("tap-bar left"), "ok");
            ASSERT_TRUE(backOnHome());
            EXPECT_EQ(state()["strip"]["frame"], json({0, c.height - 50, c.width, 50}));
        }
        if (c.width == 360 && !c.pushed) {
            // Photographed for a person to look at, once the page has drawn.
            e2e::waitUntil([&] { return eval("document.readyState") == "complete"; }, 20);
            EXPECT_TRUE(e2e::screenshot("window-360x720.png", site.scratch()).valid());
        }
    }
}

// Under an alert, keys and the other buttons reach nothing; Escape is its cancel.
// Alt+Left and the mouse's back button are the shown back button; the middle and
// right buttons do nothing on a page, and no context menu opens.
TEST_F(WindowTest, InputReachesOnlyTheTopmostModal) {
    if (needsTools()) GTEST_SKIP() << "needs a display, xdotool and ImageMagick";
    ASSERT_TRUE(resizeWindow(320, 568));
    ASSERT_TRUE(sized(320, 568));
    ASSERT_TRUE(e2e::waitUntil([&] { return eval("document.readyState") == "complete"; }, 30));
    ASSERT_TRUE(listen()) << eval("document.body.innerHTML");

    // The page hears a key and a primary click while nothing covers it.
    ASSERT_TRUE(xdotool("mousemove 160 400 click 1 key x"));
    ASSERT_TRUE(e2e::waitUntil([&] { return heard().dump().find("keydown:x") != std::string::npos; }, 10))
        << heard().dump();

    // The middle, right, back and forward buttons reach no page.
    ASSERT_TRUE(eval("__heard = []; 'cleared'") == "cleared");
    ASSERT_TRUE(xdotool("mousemove 160 400 click 2 click 3 click 9"));
    ASSERT_TRUE(xdotool("key x"));  // a marker that the clicks before it have been delivered
    ASSERT_TRUE(e2e::waitUntil([&] { return heard().dump().find("keydown:x") != std::string::npos; }, 10));
    EXPECT_EQ(heard(), "keydown:x") << "no button but the first reaches the page";
    auto shot = e2e::screenshot("window-after-right-click.png", site.scratch());
    EXPECT_TRUE(shot.valid());

    // A copy alert: Return goes nowhere (no second alert), Escape is its 确定.
    ASSERT_EQ(eval("document.getElementById('copy').focus(), 'focused'"), "focused");
    ASSERT_TRUE(eval("__heard = []; 'cleared'") == "cleared");
    ASSERT_EQ(eval("document.getElementById('copy').click(), 'clicked'"), "clicked");
    ASSERT_TRUE(alertShown(true));
    ASSERT_TRUE(client->waitForState([](const json& s) { return s["alert"]["transitioning"] == false; }, 10));
    ASSERT_TRUE(xdotool("key Return key Return key x click 2 click 3 click 8"));
    ASSERT_TRUE(xdotool("key Escape"));
    ASSERT_TRUE(alertShown(false));
    EXPECT_EQ(heard(), "") << "the page heard nothing under the alert";
    EXPECT_FALSE(client->waitForState([](const json& s) { return s["alert"].is_object(); }, 1)) << "no second alert";

    // Alt+Left and the back button go back from a pushed screen; on a root page
    // they do nothing.
    ASSERT_TRUE(openAccountScreen());
    ASSERT_TRUE(xdotool("key alt+Left"));
    ASSERT_TRUE(backOnHome());
    ASSERT_TRUE(openAccountScreen());
    ASSERT_TRUE(xdotool("mousemove 160 300 click 8"));
    ASSERT_TRUE(backOnHome());
    ASSERT_TRUE(xdotool("key alt+Left"));
    EXPECT_EQ(state()["tabs"][0], site.url("/?from=1")) << "the page's own history is not the back button";
}

// Between two launches of the client the display has no client at all. An X
// server resets then unless told not to, and drops a client that connects at
// that moment: a launch or a screenshot failed with "cannot open display". A
// property of the root window lasts as long as the server does not reset.
TEST(TestDisplay, OutlivesItsLastClientWithoutAReset) {
    if (!e2e::hasDisplayAndPrograms({"xprop"})) GTEST_SKIP() << "needs a display and xprop";
    ASSERT_TRUE(e2e::shell("xprop -root -f KELVA_DISPLAY_PROBE 8s -set KELVA_DISPLAY_PROBE kept"));
    // Room for the reset that must not come now that xprop has gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(e2e::shell("xprop -root KELVA_DISPLAY_PROBE | grep -q kept"));
}

}  // namespace
