// QQ login from a page against the local site's OAuth stand-in: the site login
// post, the home page's script call with the values unchanged, and the session
// that a relaunch restores.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <httplib.h>
#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

using e2e::base64Decode;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The site post body of text fields, as the site expects it byte for byte.
std::string postBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    const std::string separator = "\r\n--" + std::string(27, '-') + "14737809831466499882746641449\r\n";
    std::string body = separator;
    for (const auto& [name, value] : fields)
        body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + separator;
    return body;
}

// Quotes, a backslash, a line break and an escape: each would break or change
// a script text or a decoded value if passed on carelessly.
const std::string kNickname = "咔\"咔'\\n玩家\n%41</script>";

class Login : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(site.control("mode?name=authorize&value=auto"), 200);
        ASSERT_EQ(site.control("value?name=nickname&value=" + httplib::detail::encode_query_param(kNickname)), 200);
        std::ofstream(dataDir + "/defaults.json") << R"({"firstLaunched":"NO"})";
    }

    std::unique_ptr<Client> launch() {
        auto client = std::make_unique<Client>(
            e2e::ClientOptions{.configPath = site.configPath(), .dataDir = dataDir, .env = {}});
        EXPECT_TRUE(client->waitForState(
            [&](const json& s) { return s["tabs"][0] == site.url("/?from=1") && s["titles"][0] == "咔咔玩家圈"; }, 60))
            << client->errorOutput();
        return client;
    }

    // The device identifier the client sends at the end of its agent.
    std::string deviceID() {
        auto home = site.waitForRequest("/", "from=1", 30);
        if (!home) return "";
        std::string agent = Devsite::header(*home, "User-Agent");
        auto start = agent.rfind("{mac:");
        return start == std::string::npos ? "" : agent.substr(start + 5, agent.size() - start - 6);
    }

    std::optional<json> waitForLoginReport() {
        std::optional<json> found;
        e2e::waitUntil(
            [&] {
                for (const auto& r : site.reports())
                    if (r["fn"] == "loginWithApp") found = r;
                return found.has_value();
            },
            60);
        return found;
    }

    Devsite site;
    std::string dataDir = e2e::makeScratchDir("client");
};

TEST_F(Login, QQLoginFromPageReachesSiteAndHomePageAndSurvivesRelaunch) {
    auto client = launch();
    std::string device = deviceID();
    ASSERT_FALSE(device.empty());

    // Started from another tab, so that the home page still shows the home address.
    ASSERT_EQ(client->command("select-tab 1"), "ok");
    ASSERT_TRUE(client->waitForState([&](const json& s) { return s["tabs"][1] == site.url("/libao/?from=1"); }, 30));
    ASSERT_EQ(client->command("open " + site.url("/bridge/?fire=qqlogin")), "ok");

    auto authorize = site.waitForRequest("/oauth2.0/authorize", "", 30);
    ASSERT_TRUE(authorize) << client->errorOutput();
    std::string query = (*authorize)["query"];
    EXPECT_NE(query.find("client_id=100371282"), std::string::npos) << query;
    EXPECT_NE(query.find("response_type=token"), std::string::npos) << query;

    auto post = site.waitForRequest("/member/post.php", "action=post_applogin", 60);
    ASSERT_TRUE(post) << client->errorOutput();
    const std::string openID = "1F3A5C7E9B2D4F6A8C0E2B4D6F8A0C2E", token = "6C2A0F8E4B1D4E0A9F3B7C5D2E1A8B90";
    const std::string figure = site.url("/avatar.png?size=40");
    EXPECT_EQ(
        base64Decode((*post)["body"]),
        postBody({{"nid", openID}, {"acode", token}, {"mname", kNickname}, {"mavatar", figure}, {"phoneid", device}}));
    EXPECT_EQ(Devsite::header(*post, "Content-Type"),
              "multipart/form-data; boundary=" + std::string(27, '-') + "14737809831466499882746641449");

    const json expected = {openID, token, kNickname, figure, device};
    auto report = waitForLoginReport();
    ASSERT_TRUE(report) << site.reports().dump() << client->errorOutput();
    EXPECT_EQ((*report)["args"], expected);
    EXPECT_EQ((*report)["page"], "/?from=1") << "the home tab's root page is told, not the starter";
    EXPECT_TRUE(site.requests("/member/post.php").size() == 1) << "one login post";
    EXPECT_EQ(client->errorOutput().find(token), std::string::npos) << "the access token stays out of the log";

    // The site knows the member by the cookie its login answer set, so a member page
    // pushed from the account screen afterwards shows the login (one cookie store).
    // The my-info button, once the login screen has left the window.
    ASSERT_TRUE(e2e::waitUntil(
        [&] {
            return client->command("tap-bar right 2") == "ok" &&
                   client->waitForState([](const json& s) { return s["strip"]["hidden"] == true; }, 2);
        },
        30));
    ASSERT_TRUE(e2e::waitUntil([&] { return client->command("tap-text 我的消息") == "ok"; }, 30));
    json shown;
    EXPECT_TRUE(e2e::waitUntil(
        [&] {
            shown = json::parse(client->command("eval document.getElementById('member').textContent").value_or("null"),
                               nullptr, false);
            return shown == "已登录：" + kNickname;
        },
        30))
        << shown.dump();
    ASSERT_EQ(client->command("tap-bar left"), "ok");
    ASSERT_EQ(client->command("tap-bar left"), "ok");

    // One cookie store: the cookie the site set in its answer to the login post
    // goes with the next page load, and a cookie a page set goes with the
    // client's own posts; both outlast the relaunch.
    ASSERT_EQ(client->command("open " + site.url("/cookie/set?name=visit&value=7&maxage=600")), "ok");
    auto cookiePage = site.waitForRequest("/cookie/set", "", 30);
    ASSERT_TRUE(cookiePage) << client->errorOutput();
    EXPECT_NE(Devsite::header(*cookiePage, "Cookie").find("kelva_member=10001"), std::string::npos)
        << Devsite::header(*cookiePage, "Cookie");
    ASSERT_TRUE(e2e::waitUntil(
        [&] { return readFile(dataDir + "/Cookies/cookies.txt").find("\tvisit\t7") != std::string::npos; }, 30))
        << readFile(dataDir + "/Cookies/cookies.txt");

    // A relaunch restores the session: the home page hears of it at its first load.
    // The defaults reach their file soon after the change; a stop before that would lose them.
    ASSERT_TRUE(e2e::waitUntil(
        [&] { return readFile(dataDir + "/defaults.json").find("\"UserID\"") != std::string::npos; }, 30))
        << readFile(dataDir + "/defaults.json");
    client->stop();
    ASSERT_EQ(site.control("clear"), 200);
    client = launch();
    report = waitForLoginReport();
    ASSERT_TRUE(report) << site.reports().dump() << client->errorOutput();
    EXPECT_EQ((*report)["args"], expected);
    EXPECT_EQ((*report)["page"], "/?from=1");
    EXPECT_TRUE(site.requests("/oauth2.0/authorize").empty()) << "no second authorisation";
    // The restored member's unread count is asked for once, with the site's user id.
    auto count = site.waitForRequest("/member/post.php", "action=post_msgcount", 30);
    ASSERT_TRUE(count);
    EXPECT_EQ(base64Decode((*count)["body"]), postBody({{"userid", "10001"}}));
    std::string sent = Devsite::header(*count, "Cookie");
    EXPECT_NE(sent.find("visit=7"), std::string::npos) << "the page's cookie goes with the client's post: " << sent;
    auto home = site.waitForRequest("/", "from=1", 30);
    ASSERT_TRUE(home);
    EXPECT_NE(Devsite::header(*home, "Cookie").find("kelva_member=10001"), std::string::npos)
        << Devsite::header(*home, "Cookie");
}

