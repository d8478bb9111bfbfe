/*
 * Turns a NetworkState into a status (not reachable, WiFi or WWAN), and once startNotifier runs,
 * posts kReachabilityChangedNotification whenever that status changes. For a host, the route must
 * exist and the last canReach answer must be yes; each network change posts and then probes the
 * host again. Probes carry a generation number, so answers that arrive after stopNotifier, or from
 * an older probe, are dropped. The callbacks capture only weak pointers, so a Reachability that
 * has been destroyed gets no calls.
 */
#include "kit/net/reachability.h"

#include "kit/foundation/notification_center.h"

namespace kit {

namespace {
std::shared_ptr<NetworkState>& installedState() {
    static std::shared_ptr<NetworkState> state;
    return state;
}

// Metered routes count as WWAN; any other reachable route counts as WiFi.
NetworkStatus statusOf(bool reachable, bool metered) {
    if (!reachable) return NetworkStatus::NotReachable;
    return metered ? NetworkStatus::ReachableViaWWAN : NetworkStatus::ReachableViaWiFi;
}
}  // namespace

// After install(nullptr), the next call makes a new system state.
std::shared_ptr<NetworkState> NetworkState::shared() {
    auto& state = installedState();
    if (!state) state = makeSystemNetworkState();
    return state;
}

void NetworkState::install(std::shared_ptr<NetworkState> state) { installedState() = std::move(state); }

// A null state picks the process's shared source at construction time.
Reachability::Reachability(std::shared_ptr<NetworkState> state, std::optional<std::string> host)
    : state_(state ? std::move(state) : NetworkState::shared()), host_(std::move(host)) {}

Reachability::~Reachability() { stopNotifier(); }

std::shared_ptr<Reachability> Reachability::forInternetConnection(std::shared_ptr<NetworkState> state) {
    // The result must be owned by a shared_ptr: startNotifier and probe call weak_from_this.
    return std::shared_ptr<Reachability>(new Reachability(std::move(state), std::nullopt));
}

std::shared_ptr<Reachability> Reachability::forHostName(const std::string& hostAndPort,
                                                        std::shared_ptr<NetworkState> state) {
    return std::shared_ptr<Reachability>(new Reachability(std::move(state), hostAndPort));
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    bool reachable = state_->networkAvailable() && (!host_ || hostAnswered_);
    return statusOf(reachable, state_->networkMetered());
}

bool Reachability::startNotifier() {
    // A second call changes nothing and still returns true.
    if (subscription_) return true;
    // Changes are measured from this status, so starting the notifier posts nothing by itself.
    reported_ = currentReachabilityStatus();
    std::weak_ptr<Reachability> weak = weak_from_this();
    subscription_ = state_->onChange([weak] {
        if (auto self = weak.lock()) self->networkChanged();
    });
    if (host_) probe();
    return true;
}

void Reachability::stopNotifier() {
    subscription_.reset();
    // Bumping the generation makes any answer still in flight count as stale.
    ++probeGeneration_;
}

void Reachability::networkChanged() {
    postIfChanged();
    if (host_) probe();
}

void Reachability::probe() {
    unsigned generation = ++probeGeneration_;
    std::weak_ptr<Reachability> weak = weak_from_this();
    state_->canReach(*host_, [weak, generation](bool reachable) {
        auto self = weak.lock();
        // For example, if probe 3 answers after probe 4 has started, generation 3 no longer
        // matches 4 and the answer is ignored.
        if (!self || !self->subscription_ || generation != self->probeGeneration_) return;
        self->hostAnswered_ = reachable;
        self->postIfChanged();
    });
}

void Reachability::postIfChanged() {
    NetworkStatus now = currentReachabilityStatus();
    if (now == reported_) return;
    reported_ = now;
    NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, this);
}

}  // namespace kit
