/*
 * Checks the page's navigation decisions through the scripted engine: which loads are allowed,
 * which the page takes over, and what it shows instead. The tests cover file addresses, the
 * offline page, the letter case of the bridge scheme, tapped links loaded in place, forms and
 * history moves, load failures, local pages, and a page that has been released.
 */
#include "page_fixture.h"

#include "kit/foundation/log.h"

using kit::NavigationType;

namespace {

std::optional<std::string> lastHtml(kit::ScriptedWebEngine& engine) {
    // Null both when nothing has loaded and when the last load was an address rather than html
    // text.
    return engine.loads().empty() ? std::nullopt : engine.loads().back().html;
}

bool showsLocalPage(kit::ScriptedWebEngine& engine, const char* marker) {
    auto html = lastHtml(engine);
    return html && html->find(marker) != std::string::npos;
}

}  // namespace

TEST_F(PageTest, FirstLoadAsksTheDecisionAndLoadsTheAddress) {
    auto page = showPage();
    auto& e = engine(*page);
    ASSERT_EQ(e.decisions().size(), 1u);
    EXPECT_EQ(e.decisions()[0].url, kLibao);
    EXPECT_EQ(e.decisions()[0].type, NavigationType::Other);
    EXPECT_TRUE(e.decisions()[0].allowed);
    // The page's web view carries tag 999 and provides the scroll view that the page reports as
    // current.
    EXPECT_EQ(page->webView()->tag(), 999);
    EXPECT_EQ(page->currentScrollView(), page->webView()->scrollView());
}

TEST_F(PageTest, FileRequestsAreRefusedInAnyCaseEvenOffline) {
    auto page = showPage();
    auto& e = engine(*page);
    for (bool online : {true, false}) {
        setOnline(online);
        // The scheme check ignores case, and refusal holds both online and offline.
        for (const char* url : {"file:///etc/passwd", "FILE:///etc/passwd", "FiLe://host/x"}) {
            std::size_t loads = e.loads().size();
            EXPECT_FALSE(e.simulateLinkClick(url)) << url;
            EXPECT_FALSE(e.simulateNavigation(url, NavigationType::Other)) << url;
            EXPECT_EQ(e.loads().size(), loads) << "nothing shown for " << url;
        }
    }
    EXPECT_EQ(page->url(), kLibao);
}

TEST_F(PageTest, OfflineShowsWifiBeforeAnyBridgeCommand) {
    auto page = showPage();
    auto& e = engine(*page);
    setOnline(false);
    struct Case {
        const char* url;
        NavigationType type;
    };
    // A site link and two bridge requests are each answered offline with the local no-network
    // page, and no command runs.
    for (const Case& c : {Case{"http://m.kelva.com/kf/?from=1", NavigationType::LinkClicked},
                          Case{"kelvacallback://playclick", NavigationType::Other},
                          Case{"kelvacallback://settitle?title=x", NavigationType::LinkClicked}}) {
        EXPECT_FALSE(e.simulateNavigation(c.url, c.type)) << c.url;
        EXPECT_TRUE(showsLocalPage(e, "网络未连接")) << c.url;
        EXPECT_EQ(e.loads().back().url.rfind("file://", 0), 0u);
    }
    // A refresh while offline shows the same page again and leaves the stored address as it was.
    page->refreshPage();
    EXPECT_TRUE(showsLocalPage(e, "网络未连接"));
    EXPECT_TRUE(sounds->played().empty());
    EXPECT_EQ(page->strTitle(), "游戏礼包");
    EXPECT_EQ(page->url(), kLibao);
}

TEST_F(PageTest, FirstLoadWhileOfflineShowsWifi) {
    setOnline(false);
    auto page = showPage();
    EXPECT_TRUE(showsLocalPage(engine(*page), "网络未连接"));
}

TEST_F(PageTest, OnlyTheLowerCaseSchemeIsABridgeRequest) {
    auto page = showPage();
    auto& e = engine(*page);
    const std::string capital = "KelvaCallback://settitle?title=x";
    // A tapped link: it becomes the page's address and is loaded in place.
    EXPECT_FALSE(e.simulateLinkClick(capital));
    EXPECT_EQ(page->url(), capital);
    EXPECT_EQ(e.loads().back().url, capital);
    EXPECT_EQ(page->strTitle(), "游戏礼包");
    // Any other load is let through.
    EXPECT_TRUE(e.simulateNavigation(capital, NavigationType::Other));
    EXPECT_EQ(page->strTitle(), "游戏礼包");
}

