#pragma once
// The client's view of the network: while it listens, every report of the internet
// monitor or the probe-host monitor sets internetActive, hostActive and netstatus.
// Pages ask internetActive before every load.
#include <memory>
#include <optional>
#include <string>
#include "kit/foundation/notification_center.h"
#include "kit/net/reachability.h"

inline constexpr char kNetworkReachabilityChangedNotificationToWebView[] =
    "kNetworkReachabilityChangedNotificationToWebView";

class RVQReachabilityWatcher {
public:
    // Made on first use and kept for the life of the process. The first use takes the
    // internet connection's current state, so a connected machine lets its first page
    // load through before any monitor has reported.
    static std::shared_ptr<RVQReachabilityWatcher> sharedWatcher();

    RVQReachabilityWatcher() = default;
    ~RVQReachabilityWatcher();
    RVQReachabilityWatcher(const RVQReachabilityWatcher&) = delete;
    RVQReachabilityWatcher& operator=(const RVQReachabilityWatcher&) = delete;

    // Each call adds one more registration and replaces both monitors.
    void startListening();
    // Removes every registration; the monitors keep running and the flags keep their values.
    void stopListening();
    void checkNetworkStatus(const kit::Notification& notification);

    bool internetActive() const { return internetActive_; }
    void setInternetActive(bool value) { internetActive_ = value; }
    bool hostActive() const { return hostActive_; }
    void setHostActive(bool value) { hostActive_ = value; }
    const std::optional<std::string>& netstatus() const { return netstatus_; }
    void setNetstatus(std::optional<std::string> value) { netstatus_ = std::move(value); }

    const std::shared_ptr<kit::Reachability>& internetReachable() const { return internetReachable_; }
    const std::shared_ptr<kit::Reachability>& hostReachable() const { return hostReachable_; }

private:
    void takeInternetStatus(kit::NetworkStatus status);

    std::shared_ptr<kit::Reachability> internetReachable_;
    std::shared_ptr<kit::Reachability> hostReachable_;
    bool internetActive_ = false;
    bool hostActive_ = false;
    std::optional<std::string> netstatus_;
};
