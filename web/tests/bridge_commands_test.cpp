/*
 * Tests the page's bridge commands. Each test builds a page with the fixture's showPage and fires
 * a callback address through the scripted web engine, as the page's script would. It then checks
 * what changed: pushed pages, titles, share fields, sounds, the pasteboard, alerts and the session
 * globals. The later tests check what is refused: unknown or wrongly cased commands, values
 * holding a NUL, and requests from documents outside the site.
 */
#include "page_fixture.h"

#include "member/session_values.h"
#include "kit/foundation/log.h"

namespace {

// Fires a bridge request from the page as its script would; answers whether it loaded.
bool fire(RVQWebViewController& page, const std::string& request) {
    // simulateNavigation reports whether the engine was allowed to load. A handled bridge request
    // is expected to give false, because the page acts on it instead of loading it.
    return kit::ScriptedWebEngine::from(page.webView()->engine())
        ->simulateNavigation(request, kit::NavigationType::Other);
}

std::shared_ptr<RVQWebViewController> topPage(kit::NavigationController& navigation) {
    // Null when the top controller is not a page.
    return std::dynamic_pointer_cast<RVQWebViewController>(navigation.topViewController());
}

}  // namespace

TEST_F(PageTest, OpenurlPushesAPageAtTheComposedAddress) {
    struct Case {
        const char* url;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"%2Fmember%2Fhome.php", "http://m.kelva.com/member/home.php"},
        // An unescaped query is cut at its first "=".
        {"/member/home.php?from=1", "http://m.kelva.com/member/home.php?from"},
        {"abc", "http://m.kelva.comabc"},
        {"", "http://m.kelva.com"},
        {"http%3A%2F%2Fother.example%2Fx", "http://other.example/x"},
        {"https%3A%2F%2Fother.example%2Fx", "http://m.kelva.comhttps://other.example/x"},
        {"HTTP%3A%2F%2Fother.example%2F", "http://m.kelva.comHTTP://other.example/"},
        {"http%3A%2F%2F", "http://m.kelva.comhttp://"},
        {"%E4%BD", std::nullopt},
        // Decoded text goes out as UTF-8 escapes; escapes in the decoded value stay.
        {"%2Fs%3Fq%3D%E4%B8%AD%20x%26t%3D%25E6%25B8%25B8", "http://m.kelva.com/s?q=%E4%B8%AD%20x&t=%E6%B8%B8"},
    };
    for (const Case& c : cases) {
        auto page = showPage("http://m.kelva.com/libao/?from=1#top");
        EXPECT_FALSE(fire(*page, std::string("kelvacallback://openurl?url=") + c.url));
        auto top = topPage(*navigation);
        if (!c.address) {
            EXPECT_EQ(top, page) << c.url;
            continue;
        }
        ASSERT_NE(top, page) << c.url;
        EXPECT_EQ(top->url(), *c.address);
        // A pushed page starts with a loading title at position 1 and hides the tab bar. It opens
        // links as new pages and shows a navigation bar with no refresh button. Its first load is
        // its own address.
        EXPECT_EQ(top->strTitle(), "加载中");
        EXPECT_EQ(top->nTitlePos(), 1);
        EXPECT_TRUE(top->hidesBottomBarWhenPushed());
        EXPECT_TRUE(top->openNewViewOnLink());
        EXPECT_TRUE(top->wantNavigationBar());
        EXPECT_FALSE(top->wantRefreshButton());
        EXPECT_EQ(engine(*top).loads().front().url, top->url());
    }
}

TEST_F(PageTest, OpenurlKeepsThePortOfThePage) {
    kit::Config::setForTesting("hosts.mobile", "127.0.0.1:8123");
    auto page = showPage("http://127.0.0.1:8123/libao/?from=1");
    fire(*page, "kelvacallback://openurl?url=%2Fmember%2Fhome.php");
    EXPECT_EQ(topPage(*navigation)->url(), "http://127.0.0.1:8123/member/home.php");
}

