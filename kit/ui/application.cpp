/*
 * Holds the process-wide application object and turns window events into Active, Inactive and
 * Background states. Each transition returns early when it does not apply, so repeated window
 * events do not repeat delegate calls. The background and foreground changes are also posted on
 * the default notification centre after the delegate hears of them. Opening addresses, push
 * registration and exiting each use an installed hook when there is one, otherwise a system
 * default.
 */
#include "kit/ui/application.h"

#include <algorithm>
#include <cstdlib>
#include <gio/gio.h>
#include "kit/foundation/log.h"
#include "kit/foundation/notification_center.h"
#include "kit/foundation/queue.h"
#include "kit/ui/window.h"

namespace kit {

namespace {

// The desktop's default handler for the address (browser, mail...).
bool openWithSystemHandler(const std::string& url) {
    GError* error = nullptr;
    // GIO picks the default handler for the address. On failure the error it fills is logged and
    // freed.
    gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (!ok) {
        log("openURL failed: %@", error ? error->message : "unknown error");
        g_clear_error(&error);
    }
    return ok;
}

}  // namespace

Application& Application::shared() {
    static Application app;
    return app;
}

std::shared_ptr<Window> Application::keyWindow() const { return keyWindow_.lock(); }

void Application::makeKey(const std::shared_ptr<Window>& window) {
    if (!window) return;
    // A window that is already known keeps its place in windows_; only the key window changes.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
    keyWindow_ = window;
}

void Application::removeWindow(const Window& window) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](auto& w) { return w.get() == &window; }),
                   windows_.end());
    // When the key window is removed, or has already expired, the newest remaining window becomes
    // key, or none if the list is empty.
    if (keyWindow_.expired() || keyWindow_.lock().get() == &window)
        keyWindow_ = windows_.empty() ? std::weak_ptr<Window>() : windows_.back();
}

bool Application::openURL(const std::string& url) {
    if (url.empty()) return false;
    // An empty address is refused before either opener runs.
    return opener_ ? opener_(url) : openWithSystemHandler(url);
}

void Application::setURLOpener(URLOpener opener) { opener_ = std::move(opener); }

void Application::registerForRemoteNotificationTypes(unsigned types) {
    registeredTypes_ = types;
    if (registrar_) {
        registrar_(types);
        return;
    }
    // Queued on the main queue, so the delegate hears of the failure after this call has returned,
    // not from inside it.
    MainQueue::async([this] { deliverRegistrationError("no remote-notification service on this system"); });
}

void Application::setRemoteRegistrar(RemoteRegistrar registrar) { registrar_ = std::move(registrar); }

void Application::terminateWithoutExit(int status) {
    // With a hook installed, whether the process ends is up to the hook.
    if (exitHook_) exitHook_(status);
    else std::exit(status);
}

void Application::terminate(int status) {
    terminateWithoutExit(status);
    std::exit(status);  // a hook that returns still ends the process
}

void Application::setExitHook(ExitHook hook) { exitHook_ = std::move(hook); }

bool Application::launch(const LaunchOptions& options) {
    state_ = ApplicationState::Inactive;
    // Launch leaves the state Inactive; becoming active is a separate event. Without a delegate,
    // launch reports success.
    return delegate_ ? delegate_->didFinishLaunchingWithOptions(*this, options) : true;
}

void Application::becomeActive() {
    if (state_ == ApplicationState::Active) return;
    state_ = ApplicationState::Active;
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
}

void Application::resignActive() {
    if (state_ != ApplicationState::Active) return;
    state_ = ApplicationState::Inactive;
    if (delegate_) delegate_->applicationWillResignActive(*this);
}

void Application::enterBackground() {
    if (state_ == ApplicationState::Background) return;
    // An active client therefore hears willResignActive before didEnterBackground.
    resignActive();
    state_ = ApplicationState::Background;
    if (delegate_) delegate_->applicationDidEnterBackground(*this);
    NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification, this);
}

void Application::enterForeground() {
    // Only leaves Background. For a window that was never hidden it does nothing, and windowShown
    // then only becomes active.
    if (state_ != ApplicationState::Background) return;
    state_ = ApplicationState::Inactive;
    if (delegate_) delegate_->applicationWillEnterForeground(*this);
    NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification, this);
}

void Application::windowShown() {
    enterForeground();
    becomeActive();
}

void Application::windowMinimised(bool minimised) {
    if (minimised) {
        enterBackground();
    } else if (state_ == ApplicationState::Background) {
        enterForeground();
        becomeActive();
    }
}

void Application::willTerminate() {
    if (delegate_) delegate_->applicationWillTerminate(*this);
}

bool Application::handleIncomingURL(const std::string& url, const std::optional<std::string>& sourceApplication) {
    return delegate_ ? delegate_->openURL(*this, url, sourceApplication) : false;
}

void Application::deliverDeviceToken(const std::vector<std::uint8_t>& token) {
    if (delegate_) delegate_->didRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void Application::deliverRegistrationError(const std::string& error) {
    if (delegate_) delegate_->didFailToRegisterForRemoteNotificationsWithError(*this, error);
}

void Application::deliverRemoteNotification(const NotificationPayload& payload) {
    if (delegate_) delegate_->didReceiveRemoteNotification(*this, payload);
}

void Application::resetForTesting() {
    delegate_.reset();
    windows_.clear();
    keyWindow_.reset();
    badgeNumber_ = 0;
    ignoringInteraction_ = 0;
    state_ = ApplicationState::Inactive;
    opener_ = {};
    registrar_ = {};
    registeredTypes_ = 0;
    exitHook_ = {};
}

}  // namespace kit
