#pragma once
// Where the reachability monitors learn about the network. The system one follows
// GIO's network monitor; tests install a scripted one and drive it.
#include <functional>
#include <memory>
#include <string>

namespace kit {

class NetworkState {
public:
    // Dropping it stops the calls.
    using Subscription = std::shared_ptr<void>;

    virtual ~NetworkState() = default;

    // A route to the outside exists.
    virtual bool networkAvailable() const = 0;
    // The route is metered (a cellular link).
    virtual bool networkMetered() const = 0;
    // Answers later, on the main loop, whether "host[:port]" (port 80 when left out)
    // can be reached. Never blocks and never resolves names on the calling thread.
    virtual void canReach(const std::string& hostAndPort, std::function<void(bool)> done) = 0;
    // Calls fn on the main loop after every change of the network.
    virtual Subscription onChange(std::function<void()> fn) = 0;

    // The process's source: the installed one, else the system one (made on first use).
    static std::shared_ptr<NetworkState> shared();
    // Replaces the process's source for monitors made from now on; nullptr restores
    // the system one.
    static void install(std::shared_ptr<NetworkState> state);
};

// The system's network state over GIO's GNetworkMonitor (main thread).
std::shared_ptr<NetworkState> makeSystemNetworkState();

}  // namespace kit
