// The application delegate on the scripted web engine: the launch roads, the
// second stage's effects, the tab-selection reset, incoming addresses and the
// login notices for the home page.
#include <gtest/gtest.h>
#include <filesystem>
#include "app/BNAppDelegate.h"
#include "member/session_values.h"
#include "kit/foundation/config.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/run_loop.h"
#include "kit/foundation/user_defaults.h"
#include "kit/net/scripted_network_state.h"
#include "tests/support/loopback_server.h"
#include "kit/services/push_client.h"
#include "kit/services/statistics_client.h"
#include "kit/ui/image_view.h"
#include "kit/ui/screen.h"
#include "kit/web/scripted_web_engine.h"
#include "net/RVQReachabilityWatcher.h"
#include "web/RVQWebViewController.h"
#include "widgets/TextMessageBubbleViewButton.h"

namespace {

// The WeChat app id goes into the config and is expected back as the first sharing connection's
// key. The routing test also uses the same text as an address scheme, which the delegate accepts
// only once the second stage has connected sharing.
constexpr const char* kWeChatId = "wx1a2b3c4d5e6f7a8b";

// Each test gets a fresh data directory and a config that points every host at a loopback server.
// The defaults, the statistics, sharing and push clients, and the process-wide session globals are
// all reset, so one test's launch leaves nothing for the next.
class AppDelegateTest : public testing::Test {
protected:
    // Runs once per suite. The scripted network state is installed before the reachability watcher
    // singleton is first made, so the watcher is created with it in place. The function-local
    // static keeps that state alive for the whole process.
    static void SetUpTestSuite() {
        static auto network = std::make_shared<kit::ScriptedNetworkState>();
        network->setNetwork(true, false);
        kit::NetworkState::install(network);
        RVQReachabilityWatcher::sharedWatcher();
    }

    // Some tests call this again by hand, once per case, so it must work when repeated. It removes
    // the pid-named directory before pointing the data path at it, which means a second call
    // starts from an empty directory.
    void SetUp() override {
        dataDir = testing::TempDir() + "app_delegate_" + std::to_string(getpid());
        std::filesystem::remove_all(dataDir);
        kit::Paths::setDataDir(dataDir);
        kit::Paths::setResourcesDir(KELVA_SOURCE_DIR "/resources");
        // All five host keys resolve to the loopback server. Every address the delegate composes,
        // such as tabAddress(i) or the unread-count POST, therefore lands on `site` and shows up
        // in site.requests().
        for (const char* host : {"hosts.mobile", "hosts.www", "hosts.update", "hosts.login", "hosts.probe"})
            kit::Config::setForTesting(host, site.host());
        const std::pair<const char*, const char*> keys[] = {{"hosts.oauthRedirect", "oauth.example"},
                                                            {"qq.appId", "222"},
                                                            {"wechat.appId", kWeChatId},
                                                            {"sharing.appKey", "1a2b3c4d5e6f"},
                                                            {"sinaWeibo.appKey", "568898243"},
                                                            {"sinaWeibo.appSecret", "sina-secret"},
                                                            {"tencentWeibo.appKey", "801307650"},
                                                            {"tencentWeibo.appSecret", "tencent-secret"},
                                                            {"stats.appKey", "a1b2c3d4e5"},
                                                            {"push.appKey", "push-key"},
                                                            {"push.channel", "test"},
                                                            {"device.systemVersion", "6.1"}};
        // Among these keys, "device.systemVersion" is "6.1" while gSystemVersion is set to "7.0"
        // below. The second-stage test expects "6.1", which shows the launch overwrites the global
        // from this key.
        for (const auto& [key, value] : keys) kit::Config::setForTesting(key, value);
        kit::Config::setForTesting("stats.endpoint", site.url("/stats"));
        kit::Config::setForTesting("push.endpoint", site.url("/push"));

        kit::UserDefaults::standard().resetForTesting();
        kit::View::setAnimationsImmediate(true);
        kit::StatisticsClient::shared().resetForTesting();
        // The statistics client is told the network is unreachable, so its view of the network
        // does not depend on the machine running the tests.
        kit::StatisticsClient::shared().setNetworkStatusForTesting([] { return kit::NetworkStatus::NotReachable; });
        kit::SharingClient::shared().resetForTesting();
        kit::PushClient::resetForTesting();
        // These globals are shared across the process and are checked directly by the tests, so
        // they are cleared here. gDeviceID is set to "iphone" as a marker that the second-stage
        // test asserts has been replaced.
        gUserID = gUserName = gUserImg = "";
        gUserLevel = 0;
        gIsLogin = false;
        gDeviceID = "iphone";
        gSystemVersion = "7.0";
    }

