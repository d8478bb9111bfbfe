// A pushed page that goes takes its web process with it, also when it goes
// while it is still loading.
#include <gtest/gtest.h>
#include "tests/support/harness.h"

using nlohmann::json;

namespace {

class WebProcesses : public e2e::HomeClientTest {
protected:
    size_t webProcesses() {
        size_t count = 0;
        for (const auto& process : e2e::runningProcesses())
            if (process.group == client->processGroup() && process.state != 'Z' &&
                process.name.rfind("WebKitWebProces", 0) == 0)
                ++count;
        return count;
    }
    size_t stackSize() {
        json pages = json::parse(client->command("pages").value_or("null"), nullptr, false);
        return pages.is_array() ? pages.size() : 0;
    }
};

// A page backed out of while it loads: its process ends with it, though WebKit
// would keep a closed page's process running.
TEST_F(WebProcesses, TenQuickPushesAndBacksLeaveNoneBehind) {
    const size_t before = webProcesses();
    ASSERT_GE(before, 1u);
    json chrome = json::parse(client->command("chrome").value_or("null"), nullptr, false);
    ASSERT_EQ(chrome["right"].size(), 3u) << chrome.dump();
    json search = chrome["right"][1];
    const std::string tapSearch = "tap " + std::to_string(search[0].get<double>() + search[2].get<double>() / 2) +
                                  " " + std::to_string(search[1].get<double>() + search[3].get<double>() / 2);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        size_t asked = site.requests("/search.php").size();
        // Taps are not taken while the last pop still runs; then back as soon as
        // the page has asked for its document.
        ASSERT_TRUE(e2e::waitUntil(
            [&] {
                if (stackSize() == 1) client->command(tapSearch);
                return site.requests("/search.php").size() > asked;
            },
            30));
        ASSERT_TRUE(e2e::waitUntil(
            [&] {
                client->command("tap-bar left");
                return stackSize() == 1;
            },
            10))
            << client->errorOutput();
    }
    size_t after = 0;
    EXPECT_TRUE(e2e::waitUntil([&] { return (after = webProcesses()) <= before; }, 20))
        << after << " web processes, " << before << " before the pushes";
}

}  // namespace
