#pragma once
// The application object: its delegate, its windows, the icon badge, opening
// addresses with the system's handler, remote-notification registration and the
// life-cycle events that the presenter drives.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class Application;
class Window;

using LaunchOptions = std::map<std::string, std::string>;
using NotificationPayload = std::map<std::string, std::string>;

// Kinds of remote notification to register for (bit set).
enum RemoteNotificationType : unsigned {
    RemoteNotificationTypeNone = 0,
    RemoteNotificationTypeBadge = 1 << 0,
    RemoteNotificationTypeSound = 1 << 1,
    RemoteNotificationTypeAlert = 1 << 2,
};

enum class ApplicationState { Active, Inactive, Background };

// Posted on the default notification centre after the delegate has heard of it,
// for the services that follow the life cycle by themselves.
inline constexpr char kApplicationDidEnterBackgroundNotification[] = "ApplicationDidEnterBackgroundNotification";
inline constexpr char kApplicationWillEnterForegroundNotification[] = "ApplicationWillEnterForegroundNotification";

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(Application&, const LaunchOptions&) { return true; }
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::vector<std::uint8_t>&) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(Application&, const std::string&) {}
    virtual void didReceiveRemoteNotification(Application&, const NotificationPayload&) {}
    // An address handed to the client from outside; answers whether it was taken.
    virtual bool openURL(Application&, const std::string& /*url*/,
                         const std::optional<std::string>& /*sourceApplication*/) {
        return false;
    }
};

class Application {
public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    // Windows in the order they were made visible; the key window is the last made key.
    const std::vector<std::shared_ptr<Window>>& windows() const { return windows_; }
    std::shared_ptr<Window> keyWindow() const;
    void makeKey(const std::shared_ptr<Window>& window);  // adds the window when new
    void removeWindow(const Window& window);

    // While a transition runs (a navigation push or pop), touches are not taken:
    // a second tap must not act on what is half on screen. Counted, so nested
    // transitions keep it until the last ends.
    void beginIgnoringInteractionEvents() { ++ignoringInteraction_; }
    void endIgnoringInteractionEvents() {
        if (ignoringInteraction_ > 0) --ignoringInteraction_;
    }
    bool isIgnoringInteractionEvents() const { return ignoringInteraction_ > 0; }

    int applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(int number) { badgeNumber_ = number; }

    ApplicationState applicationState() const { return state_; }

    // Opens an address with the system's handler (the desktop's default application).
    bool openURL(const std::string& url);
    using URLOpener = std::function<bool(const std::string& url)>;
    void setURLOpener(URLOpener opener);  // empty: the system's handler again

    // Registration asks the installed registrar; without one there is no push
    // service here and the delegate hears of the failure on a later loop turn.
    void registerForRemoteNotificationTypes(unsigned types);
    unsigned registeredRemoteNotificationTypes() const { return registeredTypes_; }
    using RemoteRegistrar = std::function<void(unsigned types)>;
    void setRemoteRegistrar(RemoteRegistrar registrar);

    // Ends the process with the status through the exit hook (default: std::exit).
    [[noreturn]] void terminate(int status);
    void terminateWithoutExit(int status);  // same, but returns when the hook returns
    using ExitHook = std::function<void(int status)>;
    void setExitHook(ExitHook hook);

    // Life-cycle events, driven by the presenter (and tests).
    bool launch(const LaunchOptions& options = {});
    void becomeActive();

    void resignActive();
    void enterBackground();  // hidden or minimised
    void enterForeground();
    void willTerminate();
    // What the presenter sees of its window. The client is active while its window
    // is shown and not minimised; focus moving between windows changes nothing.
    void windowShown();  // also after being hidden
    void windowMinimised(bool minimised);
    bool handleIncomingURL(const std::string& url, const std::optional<std::string>& sourceApplication = {});
    void deliverDeviceToken(const std::vector<std::uint8_t>& token);
    void deliverRegistrationError(const std::string& error);
    void deliverRemoteNotification(const NotificationPayload& payload);

    // Tests: forget windows, delegate, hooks and state.
    void resetForTesting();

private:
    Application() = default;
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::vector<std::shared_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    int badgeNumber_ = 0;
    int ignoringInteraction_ = 0;
    ApplicationState state_ = ApplicationState::Inactive;
    URLOpener opener_;
    RemoteRegistrar registrar_;
    unsigned registeredTypes_ = 0;
    ExitHook exitHook_;
};

}  // namespace kit