    // Undoes what individual tests change: the application delegate, immediate animations, the pad
    // idiom and screen bounds. It also clears the statistics client again and deletes the data
    // directory, so the manual SetUp/TearDown pairs inside loops stay balanced.
    void TearDown() override {
        kit::Application::shared().resetForTesting();
        kit::View::setAnimationsImmediate(false);
        kit::Screen::mainScreen().setIdiom(kit::UserInterfaceIdiom::Phone);
        kit::Screen::mainScreen().resetToConfiguration();
        kit::StatisticsClient::shared().resetForTesting();
        std::filesystem::remove_all(dataDir);
    }

    // Writes "firstLaunched" before the delegate exists, because the delegate decides its road
    // while launching. The default "NO" takes the tab road. Passing nullopt leaves the key absent,
    // which takes the tutorial road.
    std::shared_ptr<BNAppDelegate> launch(std::optional<std::string> firstLaunched = "NO") {
        if (firstLaunched) kit::UserDefaults::standard().setString("firstLaunched", *firstLaunched);
        auto delegate = std::make_shared<BNAppDelegate>();
        kit::Application::shared().setDelegate(delegate);
        EXPECT_TRUE(kit::Application::shared().launch());
        return delegate;
    }

    // Returns null when the navigation's top controller is not a web page, for example the plain
    // ViewController pushed on tab 3. Callers test for that before dereferencing.
    static std::shared_ptr<RVQWebViewController> topPage(const BNAppDelegate& app, int tab) {
        return std::dynamic_pointer_cast<RVQWebViewController>(app.nav(tab)->topViewController());
    }
    // Assumes the page's web view was built by the scripted engine; from() is dereferenced without
    // a check.
    static kit::ScriptedWebEngine& engine(RVQWebViewController& page) {
        return *kit::ScriptedWebEngine::from(page.webView()->engine());
    }
    // Counts only exact matches. For loads [A, B, A], loadsOf(A) is 2 and loadsOf(B) is 1.
    static size_t loadsOf(RVQWebViewController& page, const std::string& url) {
        size_t n = 0;
        for (const auto& load : engine(page).loads()) n += load.url == url;
        return n;
    }

    // Answers every POST, whatever its path, with the same JSON body. The unread-count fetch and
    // the statistics and push endpoints all receive it.
    kit::testing::LoopbackServer site{[](httplib::Server& server) {
        server.Post(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"msg":"5","level":"3"})", "text/plain");
        });
    }};
    std::string dataDir;
};

// Only the exact string "NO" leads to the tabs. An absent key, "no", "YES" and "" all show the
// tutorial. On every road the launch stores "NO" afterwards.
TEST_F(AppDelegateTest, FirstLaunchedDecidesBetweenTutorialAndTabs) {
    struct Case {
        std::optional<std::string> stored;
        bool tutorial;
    };
    for (const Case& c :
         {Case{std::nullopt, true}, Case{"no", true}, Case{"YES", true}, Case{"", true}, Case{"NO", false}}) {
        SCOPED_TRACE(c.stored.value_or("(absent)"));
        // The fixture's own SetUp and TearDown still run around the whole loop. These inner calls
        // give each case its own fresh state; repeating SetUp is harmless because it wipes the
        // directory first.
        SetUp();
        auto app = launch(c.stored);
        EXPECT_EQ(kit::UserDefaults::standard().stringForKey("firstLaunched"), std::optional<std::string>("NO"));
        EXPECT_EQ(app->viewController() != nullptr, c.tutorial);
        EXPECT_EQ(app->tabBarController() != nullptr, !c.tutorial);
        // Statistics and sharing start only on the tab road. Push registration, checked below,
        // happens on both roads.
        EXPECT_EQ(kit::StatisticsClient::shared().isStarted(), !c.tutorial);
        EXPECT_EQ(kit::SharingClient::shared().isRegistered(), !c.tutorial);
        // Push registration on both roads.
        EXPECT_EQ(kit::Application::shared().registeredRemoteNotificationTypes(),
                  unsigned(kit::RemoteNotificationTypeBadge | kit::RemoteNotificationTypeSound |
                           kit::RemoteNotificationTypeAlert));
        EXPECT_TRUE(kit::PushClient::isSetUp());
        TearDown();
    }
}

