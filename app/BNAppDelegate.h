#pragma once
// The application delegate: the launch (tutorial on the first run), the second
// start-up stage that builds the five tabs of site pages, the life-cycle hooks,
// push hand-over, incoming callback addresses and the login/logout notices for
// the home page.
// Others reach it through BNAppDelegate::shared() (the application's delegate).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include "kit/services/sharing_client.h"
#include "kit/ui/application.h"
#include "kit/ui/navigation_controller.h"
#include "kit/ui/tutorial_pager.h"
#include "kit/ui/window.h"
#include "member/LoginData.h"
#include "tabs/TabBarController.h"
#include "tabs/TabBarControllerDelegate.h"
#include "web/PageHost.h"

class RVQWebViewController;

// One row of the tab table.
struct TabEntry {
    const char* title;      // strTitle
    const char* path;       // on the site's mobile host
    const char* imageName;  // pageTabImageName
    const char* tabTitle;   // pageTabTitle
    bool isHomepage;
};

class BNAppDelegate : public kit::ApplicationDelegate,
                      public TabBarControllerDelegate,
                      public kit::WeChatCallbackDelegate,
                      public PageHost,
                      public std::enable_shared_from_this<BNAppDelegate> {
public:
    static constexpr int kTabCount = 5;
    static const std::array<TabEntry, kTabCount>& tabTable();
    // "http://" + the mobile host + the tab's path.
    static std::string tabAddress(int index);

    // The incoming callback schemes, formed from the configured identifiers.
    static std::string qqMessagingScheme();  // "QQ" + 8 upper-case hex digits of qq.appId
    static std::string wechatScheme();       // the WeChat application identifier
    static std::string qqLoginScheme();      // "tencent" + qq.appId

    // The application's delegate when it is a BNAppDelegate, else null.
    static std::shared_ptr<BNAppDelegate> shared();

    // Properties.
    const std::shared_ptr<kit::Window>& window() const { return window_; }
    void setWindow(std::shared_ptr<kit::Window> window) { window_ = std::move(window); }
    const std::shared_ptr<TabBarController>& tabBarController() const { return tabBarController_; }
    void setTabBarController(std::shared_ptr<TabBarController> c) { tabBarController_ = std::move(c); }
    const std::shared_ptr<kit::NavigationController>& navHome() const { return navs_[0]; }
    const std::shared_ptr<kit::NavigationController>& navLibao() const { return navs_[1]; }
    const std::shared_ptr<kit::NavigationController>& navKaifu() const { return navs_[2]; }
    const std::shared_ptr<kit::NavigationController>& navGame() const { return navs_[3]; }
    const std::shared_ptr<kit::NavigationController>& navHaowan() const { return navs_[4]; }
    // The navigation controller of tab `index` (0-4), null before the second stage.
    std::shared_ptr<kit::NavigationController> nav(int index) const;
    const std::shared_ptr<kit::TutorialPagerController>& viewController() const { return viewController_; }
    void setViewController(std::shared_ptr<kit::TutorialPagerController> c) { viewController_ = std::move(c); }

    // kit::ApplicationDelegate
    bool didFinishLaunchingWithOptions(kit::Application& application, const kit::LaunchOptions& options) override;
    void applicationDidBecomeActive(kit::Application& application) override;
    void applicationDidEnterBackground(kit::Application& application) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(kit::Application& application,
                                                          const std::vector<std::uint8_t>& token) override;
    void didReceiveRemoteNotification(kit::Application& application, const kit::NotificationPayload& payload) override;
    bool openURL(kit::Application& application, const std::string& url,
                 const std::optional<std::string>& sourceApplication) override;
    // The older entry point without a source application; same routing.
    bool handleOpenURL(kit::Application& application, const std::string& url);

    // The second start-up stage (once per process).
    void runApp();

    // TabBarControllerDelegate: reloads the chosen tab's top page from the tab's address.
    void didSelectControllerAtIndex(TabBarController& controller, int index) override;

    // The page host's check (on the caller's thread), and the class-level check it runs.
    void checkUpdate() override;
    static void CheckUpdate();
    // The update timer's action: the check runs off the main thread; while one
    // is out, the next timer's check does nothing.
    void checkUpdateInBackground();

    // PageHost: the tab bar controller, the home page and the account screen.
    void setTabBarHidden(bool hidden) override;
    bool isTabBarHidden() const override;
    int selectedTabIndex() const override;
    int tabCount() const override;
    void selectTab(int index) override;
    void passLoginToHomePage(const std::optional<LoginData>& loginData) override;
    void passLogoutToHomePage() override;
    void openAccountScreen(kit::NavigationController& navigation) override;

    // Passed to the root page of the home tab, whichever tab or page is shown.
    void loginWithApp(const std::optional<LoginData>& loginData);
    void logoutWithApp();

private:
    void registerUserAgent();
    std::shared_ptr<RVQWebViewController> homeRootPage() const;

    std::shared_ptr<kit::Window> window_;
    std::shared_ptr<TabBarController> tabBarController_;
    std::array<std::shared_ptr<kit::NavigationController>, kTabCount> navs_;
    std::shared_ptr<kit::TutorialPagerController> viewController_;
    bool ranApp_ = false;
    bool timedCheckOut_ = false;
};
