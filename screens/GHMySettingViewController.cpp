/*
 * Runs the settings screen's actions. The interface file's action names map to member handlers.
 * Clearing cookies and caches and checking for updates each run on a started thread, then call
 * back through the main queue. The help and about entries push pages on the navigation controller
 * and hand on the page host. The new-version tip reads a shared flag through an atomic reference,
 * and each background task keeps a strong reference to the screen until its main-queue callback
 * has run.
 */
#include "screens/GHMySettingViewController.h"

#include <atomic>
#include "member/session_values.h"
#include "kit/foundation/queue.h"
#include "kit/ui/alert.h"
#include "kit/ui/navigation_controller.h"
#include "kit/net/website_data.h"
#include "screens/GHAbountViewController.h"
#include "web/PageHost.h"

namespace {

// The update check may set it on a background thread while the screen reads it.
bool hasNewVersion() { return std::atomic_ref<bool>(gHasNewVersion).load(); }

// An alert with one OK button and no delegate, so tapping it only dismisses it.
void showPlainAlert(const std::string& title, const std::string& message) {
    auto alert = std::make_shared<kit::AlertView>(title, message, std::weak_ptr<kit::AlertViewDelegate>{}, "OK");
    alert->show();
}

// A task's hold on the screen ends on the main thread, where the screen may be released.
void releaseOnMainThread(std::shared_ptr<GHMySettingViewController> screen) {
    // The empty lambda owns the moved-in reference, so destroying it after it runs drops the
    // screen's count.
    kit::MainQueue::async([screen = std::move(screen)] {});
}

}  // namespace

GHMySettingViewController::GHMySettingViewController(const std::string& nibName) : MemberScreen(nibName) {}

kit::InterfaceOwner::Action GHMySettingViewController::actionFor(const std::string& name) {
    using Handler = void (GHMySettingViewController::*)(kit::Control&);
    // Built once; each name must match an action name in the interface file, or that control gets
    // the base class's action instead.
    static const std::pair<const char*, Handler> actions[] = {
        {"clearTapped:", &GHMySettingViewController::clearTapped},
        {"checkupdageTapped:", &GHMySettingViewController::checkupdageTapped},
        {"questionTapped:", &GHMySettingViewController::questionTapped},
        {"levelTapped:", &GHMySettingViewController::levelTapped},
        {"feedbackTapped:", &GHMySettingViewController::feedbackTapped},
        {"aboutTapped:", &GHMySettingViewController::aboutTapped},
    };
    return actionFrom(name, actions);
}

void GHMySettingViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    // Sets the bar title and the default share content before the tip is first shown.
    setUpTitleAndShare("设置");
    showUpdateTip();
}

void GHMySettingViewController::showUpdateTip() {
    // Nothing happens if the outlet is missing; otherwise the tip is visible only while the shared
    // flag is set.
    if (auto tip = updateTip()) tip->setHidden(!hasNewVersion());
}

void GHMySettingViewController::clearTapped(kit::Control&) {
    // The strong copy keeps the screen alive until the callback has run, even if the user leaves
    // it meanwhile.
    auto self = std::static_pointer_cast<GHMySettingViewController>(shared_from_this());
    kit::startThread([self]() mutable {
        kit::clearCookiesAndCaches();
        // The success alert goes through the main queue, not the worker thread.
        kit::MainQueue::sync([&] { self->clearCacheSuccess(); });
        releaseOnMainThread(std::move(self));
    });
}

void GHMySettingViewController::clearCacheSuccess() { showPlainAlert("", "成功清理缓存！"); }

void GHMySettingViewController::checkupdageTapped(kit::Control&) {
    // A second tap while a check is out does nothing; the flag is reset on the main queue once the
    // check returns.
    if (checking_) return;
    checking_ = true;
    auto self = std::static_pointer_cast<GHMySettingViewController>(shared_from_this());
    // The page host is captured weakly: if it is gone, the check is skipped but the completion
    // still runs.
    kit::startThread([self, host = pageHost_]() mutable {
        if (auto pageHost = host.lock()) pageHost->checkUpdate();
        kit::MainQueue::sync([&] {
            // The flag is written on the main queue, just before the result is reported.
            self->checking_ = false;
            self->checkSuccess();
        });
        releaseOnMainThread(std::move(self));
    });
    showUpdateTip();
}

void GHMySettingViewController::checkSuccess() {
    // With a newer version known, no alert is shown here; only the up-to-date case gets one.
    if (hasNewVersion()) return;
    showPlainAlert("检查完成", "当前版本已经是最新版，感谢您的使用！");
}

void GHMySettingViewController::questionTapped(kit::Control&) { openSitePage("/member/faq.php?from=1", "常见问题"); }
void GHMySettingViewController::levelTapped(kit::Control&) { openSitePage("/member/rank.php?from=1", "会员等级说明"); }
void GHMySettingViewController::feedbackTapped(kit::Control&) {
    openSitePage("/member/feedback.php?from=1", "意见反馈");
}

void GHMySettingViewController::aboutTapped(kit::Control&) {
    auto nav = navigationController();
    // Without a navigation controller the tap does nothing.
    if (!nav) return;
    // The about screen loads from the interface file of that name and gets the same weak page
    // host.
    auto about = std::make_shared<GHAbountViewController>("GHAbountViewController");
    about->setPageHost(pageHost_);
    nav->pushViewController(about, false);
}