// Three pictures are shown, and the button at the window's centre leads to the tabs only when the
// third one is current.
TEST_F(AppDelegateTest, TutorialEntersOnlyFromTheThirdPicture) {
    auto app = launch(std::nullopt);
    auto pager = app->viewController();
    ASSERT_TRUE(pager);
    EXPECT_EQ(app->window()->rootViewController(), pager);
    ASSERT_EQ(pager->pages().size(), 3u);
    EXPECT_EQ(pager->pages()[0].imageName, "tutorial_background_00.jpg");
    EXPECT_EQ(pager->pages()[2].imageName, "tutorial_background_02.jpg");
    EXPECT_TRUE(pager->isScrolling());

    // Layout runs before the touch so the button has its frame at the size the window has now. The
    // touch lands at the centre of the window bounds.
    auto tapButton = [&] {
        app->window()->layoutIfNeeded();
        kit::Rect b = app->window()->bounds();
        app->window()->sendTouch({b.width() / 2, b.height() / 2});
    };
    for (int page : {0, 1}) {
        pager->setCurrentPage(page, false);
        tapButton();
        EXPECT_FALSE(app->tabBarController()) << "page " << page;
    }
    pager->setCurrentPage(2, false);
    tapButton();
    ASSERT_TRUE(app->tabBarController());
    EXPECT_EQ(app->window()->rootViewController(), app->tabBarController());
    // After the swap, the tab bar controller is the window's root, but viewController() still
    // returns the pager.
    EXPECT_EQ(app->viewController(), pager) << "kept after the tabs replace it";
}

