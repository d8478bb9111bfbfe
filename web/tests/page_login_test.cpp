#include "page_fixture.h"

#include <nlohmann/json.hpp>
#include "member/session_values.h"
#include "kit/ui/refresh_control.h"
#include "kit/ui/screen.h"
#include "web/script_string.h"

namespace {

const char* kHome = "http://m.kelva.com/?from=1";

struct LoggedIn {
    LoggedIn() {
        gIsLogin = true;
        gDeviceID = "DEV-1";
    }
    ~LoggedIn() {
        gIsLogin = false;
        gDeviceID = "iphone";
    }
};

void store(const std::map<std::string, std::string>& values) {
    for (const auto& [k, v] : values) kit::UserDefaults::standard().setString(k, v);
}

}  // namespace

TEST_F(PageTest, HomePagePassesTheStoredLoginOnceAtItsFirstFinishedLoad) {
    LoggedIn login;
    store({{"QQToken", "tok"}, {"QQNickName", "小明"}, {"QQOpenID", "oid"}, {"QQFigureUrl", "http://q/f.png"}});
    auto home = std::make_shared<RVQWebViewController>();
    home->setUrl(kHome);
    home->setBIsHomepage(true);
    home->view();
    auto& e = engine(*home);
    ASSERT_EQ(e.scripts().size(), 1u);
    EXPECT_EQ(e.scripts()[0], "javascript:App.loginWithApp(\"oid\", \"tok\",\"小明\",\"http://q/f.png\",\"DEV-1\")");
    EXPECT_FALSE(home->bIsHomepage());
    home->refreshPage();
    EXPECT_EQ(e.scripts().size(), 1u);
}

TEST_F(PageTest, StoredLoginDataEndsAtTheFirstAbsentValue) {
    LoggedIn login;
    struct Case {
        std::map<std::string, std::string> stored;
        const char* script;
    };
    const Case cases[] = {
        {{{"QQNickName", "n"}, {"QQOpenID", "o"}, {"QQFigureUrl", "f"}},
         "javascript:App.loginWithApp(\"(null)\", \"(null)\",\"(null)\",\"(null)\",\"DEV-1\")"},
        {{{"QQToken", "t"}, {"QQOpenID", "o"}, {"QQFigureUrl", "f"}},
         "javascript:App.loginWithApp(\"(null)\", \"t\",\"(null)\",\"(null)\",\"DEV-1\")"},
        {{{"QQToken", "t"}, {"QQNickName", "n"}, {"QQOpenID", ""}},
         "javascript:App.loginWithApp(\"\", \"t\",\"n\",\"(null)\",\"DEV-1\")"},
    };
    for (const Case& c : cases) {
        kit::UserDefaults::standard().resetForTesting();
        store(c.stored);
        auto home = std::make_shared<RVQWebViewController>();
        home->setUrl(kHome);
        home->setBIsHomepage(true);
        home->view();
        ASSERT_EQ(engine(*home).scripts().size(), 1u);
        EXPECT_EQ(engine(*home).scripts()[0], c.script);
    }
}

TEST_F(PageTest, HomePageWaitsForALoginBeforePassingIt) {
    auto home = std::make_shared<RVQWebViewController>();
    home->setUrl(kHome);
    home->setBIsHomepage(true);
    home->view();
    EXPECT_TRUE(engine(*home).scripts().empty());
    EXPECT_TRUE(home->bIsHomepage());
    LoggedIn login;
    home->refreshPage();
    EXPECT_EQ(engine(*home).scripts().size(), 1u);
    EXPECT_FALSE(home->bIsHomepage());
}

TEST_F(PageTest, LoginValuesReachOnlyTheSitesOwnPages) {
    LoggedIn login;
    store({{"QQToken", "secret"}});
    auto home = std::make_shared<RVQWebViewController>();
    home->setUrl("http://evil.example/?from=1");
    home->setBIsHomepage(true);
    home->view();
    auto& e = engine(*home);
    EXPECT_TRUE(e.scripts().empty());
    EXPECT_TRUE(home->bIsHomepage()) << "its turn is kept for a site page";

    home->loginWithApp(LoginData{{"QQToken", "secret"}});
    EXPECT_TRUE(e.scripts().empty());

    // Other hosts that only look alike do not count either.
    for (const char* url : {"http://m.kelva.com.evil.example/", "http://m.kelva.com@evil.example/",
                            "http://evil.example/m.kelva.com", "kelvacallback://m.kelva.com/"}) {
        e.simulateNavigation(url, kit::NavigationType::Other);
        home->loginWithApp(LoginData{{"QQToken", "secret"}});
    }
    EXPECT_TRUE(e.scripts().empty());

    home->setUrl("http://WWW.kelva.com:80/app/");
    home->refreshPage();
    ASSERT_EQ(e.scripts().size(), 1u);
    EXPECT_NE(e.scripts()[0].find("\"secret\""), std::string::npos);
}

