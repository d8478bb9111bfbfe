// Start-up against the local site: the tutorial on the first launch, the home
// page with the composed user agent on later ones, tab selection and a site that
// refuses connections.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include "tests/support/harness.h"
#include "tests/support/loopback_server.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

e2e::ClientOptions options(const std::string& config, const std::string& dataDir) {
    return {.configPath = config, .dataDir = dataDir, .env = {}};
}

// WebKit's own agent as a bare WebKit window sends it to the site.
std::string bareWebKitAgent(const Devsite& site) {
    std::string dir = e2e::makeScratchDir("bare");
    e2e::Process bare({std::string(KELVA_BINARY_DIR) + "/bench/bare_webkit", site.url("/?from=bare")},
                      {{"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"},
                       {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                       {"GSETTINGS_BACKEND", "memory"},
                       {"XDG_CACHE_HOME", dir + "/cache"},
                       {"NO_AT_BRIDGE", "1"}},
                      dir + "/stderr");
    auto request = site.waitForRequest("/", "from=bare", 60);
    return request ? Devsite::header(*request, "User-Agent") : std::string();
}

}  // namespace

// The site gets the composed agent byte for byte (WebKit's own, then the tail with
// the device identifier), and one request for the home page:
// the tab's selection at start does not load it a second time.
TEST(Launch, SecondLaunchLoadsHomeOnceWithComposedUserAgent) {
    Devsite site;
    const std::string own = bareWebKitAgent(site);
    ASSERT_FALSE(own.empty());
    Client client(options(site.configPath(), e2e::launchedBeforeDataDir()));
    auto home = site.waitForRequest("/", "from=1", 60);
    ASSERT_TRUE(home) << client.errorOutput();
    // The identifier itself comes from the keyring, which other tests share.
    std::string agent = Devsite::header(*home, "User-Agent");
    const std::string tail = ";client-kelva;{mac:";
    ASSERT_EQ(agent.substr(0, own.size() + tail.size()), own + tail) << agent;
    std::string device = agent.substr(own.size() + tail.size());
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(device.back(), '}') << agent;
    device.pop_back();
    EXPECT_EQ(device.size(), 36u) << agent;
    EXPECT_EQ(device.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << agent;
    // Connected at start: the site page shows, not the local "wifi" page.
    EXPECT_TRUE(client.waitForState(
        [&](const json& s) {
            return s["root"] == "tabs" && s["selectedTab"] == 0 && s["tabs"][0] == site.url("/?from=1") &&
                   s["titles"][0] != "" && s["titles"][0] != "网络不给力";
        },
        30))
        << client.state().dump() << client.errorOutput();
    EXPECT_TRUE(site.requests("/wifi.html").empty());
    ASSERT_TRUE(client.waitForLoaded(site.url("/?from=1"), 30)) << client.errorOutput();
    auto homeRequests = [&] {
        size_t n = 0;
        for (const auto& request : site.requests("/")) n += request.value("query", "") == "from=1";
        return n;
    };
    EXPECT_EQ(homeRequests(), 1u);

    // Selecting the home tab again still loads it anew.
    EXPECT_EQ(client.command("select-tab 0"), "ok");
    EXPECT_TRUE(e2e::waitUntil([&] { return homeRequests() == 2; }, 30)) << homeRequests();
}

TEST(Launch, FirstLaunchShowsTutorialAndEntersOnThirdPicture) {
    Devsite site;
    std::string dataDir = e2e::makeScratchDir("client");
    // Pictures that turn every 2.5 s instead of 3; the test must still see each one.
    auto quick = options(site.configPath(), dataDir);
    quick.configChanges = {{"timing", {{"tutorialPageSeconds", 2.5}}}};
    Client client(quick);
    ASSERT_TRUE(client.waitForState([](const json& s) { return s["root"] == "tutorial"; }, 30)) << client.errorOutput();
    json s = client.state();
    float x = s["screen"]["width"].get<float>() / 2, y = s["screen"]["height"].get<float>() / 2;

    // A tap on the second picture does nothing (tapped just after it came, well
    // before the next page turn).
    ASSERT_TRUE(client.waitForState([](const json& s) { return s["tutorialPage"] == 1; }, 15));
    EXPECT_EQ(client.command("tap " + std::to_string(x) + " " + std::to_string(y)), "ok");
    s = client.state();
    EXPECT_EQ(s["root"], "tutorial");
    EXPECT_EQ(s["tutorialPage"], 1);

    // The pictures page on by themselves; on the third the tap enters the client.
    ASSERT_TRUE(client.waitForState([](const json& s) { return s["tutorialPage"] == 2; }, 15));
    EXPECT_EQ(client.command("tap " + std::to_string(x) + " " + std::to_string(y)), "ok");
    EXPECT_TRUE(client.waitForState([](const json& s) { return s["root"] == "tabs"; }, 10));
    EXPECT_TRUE(site.waitForRequest("/", "from=1", 30)) << client.errorOutput();

    // "NO" was stored: the next launch goes straight to the tabs.
    client.stop();
    Client again(options(site.configPath(), dataDir));
    EXPECT_TRUE(again.waitForState([](const json& s) { return s["root"] == "tabs"; }, 30)) << again.errorOutput();
}

TEST(Launch, SelectingTabTwoLoadsServerSchedule) {
    Devsite site;
    Client client(options(site.configPath(), e2e::launchedBeforeDataDir()));
    ASSERT_TRUE(site.waitForRequest("/", "from=1", 60)) << client.errorOutput();
    EXPECT_EQ(client.command("select-tab 2"), "ok");
    EXPECT_TRUE(site.waitForRequest("/kf/", "from=1", 30));
    EXPECT_TRUE(client.waitForState(
        [&](const json& s) { return s["selectedTab"] == 2 && s["tabs"][2] == site.url("/kf/?from=1"); }, 30))
        << client.state().dump();
}

TEST(Launch, RefusedConnectionShowsLocalErrorPage) {
    Devsite site;
    json config;
    std::ifstream(site.configPath()) >> config;
    std::string refused = "127.0.0.1:" + std::to_string(kit::testing::closedPort());
    for (auto& [name, host] : config["hosts"].items()) host = refused;
    std::string path = site.scratch() + "/refused.json";
    std::ofstream(path) << config.dump();

    Client client(options(path, e2e::launchedBeforeDataDir()));
    EXPECT_TRUE(
        client.waitForState([](const json& s) { return s["root"] == "tabs" && s["titles"][0] == "页面加载失败"; }, 60))
        << client.state().dump() << client.errorOutput();
}

TEST(Launch, TerminationQuitsCleanlyAndKeepsTheDefaults) {
    Devsite site;
    std::string dataDir = e2e::makeScratchDir("client");
    Client client(options(site.configPath(), dataDir));
    ASSERT_TRUE(client.waitForState([](const json& s) { return s["root"] == "tutorial"; }, 30)) << client.errorOutput();
    int status = client.stop();  // SIGTERM, as a desktop session ending sends it
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(dataDir + "/defaults.json");
    json saved = json::parse(in, nullptr, false);
    EXPECT_EQ(saved.value("firstLaunched", ""), "NO") << saved.dump();
}

namespace {

struct ClientRun {
    int status = -1;
    std::string output;  // standard output and error
};

// The client run to its end without a display: what it prints and its exit status.
ClientRun runClient(const std::string& arguments) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(KELVA_BINARY_DIR) + "/app/kelva " +
                          arguments + " 2>&1";
    ClientRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

// --help and --version print and end; a bad option or configuration ends the
// client before it opens a display (none is given here), naming what is wrong.
TEST(LaunchOptions, EndBeforeTheDisplayOpens) {
    std::string dir = e2e::makeScratchDir("options");
    std::ofstream(dir + "/wide.json") << R"({"device": {"width": "wide"}})";
    struct Case {
        std::string arguments;
        int status;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"--help", 0, {"usage: kelva", "--config FILE", "--version"}},
        {"--version", 0, {"kelva 1.0"}},
        {"--frobnicate", 2, {"usage: kelva"}},
        {"--config " + dir + "/wide.json", 2, {dir + "/wide.json: missing or invalid key device.width"}},
        {"--config " + dir + "/absent.json", 2, {dir + "/absent.json: cannot read the file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ClientRun run = runClient(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const auto& text : c.said) EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Gtk"), std::string::npos) << run.output;
    }
}