// The stored level "7abc" is expected to become gUserLevel 7, so only its leading digits count.
// UserImg is never stored and stays "".
TEST_F(AppDelegateTest, SecondStageRestoresSessionAndBuildsTabs) {
    auto& defaults = kit::UserDefaults::standard();
    defaults.setString("UserID", "42");
    defaults.setString("UserName", "玩家");
    defaults.setString("UserLevel", "7abc");
    auto app = launch();

    // Statistics, with the second stage's settings.
    auto& stats = kit::StatisticsClient::shared();
    EXPECT_TRUE(stats.isStarted());
    EXPECT_EQ(stats.appKey(), "a1b2c3d4e5");
    EXPECT_EQ(stats.settings().channelId, "企业版");
    EXPECT_FALSE(stats.settings().crashReportEnabled);
    EXPECT_TRUE(stats.settings().wifiOnly);
    EXPECT_EQ(stats.settings().reportIntervalSeconds, 86400);
    EXPECT_EQ(stats.settings().sessionContinueSeconds, 1);

    // Session values; the unread-count fetch saw the user id read before it.
    EXPECT_EQ(gUserID, "42");
    EXPECT_EQ(gUserName, "玩家");
    EXPECT_EQ(gUserImg, "");
    EXPECT_EQ(gUserLevel, 7);
    EXPECT_TRUE(gIsLogin);
    EXPECT_EQ(gSystemVersion, "6.1");
    // Polls the loopback server's request log, with a limit of 5, until some request target
    // contains "post_msgcount". It fails if the unread-count fetch never arrives.
    EXPECT_TRUE(kit::RunLoop::runUntil(
        [&] {
            for (const auto& r : site.requests())
                if (r.target.find("post_msgcount") != std::string::npos) return true;
            return false;
        },
        5));

    // The agent: the engine's own, then the tail with the device identifier taken before it.
    ASSERT_NE(gDeviceID, "iphone");
    // The agent is built as the engine default + ";client-kelva;{mac:" + gDeviceID + "}". With
    // device id D it becomes "<default>;client-kelva;{mac:D}". It is stored in defaults and used
    // by the home page's web view.
    EXPECT_EQ(defaults.stringForKey("UserAgent"),
              std::string(kit::ScriptedWebEngine::defaultAgent) + ";client-kelva;{mac:" + gDeviceID + "}");
    EXPECT_EQ(topPage(*app, 0)->webView()->userAgent(), defaults.stringForKey("UserAgent"));

    // Sharing: registered, then the six targets in order with their keys.
    auto& sharing = kit::SharingClient::shared();
    EXPECT_EQ(sharing.appKey(), std::optional<std::string>("1a2b3c4d5e6f"));
    const auto& c = sharing.connections();
    // The order matters. Sina's redirect has no trailing slash while Tencent's has one. QZone
    // reuses the tencentWeibo key and secret rather than the qq.appId, which only the QQ
    // connection uses.
    ASSERT_EQ(c.size(), 6u);
    using T = kit::ShareTarget;
    EXPECT_EQ(c[0].target, T::WeChatSession);
    EXPECT_EQ(c[0].appKey, kWeChatId);
    EXPECT_EQ(c[1].target, T::WeChatTimeline);
    EXPECT_EQ(c[2].target, T::SinaWeibo);
    EXPECT_EQ(c[2].redirectUri, "http://oauth.example");
    EXPECT_EQ(c[3].target, T::TencentWeibo);
    EXPECT_EQ(c[3].redirectUri, "http://oauth.example/");
    EXPECT_EQ(c[4].target, T::QZone);
    EXPECT_EQ(c[4].appKey, "801307650");
    EXPECT_EQ(c[4].appSecret, "tencent-secret");
    EXPECT_EQ(c[5].target, T::QQ);
    EXPECT_EQ(c[5].appKey, "222");

    // Tabs.
    auto tabs = app->tabBarController();
    ASSERT_TRUE(tabs);
    // 50 is the phone strip height; TabletGetsTheTallStrip expects 70 on a pad.
    EXPECT_EQ(tabs->tabBarHeight(), 50u);
    EXPECT_EQ(tabs->minimumHeightToDisplayTitle(), 40);
    EXPECT_EQ(tabs->delegate(), app);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(app->window()->rootViewController(), tabs);
    ASSERT_EQ(tabs->viewControllers().size(), 5u);
    const char* titles[] = {"咔咔玩家圈", "游戏礼包", "开服表", "游戏分类", "好玩推荐"};
    const char* icons[] = {"home.png", "libao.png", "kaifu.png", "game.png", "game.png"};
    // For each tab, the nav is the tab's view controller, and its root is a web page with its own
    // title, icon and tabAddress, with link-opening, navigation bar and refresh button all on.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs->viewControllers()[i], app->nav(i));
        auto page = std::dynamic_pointer_cast<RVQWebViewController>(app->nav(i)->rootViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->strTitle(), std::optional<std::string>(titles[i]));
        EXPECT_EQ(page->pageTabImageName(), std::optional<std::string>(icons[i]));
        EXPECT_EQ(page->url(), BNAppDelegate::tabAddress(i));
        EXPECT_TRUE(page->openNewViewOnLink() && page->wantNavigationBar() && page->wantRefreshButton());
        // Only the shown tab has its page's view, and with it a web view, yet.
        EXPECT_EQ(page->isViewLoaded(), i == 0);
        auto bar = app->nav(i)->navigationBar();
        EXPECT_TRUE(bar->backgroundImage());
        EXPECT_EQ(bar->titleTextAttributes().font->name, "STHeitiSC-Medium");
        EXPECT_EQ(bar->titleTextAttributes().font->size, 20);
    }
    EXPECT_EQ(app->navHome(), app->nav(0));
    EXPECT_EQ(app->navHaowan(), app->nav(4));
    EXPECT_EQ(BNAppDelegate::tabAddress(4), "http://" + site.host() + "/playful.php?from=1");
    // Loaded when its view came and again by the selection of tab 0.
    EXPECT_GE(loadsOf(*topPage(*app, 0), BNAppDelegate::tabAddress(0)), 1u);

    // A tab's page comes when the tab is first shown, with the composed agent.
    tabs->setSelectedIndex(1);
    ASSERT_TRUE(topPage(*app, 1)->isViewLoaded());
    EXPECT_GE(loadsOf(*topPage(*app, 1), BNAppDelegate::tabAddress(1)), 1u);
    EXPECT_EQ(topPage(*app, 1)->webView()->userAgent(), defaults.stringForKey("UserAgent"));
}

