/*
 * Runs the member account screen. Its header shows the shared session globals: the unread badge,
 * level, nickname, avatar and quit button when logged in, and a sign-in prompt and default picture
 * otherwise. It refreshes at each appearance and after login or logout. Taps from the interface
 * file reach the handlers through actionFor. Most of them push a member web page; the level entry
 * either opens the home page or starts a QQ login through the shared RVQUser. Quitting clears the
 * globals and the stored defaults, and it tells the page host.
 */
#include "member/screens/GHMyinfoViewController.h"

#include "member/session_values.h"
#include "kit/foundation/text.h"
#include "kit/foundation/user_defaults.h"
#include "kit/graphics/image.h"
#include "kit/ui/navigation_controller.h"
#include "member/RVQUser.h"
#include "member/screens/GHMySettingViewController.h"
#include "member/screens/member_screen_bar.h"
#include "member/screens/member_screen_share.h"
#include "web/PageHost.h"
#include "web/RVQWebViewController.h"
#include "net/site_address.h"

GHMyinfoViewController::GHMyinfoViewController(const std::string& nibName) : kit::ViewController(nibName) {}

// Same routing as the settings screen: each known name becomes a closure that holds the screen
// weakly, and unknown names go to the base class.
kit::InterfaceOwner::Action GHMyinfoViewController::actionFor(const std::string& name) {
    using Handler = void (GHMyinfoViewController::*)(kit::Control&);
    static const std::pair<const char*, Handler> actions[] = {
        {"messageTapped:", &GHMyinfoViewController::messageTapped},
        {"packageTapped:", &GHMyinfoViewController::packageTapped},
        {"coinTapped:", &GHMyinfoViewController::coinTapped},
        {"levelTapped:", &GHMyinfoViewController::levelTapped},
        {"settingTapped:", &GHMyinfoViewController::settingTapped},
        {"quitTapped:", &GHMyinfoViewController::quitTapped},
    };
    for (const auto& [actionName, handler] : actions) {
        if (name != actionName) continue;
        std::weak_ptr<GHMyinfoViewController> weak =
            std::static_pointer_cast<GHMyinfoViewController>(shared_from_this());
        return [weak, handler](kit::Control& sender) {
            if (auto screen = weak.lock()) ((*screen).*handler)(sender);
        };
    }
    return kit::ViewController::actionFor(name);
}

void GHMyinfoViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    titleLabel_ = member_screens::makeTitleLabel("我的账号");
    navigationItem()->setTitleView(titleLabel_);

    auto share = member_screens::defaultShareContent();
    strShareImg_ = share.img;
    strShareText_ = share.text;
    strShareLink_ = share.link;
    strShareTitle_ = share.title;
}

void GHMyinfoViewController::viewDidAppear(bool animated) {
    kit::ViewController::viewDidAppear(animated);
    std::weak_ptr<GHMyinfoViewController> weak = std::static_pointer_cast<GHMyinfoViewController>(shared_from_this());
    member_screens::setBarButtons(
        *this, [weak] { if (auto s = weak.lock()) s->handleBack(); },
        [weak] { if (auto s = weak.lock()) s->handleTuiguang(); });
    // Rebuilt on every appearance, so changes made on other screens show when this one comes back.
    showUserInfo();
}

void GHMyinfoViewController::showUserInfo() {
    // Before the view loads the outlets do not exist, so there is nothing to update.
    if (!isViewLoaded()) return;
    auto countImage = messagecountImg();
    auto countLabel = messagecountLbl();
    auto avatar = userImage();
    auto prompt = loninLbl();
    auto level = mylevelLbl();
    auto nickname = mynicknameLbl();
    auto quit = quitBtn();
    // Any outlet missing from the interface file is skipped rather than dereferenced.
    auto setHidden = [](const auto& view, bool hidden) { if (view) view->setHidden(hidden); };

    if (gIsLogin) {
        // A count of zero or below hides the badge. A count of 3, for example, shows the label "3"
        // over the badge image.
        if (gMsgCount < 1) {
            setHidden(countImage, true);
            setHidden(countLabel, true);
        } else {
            if (countLabel) countLabel->setText(kit::format("%d", gMsgCount));
            setHidden(countImage, false);
            setHidden(countLabel, false);
        }
        setHidden(prompt, true);
        // For example, level 4 reads "我的等级:Lv.4".
        if (level) level->setText(kit::format("我的等级:Lv.%d", gUserLevel));
        if (nickname) nickname->setText(gUserName);
        setHidden(level, false);
        setHidden(nickname, false);
        setHidden(quit, false);
        // No picture when the file cannot be read.
        if (avatar) avatar->setImage(gUserImg.empty() ? nullptr : kit::Image::fromFile(gUserImg));
    } else {
        // The logged-out branch hides every logged-in element, including the unread badge.
        if (avatar) avatar->setImage(kit::Image::named("unlogon.png"));
        setHidden(prompt, false);
        setHidden(level, true);
        setHidden(nickname, true);
        setHidden(quit, true);
        setHidden(countImage, true);
        setHidden(countLabel, true);
    }
}

