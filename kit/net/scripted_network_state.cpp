/*
 * Holds a network state that only changes when a test says so: the setters change the link and the
 * per-host answers without telling anyone, announceChange calls each live subscriber, and canReach
 * only queues a probe until answerProbes answers every queued one from the state at that moment.
 * The subscriber list keeps only weak references, so once every copy of the returned Subscription
 * is gone that callback is no longer called.
 */
#include "kit/net/scripted_network_state.h"

#include <algorithm>

namespace kit {

void ScriptedNetworkState::canReach(const std::string& hostAndPort, std::function<void(bool)> done) {
    probes_.push_back({hostAndPort, std::move(done)});
}

NetworkState::Subscription ScriptedNetworkState::onChange(std::function<void()> fn) {
    auto subscriber = std::make_shared<std::function<void()>>(std::move(fn));
    subscribers_.push_back(subscriber);
    return subscriber;
}

void ScriptedNetworkState::setNetwork(bool available, bool metered) {
    available_ = available;
    metered_ = metered;
}

void ScriptedNetworkState::setHostReachable(const std::string& hostAndPort, bool reachable) {
    hosts_[hostAndPort] = reachable;
}

// A host with no entry follows the link alone; a listed host also needs its own flag. So
// setHostReachable(h, true) still answers false while the network is down.
bool ScriptedNetworkState::reachable(const std::string& hostAndPort) const {
    auto it = hosts_.find(hostAndPort);
    return available_ && (it == hosts_.end() || it->second);
}

void ScriptedNetworkState::announceChange() {
    // Expired entries are dropped first, so the list does not keep growing with callbacks whose
    // subscriptions are gone.
    std::erase_if(subscribers_, [](const auto& weak) { return weak.expired(); });
    // A subscriber may subscribe or unsubscribe others while it runs.
    auto current = subscribers_;
    for (const auto& weak : current)
        if (auto fn = weak.lock()) (*fn)();
}

int ScriptedNetworkState::answerProbes() {
    // Moving the queue out first lets a callback call canReach again: that probe lands in the new
    // queue and waits for the next answerProbes instead of being answered in this loop.
    auto pending = std::move(probes_);
    // A moved-from vector is valid but unspecified, so clear makes sure it starts empty.
    probes_.clear();
    for (auto& probe : pending) probe.done(reachable(probe.host));
    return static_cast<int>(pending.size());
}

}  // namespace kit