TEST_F(PageTest, OpenurlWithoutAUsableBaseOrValueLeavesThePage) {
    // A base address with no scheme, no host or no text at all gives nothing to compose onto, so
    // no page is pushed.
    for (const char* base : {"m.kelva.com/libao/", "http:///x", ""}) {
        auto page = showPage(base);
        fire(*page, "kelvacallback://openurl?url=%2Fx");
        EXPECT_EQ(topPage(*navigation), page) << base;
    }
    auto page = showPage();
    // A request with no url parameter at all also pushes nothing.
    fire(*page, "kelvacallback://openurl");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(PageTest, SettitleChangesTitleAndLabel) {
    auto page = showPage();
    // Only percent escapes are decoded, so + stays a plus sign instead of becoming a space.
    fire(*page, "kelvacallback://settitle?title=%E6%88%91%E7%9A%84+%E7%A4%BC%E5%8C%85");
    EXPECT_EQ(page->strTitle(), "我的+礼包");
    EXPECT_EQ(page->titleLabel()->text(), "我的+礼包");

    // A missing title, a truncated escape or a different parameter name each leave the title
    // unchanged.
    for (const char* bad :
         {"kelvacallback://settitle", "kelvacallback://settitle?title=%E6%88", "kelvacallback://settitle?name=x"}) {
        fire(*page, bad);
        EXPECT_EQ(page->strTitle(), "我的+礼包") << bad;
    }
    // The same title leaves the label alone.
    page->titleLabel()->setText("edited");
    fire(*page, "kelvacallback://settitle?title=%E6%88%91%E7%9A%84+%E7%A4%BC%E5%8C%85");
    EXPECT_EQ(page->titleLabel()->text(), "edited");
}

TEST_F(PageTest, SetshareinfoStoresDecodedValuesAbsentToo) {
    auto page = showPage();
    // %ZZ is not a valid escape, so link is stored as absent while the other three values decode.
    fire(*page, "kelvacallback://setshareinfo?title=T%20t&text=%E4%BD%A0&img=http%3A%2F%2Fi%2Fa.png&link=%ZZ");
    EXPECT_EQ(page->strShareTitle(), "T t");
    EXPECT_EQ(page->strShareText(), "你");
    EXPECT_EQ(page->strShareImg(), "http://i/a.png");
    EXPECT_EQ(page->strShareLink(), std::nullopt);
}

TEST_F(PageTest, SoundsPlayByNumber) {
    auto page = showPage();
    fire(*page, "kelvacallback://playalarm");
    fire(*page, "kelvacallback://playclick");
    ASSERT_EQ(sounds->played().size(), 2u);
    // Sounds are recorded in firing order, and each command picks its own sound file.
    EXPECT_NE(sounds->played()[0].find("1005.wav"), std::string::npos);
    EXPECT_NE(sounds->played()[1].find("1105.wav"), std::string::npos);
}

TEST_F(PageTest, SetuserinfoReadsRawLeadingIntegers) {
    auto page = showPage();
    struct Case {
        const char* query;
        int msgCount, level;
    };
    // Values are read undecoded as a leading integer. For example, %33 and %20%204 give 0,
    // trailing letters are ignored, and + or - signs are taken. Overlong numbers clamp to the int
    // range, and a missing key writes 0.
    for (const Case& c :
         {Case{"msgcount=3&level=abc", 3, 0}, Case{"msgcount=12abc&level=-7", 12, -7},
          Case{"msgcount=%33&level=+5", 0, 5}, Case{"level=99999999999", 0, 2147483647},
          Case{"msgcount=-99999999999&level=%20%201", -2147483648, 0}, Case{"msgcount=%20%204", 0, 0}}) {
        // Both globals are preset to 42, so any value the command did not overwrite would show up.
        gMsgCount = gUserLevel = 42;
        fire(*page, std::string("kelvacallback://setuserinfo?") + c.query);
        EXPECT_EQ(gMsgCount, c.msgCount) << c.query;
        EXPECT_EQ(gUserLevel, c.level) << c.query;
    }
    // The globals belong to the whole process, so they are reset to keep them out of later tests.
    gMsgCount = gUserLevel = 0;
}

TEST_F(PageTest, CopyLinkPutsDecodedTextOnThePasteboardAndSaysSo) {
    auto page = showPage();
    kit::Pasteboard::generalPasteboard().setString("before");
    fire(*page, "kelvacallback://copyLink?text=%E9%82%80%E8%AF%B7%20code+1");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), "邀请 code+1");
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    // The confirmation alert has no title and a single button.
    EXPECT_EQ(alert->title().value_or(""), "");
    EXPECT_EQ(alert->message(), "内容已复制到剪切板，请立即激活。");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
}