// Pushes a web page for a site path without animation, keeping the tab bar. Does nothing outside a
// navigation stack.
void GHMyinfoViewController::openMemberPage(const std::string& pathAndQuery, const std::string& title) {
    auto nav = navigationController();
    if (!nav) return;
    auto page = std::make_shared<RVQWebViewController>();
    page->setPageHost(pageHost_);
    page->setUrl(mobileSiteAddress(pathAndQuery));
    page->setStrTitle(title);
    page->setWantNavigationBar(true);
    page->setWantRefreshButton(true);
    page->setOpenNewViewOnLink(true);
    page->setNTitlePos(2);
    page->setHidesBottomBarWhenPushed(false);
    nav->pushViewController(page, false);
}

void GHMyinfoViewController::messageTapped(kit::Control&) { openMemberPage("/member/messages.php?from=1", "我的消息"); }
void GHMyinfoViewController::packageTapped(kit::Control&) { openMemberPage("/act/mygifts.html", "我的礼包"); }
void GHMyinfoViewController::coinTapped(kit::Control&) { openMemberPage("/member/gold.php?from=1", "我的Z币"); }

void GHMyinfoViewController::levelTapped(kit::Control&) {
    // A logged-in member goes to their home page; otherwise the tap starts a QQ login instead.
    if (gIsLogin) {
        openMemberPage("/member/home.php?from=1", "个人主页");
        return;
    }
    std::weak_ptr<GHMyinfoViewController> weak = std::static_pointer_cast<GHMyinfoViewController>(shared_from_this());
    // The shared session keeps only the latest completion, so a second tap replaces the first
    // one's.
    RVQUser::sharedUser()->loginQQWithCompletionHandler(
        [weak](bool status, const std::optional<LoginData>& loginData) {
            // The weak hold lets the screen be released while the login is pending; the result is
            // then dropped.
            if (auto screen = weak.lock()) screen->qqLoginCompleteStatus(status, loginData);
        });
}

void GHMyinfoViewController::qqLoginCompleteStatus(bool status, const std::optional<LoginData>& loginData) {
    // A failed or cancelled login changes nothing on this screen.
    if (!status) return;
    // Blocks until the site has answered; the header then shows what it said.
    RVQUser::sharedUser()->qqLoginCompleteStatus(status, loginData);
    // The host hears of the login after the shared session's registration call has returned.
    if (auto host = pageHost_.lock()) host->passLoginToHomePage(loginData);
    showUserInfo();
}

void GHMyinfoViewController::settingTapped(kit::Control&) {
    auto nav = navigationController();
    if (!nav) return;
    auto settings = std::make_shared<GHMySettingViewController>("GHMySettingViewController");
    settings->setPageHost(pageHost_);
    nav->pushViewController(settings, false);
}

void GHMyinfoViewController::handleTuiguang() {
    member_screens::share({strShareImg_, strShareText_, strShareLink_, strShareTitle_}, view());
}

void GHMyinfoViewController::handleBack() {
    // Shows the tab bar again before popping, since the member screens may have hidden it.
    if (auto host = pageHost_.lock()) host->setTabBarHidden(false);
    if (auto nav = navigationController()) nav->popViewController(false);
}

void GHMyinfoViewController::quitTapped(kit::Control&) {
    // The host is told first, while the session globals still hold the member's values.
    if (auto host = pageHost_.lock()) host->passLogoutToHomePage();
    gUserID = "";
    gUserName = "";
    gUserImg = "";
    gUserLevel = 0;
    gMsgCount = 0;
    auto& defaults = kit::UserDefaults::standard();
    defaults.setString("UserID", std::string());
    defaults.setString("UserName", std::string());
    defaults.setString("UserImg", std::string());
    // The level is stored as the string "0", not as a number.
    defaults.setString("UserLevel", std::string("0"));
    // Written at once: a log-out must not come back after a kill within the
    // defaults' short save delay.
    defaults.synchronize();
    // Cleared last, after the globals and defaults, so showUserInfo takes the logged-out branch.
    gIsLogin = false;
    showUserInfo();
}
