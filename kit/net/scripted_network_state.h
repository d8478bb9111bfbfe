#pragma once
// A network state that tests drive: they set the link and the hosts, announce a
// change, and answer the pending host probes when they choose.
#include <map>
#include <vector>
#include "kit/net/network_state.h"

namespace kit {

class ScriptedNetworkState : public NetworkState {
public:
    bool networkAvailable() const override { return available_; }
    bool networkMetered() const override { return metered_; }
    void canReach(const std::string& hostAndPort, std::function<void(bool)> done) override;
    Subscription onChange(std::function<void()> fn) override;

    // Sets the link without announcing it.
    void setNetwork(bool available, bool metered);
    // A host never set is reachable exactly while the network is available.
    void setHostReachable(const std::string& hostAndPort, bool reachable);
    // Calls every subscriber, as the system does after a change.
    void announceChange();
    // Answers every pending probe with the current state; answers how many there were.
    int answerProbes();
    int pendingProbes() const { return static_cast<int>(probes_.size()); }

private:
    struct Probe {
        std::string host;
        std::function<void(bool)> done;
    };
    bool reachable(const std::string& hostAndPort) const;

    bool available_ = false;
    bool metered_ = false;
    std::map<std::string, bool> hosts_;
    std::vector<Probe> probes_;
    std::vector<std::weak_ptr<std::function<void()>>> subscribers_;
};

}  // namespace kit
