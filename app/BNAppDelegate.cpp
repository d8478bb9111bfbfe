/*
 * Runs the client's start-up in two stages. Launch builds the window, and on a first run it shows
 * a tutorial pager. runApp then sets up statistics, the session globals, sharing and one site page
 * per row of tabTable; it runs directly on later launches or from the pager's button. After
 * runApp, navs_ and tabBarController_ hold the tabs that the page-host methods, tab selection and
 * the login notices read. Before that they are null, and those methods give null, -1, 0 or do
 * nothing. Incoming addresses are routed by scheme, and each activation schedules an update check
 * that timedCheckOut_ keeps to one at a time.
 */
#include "app/BNAppDelegate.h"

#include "member/session_values.h"
#include "app/update_check.h"
#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/queue.h"
#include "kit/foundation/run_loop.h"
#include "kit/foundation/text.h"
#include "kit/foundation/user_defaults.h"
#include "kit/graphics/image.h"
#include "kit/net/url.h"
#include "kit/services/push_client.h"
#include "kit/services/qq_login.h"
#include "kit/services/qq_messaging.h"
#include "kit/services/statistics_client.h"
#include "kit/ui/screen.h"
#include "kit/ui/web_view.h"
#include "member/RVQUser.h"
#include "screens/GHMyinfoViewController.h"
#include "net/RVQReachabilityWatcher.h"
#include "web/RVQWebViewController.h"
#include "net/site_address.h"

namespace {

// The first-run tutorial has three pictures, each with both of its texts empty.
const std::vector<kit::TutorialPage> kTutorialPages = {
    {"tutorial_background_00.jpg", "", ""},
    {"tutorial_background_01.jpg", "", ""},
    {"tutorial_background_02.jpg", "", ""},
};

// As written: the application schemes are matched with their letter case.
std::string schemeOf(const std::string& url) {
    // An address that does not parse gives an empty scheme instead of failing, and openURL then
    // compares that empty text like any other.
    auto parsed = kit::URL::parse(url);
    return parsed ? parsed->schemeAsWritten() : std::string();
}

}  // namespace

// A function-local static, built on first use and read by tabAddress, runApp and
// didSelectControllerAtIndex. Only the first row is marked as the homepage.
const std::array<TabEntry, BNAppDelegate::kTabCount>& BNAppDelegate::tabTable() {
    static const std::array<TabEntry, kTabCount> table = {{
        {"咔咔玩家圈", "/?from=1", "home.png", "首页", true},
        {"游戏礼包", "/libao/?from=1", "libao.png", "礼包", false},
        {"开服表", "/kf/?from=1", "kaifu.png", "开服", false},
        {"游戏分类", "/game/?from=1", "game.png", "游戏", false},
        {"好玩推荐", "/playful.php?from=1", "game.png", "好玩", false},
    }};
    return table;
}

std::string BNAppDelegate::tabAddress(int index) {
    // at() throws std::out_of_range for any index outside 0-4. A negative index becomes a huge
    // size_t, so it throws as well.
    return mobileSiteAddress(tabTable().at(static_cast<size_t>(index)).path);
}

std::string BNAppDelegate::qqMessagingScheme() {
    return kit::QQApiInterface::messagingScheme(kit::Config::string("qq.appId"));
}

// The WeChat scheme is the bare identifier, so openURL compares the incoming scheme with it
// directly.
std::string BNAppDelegate::wechatScheme() { return kit::Config::string("wechat.appId"); }

// With qq.appId 100, for example, this gives tencent100.
std::string BNAppDelegate::qqLoginScheme() { return "tencent" + kit::Config::string("qq.appId"); }

std::shared_ptr<BNAppDelegate> BNAppDelegate::shared() {
    // Null when no delegate is set or when the delegate is of another type, so every caller checks
    // the result.
    return std::dynamic_pointer_cast<BNAppDelegate>(kit::Application::shared().delegate());
}

std::shared_ptr<kit::NavigationController> BNAppDelegate::nav(int index) const {
    // The unsigned cast folds negative indices into the same test: -1 becomes a huge value and
    // gives null. Indices inside the range still give null until runApp fills navs_.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kTabCount)) return nullptr;
    return navs_[static_cast<size_t>(index)];
}

// --- Launch --------------------------------------------------------------------