// With no stored UserID, the globals keep the values SetUp gave them: empty id, level 0, logged
// out.
TEST_F(AppDelegateTest, AbsentSessionDefaultsLeaveTheClientLoggedOut) {
    launch();
    EXPECT_EQ(gUserID, "");
    EXPECT_EQ(gUserLevel, 0);
    EXPECT_FALSE(gIsLogin);
}

// A stored QQToken survives the launch only when a QQOpenID is stored with it. Otherwise the
// launch removes the token, and stringForKey returns nullopt.
TEST_F(AppDelegateTest, TheLaunchKeepsAQQTokenOnlyWithItsSession) {
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "a stored session owns it" : "no stored session");
        SetUp();
        auto& defaults = kit::UserDefaults::standard();
        defaults.setString("QQToken", "T");
        if (owned) defaults.setString("QQOpenID", "O");
        launch();
        EXPECT_EQ(defaults.stringForKey("QQToken"), owned ? std::optional<std::string>("T") : std::nullopt);
        TearDown();
    }
}

// On the pad idiom the strip is 70 high, and only tab 0's root page has bIsHomepage set.
TEST_F(AppDelegateTest, TabletGetsTheTallStrip) {
    kit::Screen::mainScreen().setIdiom(kit::UserInterfaceIdiom::Pad);
    auto app = launch();
    EXPECT_EQ(app->tabBarController()->tabBarHeight(), 70u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::dynamic_pointer_cast<RVQWebViewController>(app->nav(i)->rootViewController())->bIsHomepage(),
                  i == 0);
}

TEST_F(AppDelegateTest, TabSelectionResetsTheTopPage) {
    auto app = launch();
    // A page pushed on tab 1, a screen that is not a web page on tab 3.
    auto pushed = std::make_shared<RVQWebViewController>();
    pushed->setUrl("http://" + site.host() + "/member/home.php");
    app->nav(1)->pushViewController(pushed, false);
    pushed->view();
    auto account = std::make_shared<kit::ViewController>();
    app->nav(3)->pushViewController(account, false);
    // Forces each top web page's view to load so every engine exists before counting. Tab 3's top
    // is not a web page, so the ternary skips it.
    for (int i = 0; i < 5; ++i) topPage(*app, i) ? (void)topPage(*app, i)->view() : (void)0;

    // Takes a snapshot of total loads per tab whose top is a web page; tab 3 is left out, so the
    // vector has four entries.
    auto loadCounts = [&] {
        std::vector<size_t> counts;
        for (int i = 0; i < 5; ++i)
            if (auto page = topPage(*app, i)) counts.push_back(engine(*page).loads().size());
        return counts;
    };

    // The indexes -1, 5 and 99 are outside the five tabs, and tab 3's top is not a web page. None
    // of these selections may start a load anywhere.
    for (int index : {-1, 5, 99, 3}) {
        SCOPED_TRACE(index);
        auto before = loadCounts();
        app->didSelectControllerAtIndex(*app->tabBarController(), index);
        EXPECT_EQ(loadCounts(), before);
    }

    // The pushed page takes the tab's own address, reloads and stays pushed.
    app->didSelectControllerAtIndex(*app->tabBarController(), 1);
    EXPECT_EQ(pushed->url(), BNAppDelegate::tabAddress(1));
    EXPECT_EQ(engine(*pushed).loads().back().url, BNAppDelegate::tabAddress(1));
    EXPECT_EQ(app->nav(1)->viewControllers().size(), 2u);

    // The tab already shown reloads too.
    auto home = topPage(*app, 0);
    size_t before = loadsOf(*home, BNAppDelegate::tabAddress(0));
    // Selecting the tab that is already shown goes through the delegate as well, and adds exactly
    // one load of the home address.
    app->tabBarController()->setSelectedIndex(0);
    EXPECT_EQ(loadsOf(*home, BNAppDelegate::tabAddress(0)), before + 1);
}

