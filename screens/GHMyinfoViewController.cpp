/*
 * Drives the account screen from the shared session values. Each appearance calls showUserInfo,
 * which shows either the logged-in header (unread badge, level, nickname, avatar, log-out button)
 * or the log-in prompt with a placeholder picture. A header tap opens the member home page when
 * logged in; otherwise it starts a QQ login. That login ends in qqLoginCompleteStatus, which
 * registers it with the shared user object and then redraws. Log-out clears the session globals
 * and their stored defaults, writes the defaults at once and redraws. The async callbacks hold the
 * screen only weakly, so a pending login never keeps a closed screen alive.
 */
#include "screens/GHMyinfoViewController.h"

#include "member/session_values.h"
#include "kit/foundation/text.h"
#include "kit/foundation/user_defaults.h"
#include "kit/graphics/image.h"
#include "kit/ui/navigation_controller.h"
#include "member/RVQUser.h"
#include "screens/GHMySettingViewController.h"
#include "web/PageHost.h"

GHMyinfoViewController::GHMyinfoViewController(const std::string& nibName) : MemberScreen(nibName) {}

kit::InterfaceOwner::Action GHMyinfoViewController::actionFor(const std::string& name) {
    using Handler = void (GHMyinfoViewController::*)(kit::Control&);
    // The names must match the interface file's actions; actionFrom wraps the matched handler so
    // the control holds the screen weakly.
    static const std::pair<const char*, Handler> actions[] = {
        {"messageTapped:", &GHMyinfoViewController::messageTapped},
        {"packageTapped:", &GHMyinfoViewController::packageTapped},
        {"coinTapped:", &GHMyinfoViewController::coinTapped},
        {"levelTapped:", &GHMyinfoViewController::levelTapped},
        {"settingTapped:", &GHMyinfoViewController::settingTapped},
        {"quitTapped:", &GHMyinfoViewController::quitTapped},
    };
    return actionFrom(name, actions);
}

void GHMyinfoViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    setUpTitleAndShare("我的账号");
    // The header button lying over these texts is read with their words (showUserInfo).
    for (const auto& label : {loninLbl(), mylevelLbl(), mynicknameLbl()})
        if (label) label->setAccessibilityRole(kit::AccessibilityRole::None);
}

void GHMyinfoViewController::viewDidAppear(bool animated) {
    // Redrawn at every appearance, so a login or log-out made while another screen was on top
    // shows on return.
    MemberScreen::viewDidAppear(animated);
    showUserInfo();
}

void GHMyinfoViewController::showUserInfo() {
    // Before the view loads the outlets are null and there is nothing to fill.
    if (!isViewLoaded()) return;
    auto countImage = messagecountImg();
    auto countLabel = messagecountLbl();
    auto avatar = userImage();
    auto prompt = loninLbl();
    auto level = mylevelLbl();
    auto nickname = mynicknameLbl();
    auto quit = quitBtn();
    auto header = levelBtn();
    // Any outlet may be null, so all show/hide goes through this null-checked helper.
    auto setHidden = [](const auto& view, bool hidden) {
        if (view) view->setHidden(hidden);
    };

    if (gIsLogin) {
        // A count of zero or below, e.g. 0 or -4, hides the badge; 1 or more shows it with the
        // number, e.g. 12345 as "12345".
        if (gMsgCount < 1) {
            setHidden(countImage, true);
            setHidden(countLabel, true);
        } else {
            if (countLabel) countLabel->setText(kit::format("%d", gMsgCount));
            setHidden(countImage, false);
            setHidden(countLabel, false);
        }
        setHidden(prompt, true);
        if (level) level->setText(kit::format("我的等级:Lv.%d", gUserLevel));
        if (nickname) nickname->setText(gUserName);
        // The header button's spoken label is the nickname, a space, then the level text just set;
        // it is set only when both outlets exist.
        if (header && level) header->setAccessibilityLabel(gUserName + " " + level->text().value_or(""));
        setHidden(level, false);
        setHidden(nickname, false);
        setHidden(quit, false);
        // No picture when the file cannot be read.
        if (avatar) avatar->setImage(gUserImg.empty() ? nullptr : kit::Image::fromFile(gUserImg));
    } else {
        // The placeholder picture replaces the avatar; the level, nickname and count labels keep
        // their old texts while hidden.
        if (avatar) avatar->setImage(kit::Image::named("unlogon.png"));
        // While logged out, the header button speaks the prompt's text.
        if (header && prompt) header->setAccessibilityLabel(prompt->text());
        setHidden(prompt, false);
        setHidden(level, true);
        setHidden(nickname, true);
        setHidden(quit, true);
        setHidden(countImage, true);
        setHidden(countLabel, true);
    }
}