bool BNAppDelegate::didFinishLaunchingWithOptions(kit::Application&, const kit::LaunchOptions& options) {
    // The window spans the main screen. The tutorial pager and later the tab bar controller are
    // both made its root.
    window_ = std::make_shared<kit::Window>(kit::Screen::mainScreen().bounds());

    auto& defaults = kit::UserDefaults::standard();
    // Only the stored text NO counts as an earlier launch. A missing key or any other value shows
    // the tutorial.
    if (defaults.stringForKey("firstLaunched") == std::optional<std::string>("NO")) {
        runApp();
    } else {
        // Stored first, so a process ended on the tutorial starts the client next time.
        defaults.setString("firstLaunched", "NO");
        viewController_ = std::make_shared<kit::TutorialPagerController>("TutorialPager");
        viewController_->setPages(kTutorialPages);
        // The pager acts on its first button only while the last picture shows.
        std::weak_ptr<BNAppDelegate> weakSelf = weak_from_this();
        // The weak capture keeps the pager, held in viewController_, from holding the delegate
        // alive through its own action.
        viewController_->setButton1Action([weakSelf] {
            if (auto self = weakSelf.lock()) self->runApp();
        });
        // The time each picture stays, in seconds, taken from configuration.
        viewController_->startScrolling(kit::Config::number("timing.tutorialPageSeconds"));
        window_->setRootViewController(viewController_);
        window_->makeKeyAndVisible();
    }

    // Push registration and setup run on both paths, whether or not the tutorial is shown.
    kit::PushClient::registerForRemoteNotificationTypes(
        kit::RemoteNotificationTypeBadge | kit::RemoteNotificationTypeSound | kit::RemoteNotificationTypeAlert);
    kit::PushClient::setupWithOption(options);
    return true;
}

// --- Second stage --------------------------------------------------------------

void BNAppDelegate::runApp() {
    if (ranApp_) return;  // once per process, whoever asks again
    // The flag is set before any set-up step, so a call made during set-up also returns at once.
    ranApp_ = true;

    auto& statistics = kit::StatisticsClient::shared();
    statistics.setCrashReportEnabled(false);
    statistics.setChannelId("企业版");
    statistics.setReportInterval(86400);
    statistics.setLogEnabled(false);
    statistics.setWifiOnly(true);
    statistics.setSessionContinueSeconds(1);
    statistics.startWithAppkey(kit::Config::string("stats.appKey"));

    // Read before registerUserAgent, which builds the agent text from gDeviceID. Moved below it,
    // the agent would be registered without this identifier.
    gDeviceID = std::make_shared<RVQUser>()->getUUID();

    auto& defaults = kit::UserDefaults::standard();
    // Missing keys give empty texts. Login state comes only from a non-empty user ID, so a stored
    // name without an ID still counts as logged out.
    gUserID = defaults.stringForKey("UserID").value_or("");
    gUserName = defaults.stringForKey("UserName").value_or("");
    gUserImg = defaults.stringForKey("UserImg").value_or("");
    gUserLevel = static_cast<int>(defaults.integerForKey("UserLevel"));
    if (!gUserID.empty()) gIsLogin = true;

    gSystemVersion = kit::Config::string("device.systemVersion");

    RVQUser::sharedUser()->getUserinfoFromServer();

    // Registered into the defaults before any tab page below is created.
    registerUserAgent();

    auto& sharing = kit::SharingClient::shared();
    sharing.registerApp(kit::Config::string("sharing.appKey"));
    const std::string wechatId = kit::Config::string("wechat.appId");
    // Sina Weibo uses this redirect as it is and Tencent Weibo uses it with a trailing slash.
    // QZone reuses the Tencent Weibo key and secret.
    const std::string redirect = "http://" + kit::Config::string("hosts.oauthRedirect");
    sharing.connectWeChatSession(wechatId);
    sharing.connectWeChatTimeline(wechatId);
    sharing.connectSinaWeibo(kit::Config::string("sinaWeibo.appKey"), kit::Config::string("sinaWeibo.appSecret"),
                             redirect);
    sharing.connectTencentWeibo(kit::Config::string("tencentWeibo.appKey"),
                                kit::Config::string("tencentWeibo.appSecret"), redirect + "/");
    sharing.connectQZone(kit::Config::string("tencentWeibo.appKey"), kit::Config::string("tencentWeibo.appSecret"));
    sharing.connectQQ(kit::Config::string("qq.appId"));

    // One attribute set is shared by all five navigation bars: white text with a white shadow at
    // zero offset.
    kit::TextAttributes titleAttributes;
    titleAttributes.textColor = kit::Color::white(1);
    titleAttributes.shadowColor = kit::Color::white(1);
    titleAttributes.shadowOffset = kit::Size{0, 0};
    titleAttributes.font = kit::Font::named("STHeitiSC-Medium", 20);

    TabBarController::Controllers controllers;
    // Each pass builds the site page for one row of tabTable and wraps it in a navigation
    // controller stored in navs_. The controllers are added in table order, so tab i is always
    // navs_[i], which nav() and homeRootPage depend on.
    for (int index = 0; index < kTabCount; ++index) {
        const TabEntry& tab = tabTable()[static_cast<size_t>(index)];
        auto page = std::make_shared<RVQWebViewController>();
        page->setNTitlePos(0);
        page->setStrTitle(std::string(tab.title));
        page->setUrl(tabAddress(index));
        if (tab.isHomepage) page->setBIsHomepage(true);
        page->setOpenNewViewOnLink(true);
        page->setWantNavigationBar(true);
        page->setWantRefreshButton(true);
        page->setPageTabImageName(std::string(tab.imageName));
        page->setPageTabTitle(std::string(tab.tabTitle));
        // Given a weak reference, since the delegate already owns the page through navs_ and the
        // tab bar controller.
        page->setPageHost(weak_from_this());

        auto navigation = std::make_shared<kit::NavigationController>(page);
        navs_[static_cast<size_t>(index)] = navigation;
        navigation->navigationBar()->setTitleTextAttributes(titleAttributes);
        navigation->navigationBar()->setBackgroundImage(kit::Image::named("navbg.png"));
        controllers.push_back(navigation);
    }

    // The tab strip is 70 high on a pad and 50 on other devices.
    unsigned stripHeight = kit::Screen::mainScreen().idiom() == kit::UserInterfaceIdiom::Pad ? 70 : 50;
    tabBarController_ = TabBarController::initWithTabBarHeight(stripHeight);
    tabBarController_->setMinimumHeightToDisplayTitle(40);
    tabBarController_->setViewControllers(controllers);
    // shared_from_this needs the delegate to be owned by a shared_ptr, which main's factory
    // provides with make_shared.
    tabBarController_->setDelegate(shared_from_this());
    // When the client comes from the tutorial, this replaces the pager as the window's root.
    window_->setRootViewController(tabBarController_);
    window_->makeKeyAndVisible();
    tabBarController_->setSelectedIndex(0);

    // A keyring round trip, so it waits until the home page is on its way: a
    // launch waits for nothing else before that page. Nothing has read the token.
    RVQUser::forgetUnownedToken();
}

