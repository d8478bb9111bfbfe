#pragma once
// A page in a navigation controller at the root of a key window, on the scripted
// web engine, with the network state under the test's control.
#include <gtest/gtest.h>
#include <memory>
#include "kit/foundation/config.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/run_loop.h"
#include "kit/foundation/user_defaults.h"
#include "kit/net/scripted_network_state.h"
#include "kit/ui/alert.h"
#include "kit/ui/application.h"
#include "kit/ui/navigation_controller.h"
#include "kit/ui/pasteboard.h"
#include "kit/ui/system_sound.h"
#include "kit/ui/window.h"
#include "kit/web/scripted_web_engine.h"
#include "net/RVQReachabilityWatcher.h"
#include "tabs/TabBarController.h"
#include "web/PageHost.h"
#include "web/RVQWebViewController.h"

inline constexpr const char* kMobile = "m.kelva.com";
inline constexpr const char* kWww = "www.kelva.com";
inline constexpr const char* kLibao = "http://m.kelva.com/libao/?from=1";

// The application around the pages: a tab bar controller when the test has one,
// and a record of what was passed to the application.
struct RecordingPageHost : PageHost {
    std::shared_ptr<TabBarController> tabs;
    std::vector<std::optional<LoginData>> logins;
    std::vector<kit::NavigationController*> accountScreensOpened;
    int updateChecks = 0;

    void setTabBarHidden(bool hidden) override {
        if (tabs) tabs->setTabBarHidden(hidden);
    }
    bool isTabBarHidden() const override { return tabs && tabs->isTabBarHidden(); }
    int selectedTabIndex() const override { return tabs ? tabs->selectedIndex() : -1; }
    int tabCount() const override { return tabs ? static_cast<int>(tabs->viewControllers().size()) : 0; }
    void selectTab(int index) override {
        if (tabs) tabs->setSelectedIndex(index);
    }
    void passLoginToHomePage(const std::optional<LoginData>& loginData) override { logins.push_back(loginData); }
    void openAccountScreen(kit::NavigationController& navigation) override {
        accountScreensOpened.push_back(&navigation);
    }
    void checkUpdate() override { ++updateChecks; }
};

class PageTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The shared watcher reads the network once, on first use: ours, not the machine's.
        kit::NetworkState::install(network());
        network()->setNetwork(true, false);
        RVQReachabilityWatcher::sharedWatcher()->startListening();
    }

    void SetUp() override {
        kit::Config::setForTesting("hosts.mobile", kMobile);
        kit::Config::setForTesting("hosts.www", kWww);
        kit::Paths::setResourcesDir(KELVA_SOURCE_DIR "/resources");
        kit::View::setAnimationsImmediate(true);
        kit::UserDefaults::standard().resetForTesting();
        kit::SystemSound::setPlayer(sounds);
        setOnline(true);
    }

    void TearDown() override {
        kit::Application::shared().resetForTesting();
        kit::View::setAnimationsImmediate(false);
        kit::SystemSound::setPlayer(nullptr);
        kit::Pasteboard::generalPasteboard().setStore(nullptr);
    }

    static std::shared_ptr<kit::ScriptedNetworkState> network() {
        static auto state = std::make_shared<kit::ScriptedNetworkState>();
        return state;
    }

    // The system reports the change and the watcher hears it.
    void setOnline(bool online) {
        network()->setNetwork(online, false);
        network()->announceChange();
        network()->answerProbes();
        kit::RunLoop::runUntil([&] { return RVQReachabilityWatcher::sharedWatcher()->internetActive() == online; }, 5);
        ASSERT_EQ(RVQReachabilityWatcher::sharedWatcher()->internetActive(), online);
    }

    // A page with the settings of an ordinary tab root, shown in a key window.
    std::shared_ptr<RVQWebViewController> showPage(const std::string& url = kLibao, bool openNewViewOnLink = true) {
        auto page = std::make_shared<RVQWebViewController>();
        page->setUrl(url);
        page->setStrTitle("游戏礼包");
        page->setOpenNewViewOnLink(openNewViewOnLink);
        page->setPageHost(host);
        navigation = std::make_shared<kit::NavigationController>(page);
        window = std::make_shared<kit::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        page->view();
        return page;
    }

    static kit::ScriptedWebEngine& engine(RVQWebViewController& page) {
        return *kit::ScriptedWebEngine::from(page.webView()->engine());
    }

    // The alert shown in the key window, null when none is.
    std::shared_ptr<kit::AlertView> shownAlert() const {
        for (const auto& w : kit::Application::shared().windows())
            for (const auto& v : w->subviews())
                if (auto alert = std::dynamic_pointer_cast<kit::AlertView>(v); alert && alert->isVisible())
                    return alert;
        return nullptr;
    }

    std::shared_ptr<RecordingPageHost> host = std::make_shared<RecordingPageHost>();
    std::shared_ptr<kit::SilentSoundPlayer> sounds = std::make_shared<kit::SilentSoundPlayer>();
    std::shared_ptr<kit::NavigationController> navigation;
    std::shared_ptr<kit::Window> window;
};