TEST_F(PageTest, CopyLinkWithoutTextCopiesNothing) {
    auto page = showPage();
    kit::Pasteboard::generalPasteboard().setString("before");
    fire(*page, "kelvacallback://copyLink");
    // A truncated escape counts as no text, so the pasteboard keeps its old string and no alert
    // appears.
    fire(*page, "kelvacallback://copyLink?text=%E9%82");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), "before");
    EXPECT_FALSE(shownAlert());
}

// A NUL in a decoded value refuses the value whole, for every command alike.
TEST_F(PageTest, ValuesWithANulAreRefusedEverywhere) {
    auto page = showPage();
    page->setStrTitle(std::string("title"));
    kit::Pasteboard::generalPasteboard().setString("before");
    kit::LogCapture log;
    for (const char* request : {"kelvacallback://copyLink?text=a%00b", "kelvacallback://settitle?title=a%00b",
                                "kelvacallback://openurl?url=%2Fa%00b", "kelvacallback://setshareinfo?title=a%00b"}) {
        fire(*page, request);
        EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), "before") << request;
        EXPECT_EQ(page->strTitle(), "title") << request;
        EXPECT_EQ(topPage(*navigation), page) << request;
    }
    // A refused value leaves the share title absent.
    EXPECT_EQ(page->strShareTitle(), std::nullopt) << "refused, as a bad escape is";
    EXPECT_FALSE(shownAlert());
    EXPECT_TRUE(log.contains("NUL"));
}

TEST_F(PageTest, GoBackPopsAPushedPageOnlyInExactCase) {
    auto page = showPage();
    fire(*page, "kelvacallback://goBack");
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "a tab root stays";

    fire(*page, "kelvacallback://openurl?url=%2Fx");
    auto pushed = topPage(*navigation);
    ASSERT_NE(pushed, page);
    // Command names must match exactly, so a change of case or extra characters does not pop the
    // page.
    for (const char* other : {"kelvacallback://GoBack", "kelvacallback://goback", "kelvacallback://goBack2"}) {
        fire(*pushed, other);
        EXPECT_EQ(topPage(*navigation), pushed) << other;
    }
    fire(*pushed, "kelvacallback://goBack");
    EXPECT_EQ(topPage(*navigation), page);
}

TEST_F(PageTest, RefresherrorpageLoadsTheAddressAgain) {
    auto page = showPage();
    auto& e = engine(*page);
    // A queued load failure makes the refresh show the local error page, which is loaded as html
    // text.
    e.queueLoadOutcome(kit::ScriptedWebEngine::Outcome::fail(-1004));
    page->refreshPage();
    ASSERT_TRUE(e.loads().back().html);
    // The retry link of the local page itself.
    fire(*page, "kelvacallback://refresherrorpage");
    EXPECT_EQ(e.loads().back().url, kLibao);
    EXPECT_FALSE(e.loads().back().html);
}

TEST_F(PageTest, QuitappEndsWithStatusZero) {
    auto page = showPage();
    std::optional<int> status;
    // The hook throws so the test process is not ended; the status is stored before the throw.
    kit::Application::shared().setExitHook([&](int s) {
        status = s;
        throw std::runtime_error("exited");
    });
    EXPECT_THROW(fire(*page, "kelvacallback://quitapp"), std::runtime_error);
    EXPECT_EQ(status, 0);
}