TEST_F(AppDelegateTest, IncomingAddressesAreRoutedByScheme) {
    EXPECT_EQ(BNAppDelegate::qqMessagingScheme(), "QQ000000DE");
    EXPECT_EQ(BNAppDelegate::qqLoginScheme(), "tencent222");
    struct Case {
        const char* url;
        bool beforeSecondStage;  // nothing connected yet: the sharing client takes nothing
        bool after;
    };
    const Case cases[] = {
        {"QQ000000DE://response_from_qq?type=1", false, true},
        {"wx1a2b3c4d5e6f7a8b://oauth?code=1", false, true},
        {"tencent222://qzapp/mqzone/0?access_token=T", false, false},  // no login waiting for it
        {"qq000000de://response_from_qq", true, true},                 // case-sensitive
        {"QQ222://response_from_qq", true, true},
        {"tencent2222://x", true, true},
        {"kelvacallback://openurl?url=x", true, true},
        {"http://example.com/", true, true},
        {"no-scheme", true, true},
    };
    // The tutorial road skips the second stage, so the three sharing addresses return false
    // because nothing is connected yet. Every other address returns true.
    auto app = launch(std::nullopt);  // tutorial: the second stage has not run
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(kit::Application::shared().handleIncomingURL(c.url), c.beforeSecondStage);
    }
    // Runs the second stage by hand. Afterwards the QQ messaging and WeChat addresses are taken,
    // while the tencent222 login address still returns false.
    app->runApp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The application entry, given a source application, and the delegate's own handleOpenURL
        // must give the same answer for each address.
        EXPECT_EQ(kit::Application::shared().handleIncomingURL(c.url, "com.tencent.mqq"), c.after);
        EXPECT_EQ(app->handleOpenURL(kit::Application::shared(), c.url), c.after);
    }
}

// The login and logout scripts go to the home tab's root page, even while tab 2 is selected and
// another page is pushed on the home navigation.
TEST_F(AppDelegateTest, LoginAndLogoutReachTheHomeRootWhateverIsShown) {
    auto app = launch();
    gIsLogin = true;
    auto home = std::dynamic_pointer_cast<RVQWebViewController>(app->navHome()->rootViewController());
    auto pushed = std::make_shared<RVQWebViewController>();
    app->navHome()->pushViewController(pushed, false);
    app->tabBarController()->setSelectedIndex(2);

    auto scriptsWith = [&](const std::string& call) {
        size_t n = 0;
        for (const auto& s : engine(*home).scripts()) n += s.find(call) != std::string::npos;
        return n;
    };
    // Each call should run exactly one matching script on the home root. The counts are taken
    // after each step, so a repeated call would show up as 2.
    app->loginWithApp(LoginData{{"QQToken", "T"}, {"QQNickName", "N"}, {"QQOpenID", "O"}, {"QQFigureUrl", "F"}});
    EXPECT_EQ(scriptsWith("App.loginWithApp"), 1u);
    app->logoutWithApp();
    EXPECT_EQ(scriptsWith("Member.Logout"), 1u);
    // The pushed page's view is never forced, so it may not be loaded. If it is, it must have
    // received no scripts.
    if (pushed->isViewLoaded()) {
        EXPECT_TRUE(engine(*pushed).scripts().empty());
    }
}

// Becoming active clears the badge from 4 to 0 and adds reachability observers. Entering the
// background removes every observer, bringing the count to 0 whatever it was before.
TEST_F(AppDelegateTest, ActivationClearsBadgeAndStartsWatcherBackgroundStopsIt) {
    auto app = launch();
    auto& application = kit::Application::shared();
    application.setApplicationIconBadgeNumber(4);
    int before = kit::NotificationCenter::defaultCenter().observerCount(kit::kReachabilityChangedNotification);
    application.becomeActive();
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    EXPECT_GT(kit::NotificationCenter::defaultCenter().observerCount(kit::kReachabilityChangedNotification), before);
    application.enterBackground();
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount(kit::kReachabilityChangedNotification), 0);
}