// The token goes to the site's own home page only: while the home tab shows
// another site, that page hears nothing, and the site's page hears it at its next load.
TEST_F(Login, HomeTabShowingAnotherSiteIsNotToldUntilItIsBack) {
    auto client = launch();
    ASSERT_EQ(client->command("open http://localhost:" + std::to_string(site.port()) + "/foreign/"), "ok");
    ASSERT_TRUE(e2e::waitUntil([&] { return client->command("eval document.title") == "\"外站页面\""; }, 30));

    ASSERT_EQ(client->command("select-tab 1"), "ok");
    ASSERT_TRUE(client->waitForState([&](const json& s) { return s["tabs"][1] == site.url("/libao/?from=1"); }, 30));
    ASSERT_EQ(client->command("open " + site.url("/bridge/?fire=qqlogin")), "ok");
    ASSERT_TRUE(site.waitForRequest("/member/post.php", "action=post_applogin", 60)) << client->errorOutput();
    ASSERT_TRUE(e2e::waitUntil(
        [&] {
            return client->errorOutput().find("login values not passed to a page of another site") != std::string::npos;
        },
        30))
        << client->errorOutput();
    for (const auto& r : site.reports()) EXPECT_NE(r["fn"], "loginWithApp") << r.dump();

    ASSERT_EQ(client->command("select-tab 0"), "ok");
    auto report = waitForLoginReport();
    ASSERT_TRUE(report) << client->errorOutput();
    EXPECT_EQ((*report)["page"], "/?from=1");
    EXPECT_EQ((*report)["host"], site.host());
    EXPECT_EQ((*report)["args"][2], kNickname);
}

// A site that accepts the login post and never answers: the client stays live
// while the post waits, and a quit signal still ends it at once, cleanly.
TEST_F(Login, QuitSignalDuringAStalledLoginPostEndsTheClientPromptly) {
    auto client = launch();
    ASSERT_EQ(site.control("mode?name=applogin&value=stall"), 200);
    ASSERT_EQ(client->command("select-tab 1"), "ok");
    ASSERT_TRUE(client->waitForState([&](const json& s) { return s["tabs"][1] == site.url("/libao/?from=1"); }, 30));
    ASSERT_EQ(client->command("open " + site.url("/bridge/?fire=qqlogin")), "ok");
    ASSERT_TRUE(site.waitForRequest("/member/post.php", "action=post_applogin", 60)) << client->errorOutput();
    EXPECT_EQ(client->command("ping", 5), "pong");

    auto start = std::chrono::steady_clock::now();
    int status = client->stop();  // SIGTERM; SIGKILL after 5 s
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(WIFEXITED(status)) << "killed after " << took << " s\n" << client->errorOutput();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(took, 5);
    std::string saved = readFile(dataDir + "/defaults.json");
    EXPECT_NE(saved.find("\"firstLaunched\""), std::string::npos) << saved;
}

}  // namespace
