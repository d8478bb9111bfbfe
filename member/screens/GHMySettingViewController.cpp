/*
 * Runs the settings screen. The interface file's actions are routed through actionFor to the tap
 * handlers. Clearing and update checks run on a background queue, then report on the main thread
 * and give up their hold on the screen there. The three help entries push a web page for a site
 * path, and the about entry pushes the about screen. The page host is passed on to every pushed
 * screen and to the update check. The new-version tip follows the shared gHasNewVersion flag each
 * time showUpdateTip runs.
 */
#include "member/screens/GHMySettingViewController.h"

#include <atomic>
#include "member/session_values.h"
#include "kit/foundation/queue.h"
#include "kit/ui/alert.h"
#include "kit/ui/navigation_controller.h"
#include "kit/net/website_data.h"
#include "member/screens/GHAbountViewController.h"
#include "member/screens/member_screen_bar.h"
#include "member/screens/member_screen_share.h"
#include "web/PageHost.h"
#include "web/RVQWebViewController.h"
#include "net/site_address.h"

namespace {

// The update check may set it on a background thread while the screen reads it.
bool hasNewVersion() { return std::atomic_ref<bool>(gHasNewVersion).load(); }

void showPlainAlert(const std::string& title, const std::string& message) {
    auto alert = std::make_shared<kit::AlertView>(title, message, std::weak_ptr<kit::AlertViewDelegate>{}, "OK");
    alert->show();
}

// A task's hold on the screen ends on the main thread, where the screen may be released.
void releaseOnMainThread(std::shared_ptr<GHMySettingViewController> screen) {
    kit::MainQueue::async([screen = std::move(screen)] {});
}

}  // namespace

GHMySettingViewController::GHMySettingViewController(const std::string& nibName) : kit::ViewController(nibName) {}

// Maps an action name from the interface file to a handler. For example, "clearTapped:" yields a
// closure that calls clearTapped on this screen. Names not in the table go to the base class.
kit::InterfaceOwner::Action GHMySettingViewController::actionFor(const std::string& name) {
    using Handler = void (GHMySettingViewController::*)(kit::Control&);
    // The names must match the interface file exactly, trailing colon included; a mismatch falls
    // through to the base class.
    static const std::pair<const char*, Handler> actions[] = {
        {"clearTapped:", &GHMySettingViewController::clearTapped},
        {"checkupdageTapped:", &GHMySettingViewController::checkupdageTapped},
        {"questionTapped:", &GHMySettingViewController::questionTapped},
        {"levelTapped:", &GHMySettingViewController::levelTapped},
        {"feedbackTapped:", &GHMySettingViewController::feedbackTapped},
        {"aboutTapped:", &GHMySettingViewController::aboutTapped},
    };
    for (const auto& [actionName, handler] : actions) {
        if (name != actionName) continue;
        std::weak_ptr<GHMySettingViewController> weak =
            std::static_pointer_cast<GHMySettingViewController>(shared_from_this());
        // The control keeps only a weak hold, so a tap after the screen is released is ignored.
        return [weak, handler](kit::Control& sender) {
            if (auto screen = weak.lock()) ((*screen).*handler)(sender);
        };
    }
    return kit::ViewController::actionFor(name);
}

void GHMySettingViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    titleLabel_ = member_screens::makeTitleLabel("设置");
    navigationItem()->setTitleView(titleLabel_);
    // The tip needs the outlets, which exist once the view is loaded.
    showUpdateTip();
    auto share = member_screens::defaultShareContent();
    strShareImg_ = share.img;
    strShareText_ = share.text;
    strShareLink_ = share.link;
    strShareTitle_ = share.title;
}

void GHMySettingViewController::viewDidAppear(bool animated) {
    kit::ViewController::viewDidAppear(animated);
    std::weak_ptr<GHMySettingViewController> weak =
        std::static_pointer_cast<GHMySettingViewController>(shared_from_this());
    member_screens::setBarButtons(
        *this, [weak] { if (auto s = weak.lock()) s->handleBack(); },
        [weak] { if (auto s = weak.lock()) s->handleTuiguang(); });
}

void GHMySettingViewController::showUpdateTip() {
    // Without the outlet nothing is shown. With it, the tip is visible only while gHasNewVersion
    // is true.
    if (auto tip = updateTip()) tip->setHidden(!hasNewVersion());
}

void GHMySettingViewController::handleBack() {
    if (auto nav = navigationController()) nav->popViewController(false);
}

void GHMySettingViewController::handleTuiguang() {
    member_screens::share({strShareImg_, strShareText_, strShareLink_, strShareTitle_}, view());
}

void GHMySettingViewController::clearTapped(kit::Control&) {
    auto self = std::static_pointer_cast<GHMySettingViewController>(shared_from_this());
    // The task's copy of self keeps the screen alive until the clear has finished.
    kit::BackgroundQueue::async([self]() mutable {
        kit::clearCookiesAndCaches();
        // Waits on the main thread for the alert, so it is shown before the task lets go of the
        // screen.
        kit::MainQueue::sync([&] { self->clearCacheSuccess(); });
        // Moving self out leaves the task with no hold. The last reference can then only end on
        // the main thread.
        releaseOnMainThread(std::move(self));
    });
}

void GHMySettingViewController::clearCacheSuccess() {
    showPlainAlert("", "成功清理缓存！");
}

void GHMySettingViewController::checkupdageTapped(kit::Control&) {
    auto self = std::static_pointer_cast<GHMySettingViewController>(shared_from_this());
    // The host is captured weakly. If it is gone, no check runs, but checkSuccess still reports.
    kit::BackgroundQueue::async([self, host = pageHost_]() mutable {
        if (auto pageHost = host.lock()) pageHost->checkUpdate();
        kit::MainQueue::sync([&] { self->checkSuccess(); });
        releaseOnMainThread(std::move(self));
    });
    showUpdateTip();
}

void GHMySettingViewController::checkSuccess() {
    // The success alert appears only when no new version was found; otherwise the tip is the only
    // sign.
    if (hasNewVersion()) return;
    showPlainAlert("检查完成", "当前版本已经是最新版，感谢您的使用！");
}

// Does nothing when the screen is not in a navigation stack. The page is pushed without animation,
// and the tab bar stays visible.
void GHMySettingViewController::openHelpPage(const std::string& pathAndQuery, const std::string& title) {
    auto nav = navigationController();
    if (!nav) return;
    auto page = std::make_shared<RVQWebViewController>();
    page->setPageHost(pageHost_);
    page->setUrl(mobileSiteAddress(pathAndQuery));
    page->setStrTitle(title);
    page->setNTitlePos(2);
    page->setWantNavigationBar(true);
    page->setWantRefreshButton(true);
    page->setOpenNewViewOnLink(true);
    page->setHidesBottomBarWhenPushed(false);
    nav->pushViewController(page, false);
}

void GHMySettingViewController::questionTapped(kit::Control&) { openHelpPage("/member/faq.php?from=1", "常见问题"); }
void GHMySettingViewController::levelTapped(kit::Control&) { openHelpPage("/member/rank.php?from=1", "会员等级说明"); }
void GHMySettingViewController::feedbackTapped(kit::Control&) { openHelpPage("/member/feedback.php?from=1", "意见反馈"); }

void GHMySettingViewController::aboutTapped(kit::Control&) {
    auto nav = navigationController();
    if (!nav) return;
    // The string names the interface file the about screen loads its view from.
    auto about = std::make_shared<GHAbountViewController>("GHAbountViewController");
    about->setPageHost(pageHost_);
    nav->pushViewController(about, false);
}
