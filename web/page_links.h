#pragma once
// How a page reaches the screens around it: the tab bar controller at the root of
// the key window, the member session and the application delegate. Each does
// nothing when what it needs is not there.
#include <optional>
#include "member/LoginData.h"

void setRootTabBarHidden(bool hidden);
// -1 when the key window's root is not the tab bar controller.
int rootTabBarSelectedIndex();
int rootTabBarTabCount();
void selectRootTab(int index);

// Registers a finished QQ login with the site (the member session).
void registerSiteLogin(bool status, const std::optional<LoginData>& loginData);
// Hands the login to the application delegate, which tells the home tab's page.
void passLoginToHomePage(const std::optional<LoginData>& loginData);
