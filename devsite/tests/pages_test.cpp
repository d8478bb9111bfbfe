/*
 * Exercises the site's own pages through the SiteTest fixture: each page's title, echoed address
 * and page functions, and that every link and picture they reference answers. Further tests cover
 * picture paths outside the tables, the bridge page's commands, the foreign site served for the
 * localhost host name, decoded page reports, the noanswer mode and unknown paths. WwwTest adds an
 * extra static folder in a temporary directory and checks that a path leaving it is refused.
 */
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "site_fixture.h"

namespace devsite {
namespace {

using PagesTest = SiteTest;

// Each page must echo its own target, HTML-escaped, in the path code element, define the four
// functions the client calls and leave no {{ template marker.
TEST_F(PagesTest, EachSitePageShowsItsAddressAndDefinesThePageFunctions) {
    struct Case {
        std::string target, title;
    } cases[] = {
        {"/?from=1", "咔咔玩家圈"},
        {"/libao/?from=1", "游戏礼包"},
        {"/kf/?from=1", "开服表"},
        {"/game/?from=1", "游戏分类"},
        {"/playful.php?from=1", "好玩推荐"},
        {"/search.php?from=1", "搜索"},
        {"/member/messages.php?from=1", "我的消息"},
        {"/member/gold.php?from=1", "我的Z币"},
        {"/member/home.php?from=1", "个人主页"},
        {"/member/faq.php?from=1", "常见问题"},
        {"/member/rank.php?from=1", "会员等级说明"},
        {"/member/feedback.php?from=1", "意见反馈"},
        {"/act/mygifts.html", "我的礼包"},
        {"/app/", "咔咔玩家圈客户端"},
        {"/cookie/set?name=visit&value=1", "设置Cookie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto r = client->Get(c.target.c_str());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(r->body.find("<title>" + c.title + "</title>"), std::string::npos);
        EXPECT_NE(r->body.find("<code id=\"path\">" + htmlEscape(c.target) + "</code>"), std::string::npos);
        for (const char* fn : {"loginWithApp: function (openid, token, nick, figure, device)", "Logout: function",
                               "Uploading: function", "appbackimg: function (path)"})
            EXPECT_NE(r->body.find(fn), std::string::npos) << fn;
        EXPECT_EQ(r->body.find("{{"), std::string::npos) << "a template field was left unfilled";
    }
}

// Every picture and every address on the site's own pages answers: a dead link
// or a missing picture shows in the demo as a broken page.
TEST_F(PagesTest, EveryPictureAndLinkOfTheSitePagesAnswers) {
    // Captures site-relative src and href values; links with a scheme or host are skipped because
    // the captured value must start with a slash.
    const std::regex reference(R"re((src|href)="(/[^"]*)")re");
    std::set<std::string> seen;
    int pictures = 0;
    for (const char* page :
         {"/?from=1", "/libao/?from=1", "/kf/?from=1", "/game/?from=1", "/playful.php?from=1", "/search.php?from=1",
          "/member/messages.php?from=1", "/member/gold.php?from=1", "/member/home.php?from=1", "/member/faq.php?from=1",
          "/member/rank.php?from=1", "/member/feedback.php?from=1", "/act/mygifts.html", "/app/"}) {
        auto r = client->Get(page);
        ASSERT_TRUE(r) << page;
        for (std::sregex_iterator it(r->body.begin(), r->body.end(), reference), end; it != end; ++it) {
            std::string target = replaceAll((*it)[2], "&amp;", "&");
            // Each distinct target is fetched once across all pages, because insert returns false
            // for a repeat.
            if (!seen.insert(target).second) continue;
            SCOPED_TRACE(std::string(page) + " -> " + target);
            auto answer = client->Get(target.c_str());
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, 200);
            // A src reference is a picture and must be an SVG document.
            if ((*it)[1] == "src") {
                ++pictures;
                EXPECT_EQ(answer->get_header_value("Content-Type"), "image/svg+xml");
                EXPECT_EQ(answer->body.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
            }
        }
    }
    // Fails if no picture was found, which would otherwise let the picture checks pass without
    // running.
    EXPECT_GT(pictures, 0) << "the pages show pictures";
}

TEST_F(PagesTest, PictureAddressesOutsideTheTablesAreNotFound) {
    // Negative, wrongly typed, empty, encoded-dot, trailing-segment, bare-folder, unknown and
    // hex-like addresses, along with numbers outside the tables, must all give 404.
    for (const char* target :
         {"/img/game/12.svg", "/img/game/-1.svg", "/img/game/1.png", "/img/game/.svg", "/img/game/99999.svg",
          "/img/game/%2E%2E.svg", "/img/game/1.svg/x", "/img/game/", "/img/nothing.svg", "/img/banner/0x1.svg"}) {
        auto r = client->Get(target);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 404) << target;
    }
}

// The page must link to every command through the kelvacallback scheme, and the absolute addresses
// it builds are percent-encoded with the host the request used.
TEST_F(PagesTest, BridgePageFiresEveryCommand) {
    auto r = client->Get("/bridge/");
    ASSERT_TRUE(r);
    for (const char* command :
         {"openurl",      "settitle",         "gotopage",      "shareWeixin", "shareWeixinToFriends",
          "shareQQZone",  "setshareinfo",     "shareFromPage", "qqlogin",     "logout",
          "playalarm",    "playclick",        "setuserinfo",   "selectImage", "uploadImage",
          "uploadCamera", "refresherrorpage", "copyLink",      "goBack",      "quitapp",
          "hidetab"})
        EXPECT_NE(r->body.find("href=\"kelvacallback://" + std::string(command)), std::string::npos) << command;
    // Absolute addresses name the host the page was asked on.
    EXPECT_NE(r->body.find("http%3A%2F%2F" + host() + "%2Fgame%2F"), std::string::npos);
}

TEST_F(PagesTest, TheLocalhostNameServesTheForeignSite) {
    // Same port, but Host localhost:PORT selects the foreign page, which links back to the site's
    // own host; the site's page in turn links to the foreign one.
    auto foreign = client->Get("/?from=1", {{"Host", "localhost:" + std::to_string(port)}});
    ASSERT_TRUE(foreign);
    EXPECT_NE(foreign->body.find("<title>外站页面</title>"), std::string::npos);
    EXPECT_NE(foreign->body.find("kelvacallback://quitapp"), std::string::npos);
    EXPECT_NE(foreign->body.find("href=\"http://" + host() + "/?from=1\""), std::string::npos);

    auto own = client->Get("/?from=1");
    ASSERT_TRUE(own);
    EXPECT_NE(own->body.find("href=\"http://localhost:" + std::to_string(port) + "/foreign/\""), std::string::npos);
}

TEST_F(PagesTest, PageReportsAreDecodedForTests) {
    // args holds an escaped quote, non-ASCII text and an address containing &, so both escaping
    // and decoding are exercised. /__report answers 204, and /__control/reports returns the args
    // as parsed JSON along with page and host.
    std::string args = R"(["OPENID","to\"ken","咔咔","http://x/a.png?b=1&c=2","DEV"])";
    auto r = client->Get(("/__report?fn=loginWithApp&args=" + percentEscape(args) + "&page=%2F%3Ffrom%3D1").c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);

    auto reports = nlohmann::json::parse(client->Get("/__control/reports")->body);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["fn"], "loginWithApp");
    EXPECT_EQ(reports[0]["args"], nlohmann::json::parse(args));
    EXPECT_EQ(reports[0]["page"], "/?from=1");
    EXPECT_EQ(reports[0]["host"], host());
}

TEST_F(PagesTest, PagesModeNoAnswerClosesTheConnection) {
    setMode("pages", "noanswer");
    // noanswer closes the connection without a response, so rawExchange returns nothing, yet the
    // request is still recorded. After ok is set again, a normal request must succeed.
    EXPECT_EQ(rawExchange(port, "GET /?from=1 HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"), "");
    EXPECT_EQ(requests("/").size(), 1u) << "a page not answered is still recorded";
    setMode("pages", "ok");
    EXPECT_TRUE(client->Get("/?from=1"));
}

TEST_F(PagesTest, UnknownPathsAreNotFound) {
    auto r = client->Get("/nowhere.php");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

// options is overridden so the site starts with wwwDir set to a temporary folder, named per
// process, that holds extra/page.html.
class WwwTest : public SiteTest {
protected:
    Options options() override {
        dir = ::testing::TempDir() + "/devsite-www-" + std::to_string(getpid());
        std::filesystem::create_directories(dir + "/extra");
        std::ofstream(dir + "/extra/page.html") << "<p>额外</p>";
        Options o;
        o.wwwDir = dir;
        return o;
    }
    // The base TearDown runs first, then the folder is removed.
    void TearDown() override {
        SiteTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

TEST_F(WwwTest, ServesExtraFilesButNothingOutsideTheFolder) {
    auto r = client->Get("/extra/page.html");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "<p>额外</p>");
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // The dot-dot segments would lead out of the folder, so the answer must be 404.
    auto outside = client->Get("/extra/../../etc/passwd");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->status, 404);
}

}  // namespace
}  // namespace devsite
