#include "web/page_links.h"

#include <memory>
#include "web/RVQBridgeCommands.h"
#include "web/RVQWebViewController.h"

// The tab bar controller, the member session and the application delegate are
// reached here once their classes are in the client.

void setRootTabBarHidden(bool) {}
int rootTabBarSelectedIndex() { return -1; }
int rootTabBarTabCount() { return 0; }
void selectRootTab(int) {}
void registerSiteLogin(bool, const std::optional<LoginData>&) {}
void passLoginToHomePage(const std::optional<LoginData>&) {}
void startQQLoginFromPage(RVQWebViewController&) {}
