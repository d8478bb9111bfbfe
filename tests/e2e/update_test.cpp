// The update check that each activation starts some seconds later: the prompt
// shows the description's texts and its first button asks the system to open
// the description's address.
#include <gtest/gtest.h>
#include <fstream>
#include "tests/support/harness.h"

using nlohmann::json;

TEST(Update, PromptAfterTheActivationDelayOpensTheAddress) {
    e2e::Devsite site;
    ASSERT_EQ(site.control("versioninfo", R"(<?xml version="1.0" encoding="UTF-8"?>
<versioninfo><update>
  <version value="9.0"/><minversion value="0.5"/>
  <url value="http://{{host}}/app/?v=9"/>
  <title>新版本来了</title><text>更快&amp;更稳</text>
  <button1 value="马上升级"/><button2 value="以后再说"/>
</update></versioninfo>)"),
              200);
    std::string dataDir = e2e::launchedBeforeDataDir();
    // The timer starts at activation, some time after the launch: the prompt can come
    // no sooner than its delay (1 s here, 10 s by default) after the launch.
    auto started = std::chrono::steady_clock::now();
    e2e::Client client({.configPath = site.configPath(),
                        .dataDir = dataDir,
                        .env = {},
                        .configChanges = {{"timing", {{"updateCheckDelaySeconds", 1}}}}});
    ASSERT_TRUE(site.waitForRequest("/", "from=1", 60)) << client.errorOutput();

    ASSERT_TRUE(client.waitForState([](const json& s) { return !s["alert"].is_null(); }, 30)) << client.errorOutput();
    auto shown = std::chrono::steady_clock::now();
    EXPECT_GE(std::chrono::duration<double>(shown - started).count(), 1.0) << "the check waits for its timer";
    EXPECT_TRUE(site.requests("/iphone/versioninfo.xml").size() >= 1);

    ASSERT_TRUE(client.waitForState(
        [](const json& s) { return !s["alert"].is_null() && s["alert"]["transitioning"] == false; }, 30));
    json alert = client.state()["alert"];
    EXPECT_EQ(alert["title"], "新版本来了");
    EXPECT_EQ(alert["message"], "更快\n更稳\n");
    EXPECT_EQ(alert["buttons"], json::array({"马上升级", "以后再说"}));

    EXPECT_EQ(client.command("alert-tap 0"), "ok");
    auto opened = client.waitForOpenedURL(10);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, site.url("/app/?v=9"));
}