TEST_F(PageTest, TappedLinkStaysInThePageWhenAsked) {
    auto page = showPage();
    auto& e = engine(*page);
    const std::string link = "http://m.kelva.com/game/?from=1";
    EXPECT_FALSE(e.simulateLinkClick(link));
    EXPECT_EQ(page->url(), link);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // Loaded again in this same page as its own load, which the decision lets through.
    ASSERT_GE(e.decisions().size(), 2u);
    EXPECT_EQ(e.decisions().back().type, NavigationType::LinkClicked);
    EXPECT_FALSE(e.decisions().back().allowed);
    const auto& last = e.decisions()[e.decisions().size() - 2];
    EXPECT_EQ(last.url, link);
    EXPECT_EQ(last.type, NavigationType::Other);
    EXPECT_TRUE(last.allowed);
    EXPECT_EQ(e.url(), link);

    // The tapped link became the page's address, so a refresh reloads it.
    page->refreshPage();
    EXPECT_EQ(e.loads().back().url, link);
}

TEST_F(PageTest, TappedLinkIsAllowedWithoutOpenNewViewOnLink) {
    // With openNewViewOnLink off, the engine follows the tap itself and the page keeps its stored
    // address.
    auto page = showPage(kLibao, false);
    auto& e = engine(*page);
    EXPECT_TRUE(e.simulateLinkClick("http://m.kelva.com/game/?from=1"));
    EXPECT_EQ(page->url(), kLibao);
}

TEST_F(PageTest, FormsAndHistoryMovesKeepTheAddress) {
    auto page = showPage();
    auto& e = engine(*page);
    // Only tapped links change the stored address, so after these moves a refresh still loads
    // kLibao.
    EXPECT_TRUE(e.simulateNavigation("http://m.kelva.com/search.php?q=1", NavigationType::FormSubmitted));
    EXPECT_TRUE(e.simulateNavigation("http://m.kelva.com/", NavigationType::BackForward));
    EXPECT_EQ(page->url(), kLibao);
    page->refreshPage();
    EXPECT_EQ(e.loads().back().url, kLibao);
}

TEST_F(PageTest, LoadFailuresShowTheErrorPageExceptCancelAndMissingRedirect) {
    struct Case {
        int code;
        bool shown;
    };
    // For each failure code the test records whether the error page is shown. Only the last two
    // codes show nothing, and the address is kept in every case.
    for (const Case& c : {Case{-1009, true}, Case{-1004, true}, Case{-1001, true}, Case{102, true}, Case{-999, false},
                          Case{-1010, false}}) {
        auto page = showPage();
        auto& e = engine(*page);
        e.queueLoadOutcome(kit::ScriptedWebEngine::Outcome::fail(c.code));
        page->refreshPage();
        EXPECT_EQ(showsLocalPage(e, "页面加载失败"), c.shown) << c.code;
        EXPECT_EQ(page->url(), kLibao);
    }
}

TEST_F(PageTest, LocalPagesLoadAsTextOverTheResourceFolder) {
    auto page = showPage();
    auto& e = engine(*page);
    page->showLocalPage("error");
    ASSERT_TRUE(lastHtml(e));
    EXPECT_NE(lastHtml(e)->find("kelvacallback://refresherrorpage"), std::string::npos);
    // The page is loaded as html text with the resources folder as its base, so relative
    // references in it resolve there.
    EXPECT_EQ(e.loads().back().url, "file://" KELVA_SOURCE_DIR "/resources/");

    // A page that is not there leaves the page as it was.
    kit::LogCapture log;
    std::size_t loads = e.loads().size();
    // An unknown local page name loads nothing and writes one log line.
    page->showLocalPage("missing");
    EXPECT_EQ(e.loads().size(), loads);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(PageTest, ReleasedPageHearsNothingMore) {
    auto page = showPage();
    auto web = page->webView();
    std::weak_ptr<RVQWebViewController> weak = page;
    // Drops every strong owner the fixture holds, so only pending work could still keep the page
    // alive.
    navigation.reset();
    window.reset();
    kit::Application::shared().resetForTesting();
    page.reset();
    kit::RunLoop::runUntil([&] { return weak.expired(); }, 30);  // the delayed refresh title lets go of the page
    ASSERT_TRUE(weak.expired());
    // The web view outlives the page, but its delegate reference has expired.
    EXPECT_TRUE(web->delegate().expired());
    auto* e = kit::ScriptedWebEngine::from(web->engine());
    // With no delegate left to decide, the engine allows even a bridge request to load.
    EXPECT_TRUE(e->simulateLinkClick("kelvacallback://quitapp"));
}