// The tab's own selection at launch comes while the home page's first load is
// still under way: that load goes on rather than being started again. A load
// that has ended, or one of another address, is started anew by a selection.
TEST_F(AppDelegateTest, ASelectionRestartsNoLoadOfTheSameAddressStillUnderWay) {
    // The destructor reinstalls the default scripted engine factory when the test ends, including
    // an early return from a failed ASSERT, so later tests get ordinary engines.
    struct Restore {
        ~Restore() { kit::ScriptedWebEngine::install(); }
    } restore;
    // Every engine holds its first load until the test ends it.
    kit::setWebEngineFactory(
        [] {
            // Each new engine queues a hold, so its first load stays under way until
            // finishHeldLoad is called.
            auto engine = std::make_unique<kit::ScriptedWebEngine>();
            engine->queueLoadOutcome(kit::ScriptedWebEngine::Outcome::hold());
            return engine;
        },
        [] { return std::string(kit::ScriptedWebEngine::defaultAgent); });
    auto app = launch();
    auto home = topPage(*app, 0);
    const std::string address = BNAppDelegate::tabAddress(0);
    // Count trace: 1 after launch (held). Still 1 after selecting tab 0 while held. 2 once
    // finished and selected. 3 on a selection whose load fails. 4 on the next selection. 5 when a
    // selection comes while another address is held.
    EXPECT_EQ(loadsOf(*home, address), 1u);
    EXPECT_TRUE(engine(*home).hasHeldLoad());

    app->tabBarController()->setSelectedIndex(0);
    EXPECT_EQ(loadsOf(*home, address), 1u);
    EXPECT_TRUE(engine(*home).hasHeldLoad()) << "the load under way was not cancelled";

    engine(*home).finishHeldLoad();
    app->tabBarController()->setSelectedIndex(0);
    EXPECT_EQ(loadsOf(*home, address), 2u);

    // A failed load (the local error page shows) and another address under way
    // are no reason to skip the selection's load.
    engine(*home).queueLoadOutcome(kit::ScriptedWebEngine::Outcome::fail(-1004, "refused"));
    app->tabBarController()->setSelectedIndex(0);
    EXPECT_EQ(loadsOf(*home, address), 3u);
    app->tabBarController()->setSelectedIndex(0);
    EXPECT_EQ(loadsOf(*home, address), 4u);

    engine(*home).queueLoadOutcome(kit::ScriptedWebEngine::Outcome::hold());
    const std::string other = "http://" + site.host() + "/news/?from=1";
    // Points the page at a different address and starts a held load of it. The selection below
    // must then load the tab address again and set url() back to it.
    home->setUrl(other);
    home->refreshPage();
    ASSERT_TRUE(engine(*home).hasHeldLoad());
    app->tabBarController()->setSelectedIndex(0);
    EXPECT_EQ(loadsOf(*home, address), 5u);
    EXPECT_EQ(home->url(), address);
}

