#pragma once
// Reachability monitors: one of the general internet connection, or one of a named
// host. A started monitor posts kReachabilityChangedNotification, with itself as the
// sender, on the main loop whenever its status changes; releasing it stops it.
#include <memory>
#include <optional>
#include <string>
#include "kit/net/network_state.h"

namespace kit {

inline constexpr char kReachabilityChangedNotification[] = "kNetworkReachabilityChangedNotification";

enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    // Both read the given source, or the process's one (NetworkState::shared()).
    static std::shared_ptr<Reachability> forInternetConnection(std::shared_ptr<NetworkState> state = nullptr);
    // "host[:port]"; the host is probed on start and after every network change.
    static std::shared_ptr<Reachability> forHostName(const std::string& hostAndPort,
                                                     std::shared_ptr<NetworkState> state = nullptr);

    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    bool startNotifier();
    void stopNotifier();
    // Not reachable without a network; over the cellular network when it is metered,
    // over Wi-Fi otherwise. A host monitor answers not reachable until its first probe
    // has answered that the host can be reached.
    NetworkStatus currentReachabilityStatus() const;

private:
    Reachability(std::shared_ptr<NetworkState> state, std::optional<std::string> host);
    void networkChanged();
    void probe();
    void postIfChanged();

    std::shared_ptr<NetworkState> state_;
    std::optional<std::string> host_;  // absent: the general internet connection
    NetworkState::Subscription subscription_;
    NetworkStatus reported_ = NetworkStatus::NotReachable;
    bool hostAnswered_ = false;     // last probe answer
    unsigned probeGeneration_ = 0;  // only the newest probe counts
};

}  // namespace kit
