#include "net/RVQReachabilityWatcher.h"

#include "kit/foundation/config.h"
#include "kit/foundation/log.h"

using kit::NetworkStatus;

std::shared_ptr<RVQReachabilityWatcher> RVQReachabilityWatcher::sharedWatcher() {
    // Never destroyed: it outlives the notification centre at exit.
    static auto* shared = [] {
        auto watcher = std::make_shared<RVQReachabilityWatcher>();
        // Listening starts only at activation, after the first tab has asked to load;
        // without this a connected machine would show the offline page at start.
        watcher->takeInternetStatus(kit::Reachability::forInternetConnection()->currentReachabilityStatus());
        return new std::shared_ptr<RVQReachabilityWatcher>(std::move(watcher));
    }();
    return *shared;
}

RVQReachabilityWatcher::~RVQReachabilityWatcher() { stopListening(); }

void RVQReachabilityWatcher::startListening() {
    // One registration however often listening starts: a second one would run
    // every report twice.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    kit::NotificationCenter::defaultCenter().addObserver(
        this, kit::kReachabilityChangedNotification,
        [this](const kit::Notification& notification) { checkNetworkStatus(notification); });

    internetReachable_ = kit::Reachability::forInternetConnection();
    internetReachable_->startNotifier();
    // A new monitor reports only changes from its first reading, so the network
    // may have changed while nobody listened: read it now, as sharedWatcher does.
    takeInternetStatus(internetReachable_->currentReachabilityStatus());

    hostReachable_ = kit::Reachability::forHostName(kit::Config::string("hosts.probe"));
    hostReachable_->startNotifier();
}

void RVQReachabilityWatcher::stopListening() { kit::NotificationCenter::defaultCenter().removeObserver(this); }

void RVQReachabilityWatcher::takeInternetStatus(NetworkStatus status) {
    internetActive_ = status != NetworkStatus::NotReachable;
    switch (status) {
    case NetworkStatus::ReachableViaWWAN: netstatus_ = "1"; break;
    case NetworkStatus::ReachableViaWiFi: netstatus_ = "2"; break;
    case NetworkStatus::NotReachable: netstatus_ = "0"; break;
    }
}

void RVQReachabilityWatcher::checkNetworkStatus(const kit::Notification&) {
    auto statusOf = [](const std::shared_ptr<kit::Reachability>& monitor) {
        return monitor ? monitor->currentReachabilityStatus() : NetworkStatus::NotReachable;
    };

    NetworkStatus internet = statusOf(internetReachable_);
    switch (internet) {
    case NetworkStatus::ReachableViaWWAN: kit::logLine("The internet is working via WWAN."); break;
    case NetworkStatus::ReachableViaWiFi: kit::logLine("The internet is working via WIFI."); break;
    case NetworkStatus::NotReachable: kit::logLine("The internet is down."); break;
    }
    takeInternetStatus(internet);

    NetworkStatus host = statusOf(hostReachable_);
    switch (host) {
    case NetworkStatus::ReachableViaWWAN: kit::logLine("A gateway to the host server is working via WWAN."); break;
    case NetworkStatus::ReachableViaWiFi: kit::logLine("A gateway to the host server is working via WIFI."); break;
    case NetworkStatus::NotReachable: kit::logLine("A gateway to the host server is down."); break;
    }
    hostActive_ = host != NetworkStatus::NotReachable;

    kit::NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotificationToWebView);
}
