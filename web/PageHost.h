#pragma once
// What a site page (and a member screen) needs of the application around it:
// the tab strip, the tabs, the home page's login notice, the account screen and
// the update check. The application delegate implements it and hands it to
// every page it makes; whoever makes a page or a member screen passes its own
// host on. A page without a host does nothing of these.
#include <optional>
#include "kit/ui/navigation_controller.h"
#include "member/LoginData.h"

class PageHost {
public:
    virtual ~PageHost() = default;

    virtual void setTabBarHidden(bool hidden) = 0;
    virtual bool isTabBarHidden() const { return false; }
    // -1 when there are no tabs.
    virtual int selectedTabIndex() const = 0;
    virtual int tabCount() const = 0;
    virtual void selectTab(int index) = 0;

    // A login finished on a page or a member screen, for the home tab's page.
    virtual void passLoginToHomePage(const std::optional<LoginData>& loginData) = 0;
    // A log-out on the account screen, for the home tab's page.
    virtual void passLogoutToHomePage() {}
    // Pushes the member's account screen onto `navigation`.
    virtual void openAccountScreen(kit::NavigationController& navigation) = 0;
    // Reads the update description and prompts for a newer version. Blocks on the
    // network: callers on the main thread hand it to the background queue.
    virtual void checkUpdate() = 0;
};