void BNAppDelegate::registerUserAgent() {
    // The engine's own agent, as a fresh view would report it, read without making
    // one: a view only for this would cost a widget and time before the first load.
    std::string agent = kit::WebView::defaultUserAgent();
    // For example, an engine agent X becomes X;client-kelva;{mac:ID}, where ID is the device
    // identifier read above.
    agent += kit::format(";client-kelva;{mac:%@}", gDeviceID);
    kit::UserDefaults::standard().registerDefaults({{"UserAgent", agent}});
}

// --- Tabs ----------------------------------------------------------------------

void BNAppDelegate::didSelectControllerAtIndex(TabBarController&, int index) {
    // nav() gives null for an index outside 0-4, and for every index before runApp.
    auto navigation = nav(index);
    if (!navigation) return;
    // The top of the stack, not the root, is taken. Whatever site page is shown on that tab is
    // pointed back to the tab's address and reloaded. A top screen that is not a site page is left
    // as it is.
    auto page = std::dynamic_pointer_cast<RVQWebViewController>(navigation->topViewController());
    if (!page) return;
    page->setUrl(tabAddress(index));
    page->refreshPage();
}

// --- Life cycle ----------------------------------------------------------------

void BNAppDelegate::applicationDidBecomeActive(kit::Application& application) {
    // Clears the icon badge on every activation.
    application.setApplicationIconBadgeNumber(0);
    std::weak_ptr<BNAppDelegate> weakSelf = weak_from_this();
    // The delay comes from configuration. The weak capture lets the delayed action do nothing once
    // the delegate is gone.
    kit::after(kit::Config::number("timing.updateCheckDelaySeconds"), [weakSelf] {
        if (auto self = weakSelf.lock()) self->checkUpdateInBackground();
    });
    // Reachability listening follows the foreground: it starts on each activation and stops in
    // applicationDidEnterBackground.
    RVQReachabilityWatcher::sharedWatcher()->startListening();
}

