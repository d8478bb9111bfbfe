// Start-up against the local site: the tutorial on the first launch, the home
// page with the composed user agent on later ones, tab selection and a site that
// refuses connections.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "tests/e2e/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

// A data directory whose user defaults say the tutorial was already shown.
std::string launchedBefore() {
    std::string dir = e2e::makeScratchDir("client");
    std::ofstream(dir + "/defaults.json") << R"({"firstLaunched":"NO"})";
    return dir;
}

std::string pageHost(const json& s, int tab) { return s["tabs"][tab].get<std::string>(); }

}  // namespace

TEST(Launch, SecondLaunchLoadsHomeWithComposedUserAgent) {
    Devsite site;
    Client client({.configPath = site.configPath(), .dataDir = launchedBefore(), .env = {}});
    auto home = site.waitForRequest("/", "from=1", 60);
    ASSERT_TRUE(home) << client.errorOutput();
    std::string agent = Devsite::header(*home, "User-Agent");
    EXPECT_NE(agent.find(";client-kelva;{mac:"), std::string::npos) << agent;
    EXPECT_EQ(agent.back(), '}');
    EXPECT_TRUE(client.waitForState([&](const json& s) {
        return s["root"] == "tabs" && s["selectedTab"] == 0 && pageHost(s, 0) == site.url("/?from=1");
    }, 30)) << client.errorOutput();
}
