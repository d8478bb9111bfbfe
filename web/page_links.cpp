/*
 * Connects a page to the objects around it. Each tab-bar function looks up the key window's root
 * view controller and acts only when that root is a TabBarController. The login functions pass the
 * result on to the shared member user or to the application delegate. startQQLoginFromPage holds
 * the page only weakly while the login is running.
 */
#include "web/page_links.h"

#include <memory>
#include "app/BNAppDelegate.h"
#include "kit/ui/application.h"
#include "kit/ui/window.h"
#include "member/RVQUser.h"
#include "tabs/TabBarController.h"
#include "web/RVQBridgeCommands.h"
#include "web/RVQWebViewController.h"

namespace {

std::shared_ptr<TabBarController> rootTabBarController() {
    auto window = kit::Application::shared().keyWindow();
    if (!window) return nullptr;
    // dynamic_pointer_cast gives null when the root is some other controller, so every caller
    // below treats that case the same as a missing window.
    return std::dynamic_pointer_cast<TabBarController>(window->rootViewController());
}

}  // namespace

void setRootTabBarHidden(bool hidden) {
    if (auto tabs = rootTabBarController()) tabs->setTabBarHidden(hidden);
}

int rootTabBarSelectedIndex() {
    auto tabs = rootTabBarController();
    return tabs ? tabs->selectedIndex() : -1;
}

int rootTabBarTabCount() {
    auto tabs = rootTabBarController();
    // A missing tab bar controller and an empty tab list both give 0, so the count alone cannot
    // tell these two cases apart.
    return tabs ? static_cast<int>(tabs->viewControllers().size()) : 0;
}

void selectRootTab(int index) {
    if (auto tabs = rootTabBarController()) tabs->setSelectedIndex(index);
}

void registerSiteLogin(bool status, const std::optional<LoginData>& loginData) {
    RVQUser::sharedUser()->qqLoginCompleteStatus(status, loginData);
}

void passLoginToHomePage(const std::optional<LoginData>& loginData) {
    if (auto app = std::dynamic_pointer_cast<BNAppDelegate>(kit::Application::shared().delegate()))
        app->loginWithApp(loginData);
}

void startQQLoginFromPage(RVQWebViewController& page) {
    // The weak reference lets the page be released while the login is still out. A completion that
    // arrives after the page is gone is dropped at the lock.
    std::weak_ptr<RVQWebViewController> weak =
        std::static_pointer_cast<RVQWebViewController>(page.shared_from_this());
    RVQUser::sharedUser()->loginQQWithCompletionHandler(
        [weak](bool status, const std::optional<LoginData>& loginData) {
            if (auto alive = weak.lock()) alive->qqLoginCompleteStatus(status, loginData);
        });
}