// The screen is the window: whatever size the window has at launch or takes later
// (also while a page that hides the strip is pushed), the strip, the bars, the pages
// and the unread bubble are laid out to it; the strip and bar heights stay fixed.
TEST_F(AppDelegateTest, TheTabsAreLaidOutToTheWindowsSize) {
    struct Case {
        const char* name;
        kit::Size atLaunch, later;
        bool pushed;
    };
    const Case cases[] = {
        {"320x568", {320, 568}, {320, 568}, false},
        {"360x720", {360, 720}, {360, 720}, false},
        {"800x600", {800, 600}, {800, 600}, false},
        {"resized from 320x568 to 800x600", {320, 568}, {800, 600}, false},
        {"resized to 360x720 during a pushed page", {320, 568}, {360, 720}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A non-zero unread count makes the delegate create gMessageBubble. Both are reset after
        // each case.
        gMsgCount = 3;
        // The screen bounds are set before launch so the window starts at atLaunch. They change
        // afterwards, and layoutIfNeeded applies the later size.
        kit::Screen::mainScreen().setBounds({0, 0, c.atLaunch.width, c.atLaunch.height});
        auto app = launch();
        auto window = app->window();
        std::shared_ptr<RVQWebViewController> pushed;
        if (c.pushed) {
            pushed = std::make_shared<RVQWebViewController>();
            pushed->setHidesBottomBarWhenPushed(true);
            pushed->setNTitlePos(1);
            pushed->setWantNavigationBar(true);
            app->nav(0)->pushViewController(pushed, false);
        }
        kit::Screen::mainScreen().setBounds({0, 0, c.later.width, c.later.height});
        window->layoutIfNeeded();
        float w = c.later.width, h = c.later.height;

        EXPECT_EQ(window->frame(), kit::Rect(0, 0, w, h));
        auto tabs = app->tabBarController();
        // For 320x568 this traces to: tabs view (0,20,320,548), strip y = 568-20-50 = 498, nav
        // view height 498, top view (0,44,320,454), and bubble x = 320-98 = 222. When the pushed
        // page hides the strip, the 50 is not subtracted.
        EXPECT_EQ(tabs->view()->frame(), kit::Rect(0, 20, w, h - 20));
        auto strip = tabs->tabBar();
        EXPECT_EQ(strip->frame(), kit::Rect(0, h - 20 - 50, w, 50));
        EXPECT_EQ(strip->isHidden(), c.pushed);
        EXPECT_EQ(strip->tabs().back()->frame().maxX(), w) << "the last tab ends at the window's edge";

        auto navigation = app->nav(0);
        EXPECT_EQ(navigation->view()->frame(), kit::Rect(0, 0, w, h - 20 - (c.pushed ? 0 : 50)));
        EXPECT_EQ(navigation->navigationBar()->frame(), kit::Rect(0, 0, w, 44));
        auto top = navigation->topViewController();
        EXPECT_EQ(top->view()->frame(), kit::Rect(0, 44, w, h - 20 - 44 - (c.pushed ? 0 : 50)));
        auto rightmost = top->navigationItem()->rightBarButtonItems().front()->view();
        // The rightmost bar button, converted into the navigation bar's coordinates, ends 5 points
        // short of the bar's right edge.
        EXPECT_EQ(rightmost->convertRectTo(rightmost->bounds(), navigation->navigationBar().get()).maxX(), w - 5);
        if (!c.pushed) {
            ASSERT_TRUE(gMessageBubble);
            EXPECT_FLOAT_EQ(gMessageBubble->frame().x(), w - 98) << "by the buttons at the right";
        }
        // The globals set for this case are cleared, together with the manual TearDown, so the
        // next case starts with no count and no bubble.
        TearDown();
        gMsgCount = 0;
        gMessageBubble.reset();
    }
}

// The tutorial at any size: each picture covers its own page and no more, and the
// page shown stays shown when the window changes size.
TEST_F(AppDelegateTest, TheTutorialFillsTheWindow) {
    for (kit::Size size : {kit::Size{320, 568}, kit::Size{360, 720}, kit::Size{800, 600}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        SetUp();
        // Each case launches at 320x568 on the second picture and then resizes. For 800x600, h is
        // 580, the content is 2400x580, the offset stays at 800, and the page control's maxY is
        // 556.
        kit::Screen::mainScreen().setBounds({0, 0, 320, 568});
        auto app = launch(std::nullopt);
        auto pager = app->viewController();
        pager->setCurrentPage(1, false);
        kit::Screen::mainScreen().setBounds({0, 0, size.width, size.height});
        app->window()->layoutIfNeeded();
        float w = size.width, h = size.height - 20;

        auto scroll = pager->scrollView();
        EXPECT_EQ(scroll->frame(), kit::Rect(0, 0, w, h));
        EXPECT_EQ(scroll->contentSize(), (kit::Size{3 * w, h}));
        EXPECT_EQ(scroll->contentOffset(), (kit::Point{w, 0})) << "the second picture still shows";
        int pages = 0;
        for (const auto& page : scroll->subviews()) {
            // Only scroll subviews whose first child is an ImageView count as pages. Other
            // subviews of the scroll view are skipped.
            auto picture = page->subviews().empty() ? nullptr : std::dynamic_pointer_cast<kit::ImageView>(page->subviews().front());
            if (!picture) continue;
            EXPECT_EQ(page->frame(), kit::Rect(w * pages, 0, w, h));
            EXPECT_EQ(picture->frame(), kit::Rect(0, 0, w, h));
            EXPECT_TRUE(picture->clipsToBounds());
            ++pages;
        }
        EXPECT_EQ(pages, 3);
        EXPECT_EQ(pager->pageControl()->frame().maxY(), h - 24);
        EXPECT_EQ(pager->pageControl()->frame().width(), w);
        TearDown();
    }
}
}  // namespace