TEST_F(PageTest, EveryRequestIsRefusedAndUnknownOnesDoNothing) {
    auto page = showPage();
    auto& e = engine(*page);
    std::size_t loads = e.loads().size();
    // Unknown names, an empty host, an address with no "//", a wrongly cased name and several
    // names the bridge does not act on. Each one is refused, and none of them loads, retitles,
    // pushes, alerts or plays a sound.
    for (const char* request :
         {"kelvacallback://nosuch?x=1", "kelvacallback://", "kelvacallback:settitle?title=x",
          "kelvacallback://SetTitle?title=x", "kelvacallback://logout", "kelvacallback://selectImage",
          "kelvacallback://shareWeixin?text=x", "kelvacallback://shareFromPage", "kelvacallback://uploadImage"}) {
        EXPECT_FALSE(fire(*page, request)) << request;
    }
    EXPECT_EQ(e.loads().size(), loads);
    EXPECT_EQ(page->strTitle(), "游戏礼包");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(shownAlert());
    EXPECT_TRUE(sounds->played().empty());
}

TEST_F(PageTest, UploadCameraKeepsItsTarget) {
    auto page = showPage();
    // %23 decodes to #. A later request with no target sets the target back to absent.
    fire(*page, "kelvacallback://uploadCamera?target=%23editor");
    EXPECT_EQ(page->strTarget(), "#editor");
    fire(*page, "kelvacallback://uploadCamera");
    EXPECT_EQ(page->strTarget(), std::nullopt);
}

// The document that asked decides, not the page on top: a frame of another
// site inside a site page, or a document the engine cannot tell, commands
// nothing; a frame of the site inside another site's page does.
TEST_F(PageTest, TheDocumentThatAskedDecidesNotTheTopPage) {
    auto page = showPage();
    auto& e = engine(*page);
    struct Case {
        const char* top;
        std::optional<std::string> requester;
        bool commands;
    };
    const Case cases[] = {
        {"http://m.kelva.com/libao/", "https://ads.example/frame.html", false},
        {"http://m.kelva.com/libao/", std::nullopt, false},
        {"http://m.kelva.com/libao/", "http://www.kelva.com/frame.html", true},
        {"https://evil.example/", "http://m.kelva.com/frame.html", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requester.value_or("(nobody known)"));
        // The top page's address is set first, and then the bridge request is sent from the
        // requesting document.
        e.simulateNavigation(c.top, kit::NavigationType::Other);
        std::string title = "t" + std::to_string(++n);
        kit::LogCapture log;
        EXPECT_FALSE(e.simulateNavigationFrom(c.requester, "kelvacallback://settitle?title=" + title,
                                              kit::NavigationType::Other));
        EXPECT_EQ(page->strTitle() == title, c.commands);
        // Each refused request writes exactly one log line, and an accepted one writes none.
        EXPECT_EQ(log.lines().size(), c.commands ? 0u : 1u);
    }
}

TEST_F(PageTest, PagesOfOtherSitesCannotUseTheBridge) {
    auto page = showPage();
    auto& e = engine(*page);
    // Covers localhost, a host that only begins with the site's name, another site, and data: and
    // about: documents.
    for (const char* foreign : {"http://localhost/libao/", "http://m.kelva.com.evil.example/", "https://evil.example/",
                                "data:text/html,x", "about:blank"}) {
        e.simulateNavigation(foreign, kit::NavigationType::Other);
        kit::LogCapture log;
        EXPECT_FALSE(fire(*page, "kelvacallback://settitle?title=pwned"));
        EXPECT_FALSE(fire(*page, "kelvacallback://copyLink?text=pwned"));
        // Both refused requests log, giving two lines for each foreign address.
        EXPECT_EQ(log.lines().size(), 2u) << foreign;
    }
    EXPECT_EQ(page->strTitle(), "游戏礼包");
    EXPECT_FALSE(shownAlert());

    // The site's www host and the client's own local pages keep every command.
    e.simulateNavigation("http://www.kelva.com/app/", kit::NavigationType::Other);
    fire(*page, "kelvacallback://settitle?title=www");
    EXPECT_EQ(page->strTitle(), "www");
    // Local pages count as the client's own, so the bridge answers there too.
    page->showLocalPage("error");
    fire(*page, "kelvacallback://settitle?title=local");
    EXPECT_EQ(page->strTitle(), "local");
}