void GHMyinfoViewController::messageTapped(kit::Control&) { openSitePage("/member/messages.php?from=1", "我的消息"); }
void GHMyinfoViewController::packageTapped(kit::Control&) { openSitePage("/act/mygifts.html", "我的礼包"); }
void GHMyinfoViewController::coinTapped(kit::Control&) { openSitePage("/member/gold.php?from=1", "我的Z币"); }

void GHMyinfoViewController::levelTapped(kit::Control&) {
    // Logged in, the header opens the personal home page; otherwise it starts the QQ login and
    // opens no page.
    if (gIsLogin) {
        openSitePage("/member/home.php?from=1", "个人主页");
        return;
    }
    // Weak capture: if the screen has closed before the login ends, nothing here runs and nothing
    // is registered.
    std::weak_ptr<GHMyinfoViewController> weak = std::static_pointer_cast<GHMyinfoViewController>(shared_from_this());
    RVQUser::sharedUser()->loginQQWithCompletionHandler([weak](bool status, const std::optional<LoginData>& loginData) {
        if (auto screen = weak.lock()) screen->qqLoginCompleteStatus(status, loginData);
    });
}

void GHMyinfoViewController::qqLoginCompleteStatus(bool status, const std::optional<LoginData>& loginData) {
    // A false status ends here with nothing registered and the header unchanged.
    if (!status) return;
    // Once the site has answered, the header shows what it said.
    std::weak_ptr<GHMyinfoViewController> weak = std::static_pointer_cast<GHMyinfoViewController>(shared_from_this());
    // The home page hears of the login also when this screen has gone meanwhile.
    RVQUser::sharedUser()->qqLoginCompleteStatus(status, loginData, [weak, host = pageHost_, loginData] {
        // loginData is captured by value, so the copy outlives this call's reference while the
        // site is asked.
        if (auto pageHost = host.lock()) pageHost->passLoginToHomePage(loginData);
        // The header is redrawn from whatever session values the shared user left, so a refused
        // login keeps the logged-out look.
        if (auto screen = weak.lock()) screen->showUserInfo();
    });
}

void GHMyinfoViewController::settingTapped(kit::Control&) {
    auto nav = navigationController();
    if (!nav) return;
    // The settings screen is built from its interface file and gets this screen's page host.
    auto settings = std::make_shared<GHMySettingViewController>("GHMySettingViewController");
    settings->setPageHost(pageHost_);
    nav->pushViewController(settings, false);
}

void GHMyinfoViewController::handleBack() {
    // The host is asked to show the tab strip before the base class pops; a host already gone is
    // skipped.
    if (auto host = pageHost_.lock()) host->setTabBarHidden(false);
    MemberScreen::handleBack();
}

void GHMyinfoViewController::quitTapped(kit::Control&) {
    // The home page hears of the log-out first, while the session values still hold the user.
    if (auto host = pageHost_.lock()) host->passLogoutToHomePage();
    gUserID = "";
    gUserName = "";
    gUserImg = "";
    gUserLevel = 0;
    gMsgCount = 0;
    // Only these session keys are reset; other stored values, such as the QQ token, open ID and
    // nickname, are left as they are.
    auto& defaults = kit::UserDefaults::standard();
    defaults.setString("UserID", std::string());
    defaults.setString("UserName", std::string());
    defaults.setString("UserImg", std::string());
    // The level is stored as the string "0", not as a number, whatever type it had before.
    defaults.setString("UserLevel", std::string("0"));
    // Written at once: a log-out must not come back after a kill within the
    // defaults' short save delay.
    defaults.synchronize();
    // The login flag is cleared after the values and the disk write; showUserInfo then reads it to
    // draw the logged-out header.
    gIsLogin = false;
    showUserInfo();
}