TEST_F(PageTest, LoginCallNeedsALoggedInMemberAndLogoutDoesNot) {
    auto page = showPage();
    auto& e = engine(*page);
    page->loginWithApp(LoginData{{"QQToken", "t"}});
    EXPECT_TRUE(e.scripts().empty());
    e.queueScriptResult("done");
    page->logoutWithApp();
    ASSERT_EQ(e.scripts().size(), 1u);
    EXPECT_EQ(e.scripts()[0], "javascript:Member.Logout()");

    LoggedIn login;
    page->loginWithApp(std::nullopt);
    ASSERT_EQ(e.scripts().size(), 2u);
    EXPECT_EQ(e.scripts()[1], "javascript:App.loginWithApp(\"(null)\", \"(null)\",\"(null)\",\"(null)\",\"DEV-1\")");
}

TEST_F(PageTest, LoginScriptEscapesValues) {
    LoggedIn login;
    auto page = showPage();
    page->loginWithApp(LoginData{{"QQToken", "a\"b"}, {"QQNickName", "x\\\ny"}});
    ASSERT_EQ(engine(*page).scripts().size(), 1u);
    EXPECT_EQ(engine(*page).scripts()[0],
              "javascript:App.loginWithApp(\"(null)\", \"a\\\"b\",\"x\\\\\\ny\",\"(null)\",\"DEV-1\")");
}

// Read back as a string literal, the escaped text is the value itself.
TEST(ScriptString, ReadsBackUnchanged) {
    for (std::string value :
         {std::string("plain"), std::string("\"quoted\""), std::string("back\\slash"),
          std::string("line\nbreak\r\ttab"), std::string("\x01\x1f\x7f", 3), std::string("sep\u2028par\u2029end"),
          std::string("</script><script>alert(1)</script>"), std::string("中文 ' single"), std::string("")}) {
        std::string content = scriptStringContent(value);
        EXPECT_EQ(content.find('\n'), std::string::npos);
        EXPECT_EQ(content.find("</"), std::string::npos);
        EXPECT_EQ(content.find("\u2028"), std::string::npos);
        EXPECT_EQ(nlohmann::json::parse("\"" + content + "\"").get<std::string>(), value) << content;
    }
    EXPECT_EQ(scriptStringContent(std::nullopt), "(null)");
}

TEST_F(PageTest, ViewLoadMakesTitleLabelAndShareDefaults) {
    for (int pos : {0, 1, 2}) {
        auto page = std::make_shared<RVQWebViewController>();
        page->setNTitlePos(pos);
        page->setStrTitle("我的礼包");
        page->view();
        ASSERT_TRUE(page->titleLabel());
        EXPECT_EQ(page->titleLabel()->frame(), (kit::Rect{-10, -2, pos == 2 ? 240.f : 200.f, 44}));
        EXPECT_EQ(page->titleLabel()->text(), "我的礼包");
        EXPECT_EQ(page->titleLabel()->font().size, 20);
        EXPECT_TRUE(engine(*page).loads().empty()) << "no address, nothing loaded";
        EXPECT_EQ(page->view()->frame(), kit::Screen::mainScreen().applicationFrame());
    }
    auto page = showPage();
    EXPECT_EQ(page->strShareTitle(), "咔咔玩家圈");
    EXPECT_EQ(page->strShareLink(), "http://www.kelva.com/app/");
    EXPECT_EQ(page->strShareText(), "骚年，我刚刚发现了一款基友必备神器，咔咔玩家圈，好基友，一辈子。");
    ASSERT_TRUE(page->strShareImg());
    EXPECT_NE(page->strShareImg()->find("weixin_thumb@2x.png"), std::string::npos);
}

TEST_F(PageTest, PullToRefreshReloadsTheAddressAndResetsItsTitle) {
    auto page = showPage();
    auto& e = engine(*page);
    auto control = page->refreshControl();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->superview(), page->currentScrollView());
    EXPECT_EQ(control->title(), "下拉开始刷新");

    e.queueLoadOutcome(kit::ScriptedWebEngine::Outcome::hold());
    e.simulateNavigation("http://m.kelva.com/libao/2", kit::NavigationType::Other);
    e.finishHeldLoad();
    // Pulled within the second after that load ended: the title reset due then
    // leaves the refresh under way alone.
    e.queueLoadOutcome(kit::ScriptedWebEngine::Outcome::hold());
    control->beginRefreshing();
    control->sendActionsForControlEvents(kit::ControlEventValueChanged);
    EXPECT_EQ(control->title(), "加载中，请稍候...");
    EXPECT_EQ(e.loads().back().url, kLibao);
    EXPECT_TRUE(control->isRefreshing());
    // Made later and due later: once this timer has fired, so has the first load's title reset.
    bool settled = false;
    kit::after(1.1, [&] { settled = true; });
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return settled; }, 30));
    EXPECT_EQ(control->title(), "加载中，请稍候...");

    e.finishHeldLoad();
    EXPECT_FALSE(control->isRefreshing());
    EXPECT_EQ(control->title(), "加载中，请稍候...");
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return control->title() == "下拉开始刷新"; }, 30));
}