void BNAppDelegate::applicationDidEnterBackground(kit::Application&) {
    RVQReachabilityWatcher::sharedWatcher()->stopListening();
}

void BNAppDelegate::checkUpdate() { CheckUpdate(); }

void BNAppDelegate::checkUpdateInBackground() {
    // The flag is set here and cleared only in the completion, so a timer that fires while a check
    // is out logs and returns.
    if (timedCheckOut_) {
        kit::log("update check not started: the last one is still under way");
        return;
    }
    timedCheckOut_ = true;
    std::weak_ptr<BNAppDelegate> weakSelf = weak_from_this();
    // The first closure runs the check off the main thread. The second receives its result and
    // clears the flag if the delegate still exists.
    kit::offMainThread(
        [] {
            CheckUpdate();
            return true;
        },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) self->timedCheckOut_ = false;
        });
}

void BNAppDelegate::CheckUpdate() { UpdateCheck::CheckUpdate(); }

// --- Push ----------------------------------------------------------------------

void BNAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(kit::Application&,
                                                                     const std::vector<std::uint8_t>& token) {
    kit::PushClient::registerDeviceToken(token);
}

void BNAppDelegate::didReceiveRemoteNotification(kit::Application&, const kit::NotificationPayload& payload) {
    kit::PushClient::handleRemoteNotification(payload);
}

// --- Incoming addresses --------------------------------------------------------

bool BNAppDelegate::openURL(kit::Application&, const std::string& url,
                            const std::optional<std::string>& sourceApplication) {
    const std::string scheme = schemeOf(url);
    // QQ messaging and WeChat callbacks go to the sharing client, with this delegate as its WeChat
    // callback target.
    if (scheme == qqMessagingScheme() || scheme == wechatScheme())
        return kit::SharingClient::shared().handleOpenURL(url, sourceApplication, weak_from_this());
    if (scheme == qqLoginScheme()) {
        // A QQ login address goes first to QQApiInterface with the shared user, then to the login
        // session if the session claims it. Either way the address is reported as handled.
        kit::QQApiInterface::handleOpenURL(url, RVQUser::sharedUser());
        if (kit::QQLoginSession::canHandleOpenURL(url)) return kit::QQLoginSession::handleOpenURL(url);
        return true;
    }
    return true;
}

bool BNAppDelegate::handleOpenURL(kit::Application& application, const std::string& url) {
    return openURL(application, url, std::nullopt);
}

// --- Login notices -------------------------------------------------------------

std::shared_ptr<RVQWebViewController> BNAppDelegate::homeRootPage() const {
    // Null before runApp, or when the home tab's root is not a site page.
    if (!navHome()) return nullptr;
    return std::dynamic_pointer_cast<RVQWebViewController>(navHome()->rootViewController());
}

void BNAppDelegate::loginWithApp(const std::optional<LoginData>& loginData) {
    // The notice goes to the home tab's root page, not its top, so pages pushed above that root do
    // not receive it.
    if (auto home = homeRootPage()) home->loginWithApp(loginData);
}

void BNAppDelegate::logoutWithApp() {
    if (auto home = homeRootPage()) home->logoutWithApp();
}

// --- Page host -----------------------------------------------------------------

bool BNAppDelegate::isTabBarHidden() const { return tabBarController_ && tabBarController_->isTabBarHidden(); }

void BNAppDelegate::setTabBarHidden(bool hidden) {
    if (tabBarController_) tabBarController_->setTabBarHidden(hidden);
}

int BNAppDelegate::selectedTabIndex() const { return tabBarController_ ? tabBarController_->selectedIndex() : -1; }

int BNAppDelegate::tabCount() const {
    // Counts the tab bar controller's children, and gives 0 before runApp has made it.
    return tabBarController_ ? static_cast<int>(tabBarController_->viewControllers().size()) : 0;
}

void BNAppDelegate::selectTab(int index) {
    if (tabBarController_) tabBarController_->setSelectedIndex(index);
}

void BNAppDelegate::passLoginToHomePage(const std::optional<LoginData>& loginData) { loginWithApp(loginData); }

void BNAppDelegate::passLogoutToHomePage() { logoutWithApp(); }

// A new account screen each time, made from its interface file, with this host.
void BNAppDelegate::openAccountScreen(kit::NavigationController& navigation) {
    // Pushed without animation onto the navigation stack the caller passes in.
    auto account = std::make_shared<GHMyinfoViewController>("GHMyinfoViewController");
    account->setPageHost(weak_from_this());
    navigation.pushViewController(account, false);
}
