// The system network state over GIO's GNetworkMonitor (NetworkManager where it runs,
// the kernel's routing table otherwise).
#include "kit/net/network_state.h"

#include <gio/gio.h>
#include "kit/foundation/glib_owner.h"

namespace kit {

namespace {

using Callback = std::function<void()>;
using Answer = std::function<void(bool)>;

// data is the Callback the connection owns; the availability flag is dropped, and listeners read
// the state again themselves.
void onNetworkChanged(GNetworkMonitor*, gboolean, gpointer data) { (*static_cast<Callback*>(data))(); }

// Runs when the handler is disconnected, so each Callback is freed exactly once.
void deleteCallback(gpointer data, GClosure*) { delete static_cast<Callback*>(data); }

// Takes back ownership of the Answer that canReach allocated; an error is discarded and reads as
// false.
void onReached(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Answer> done(static_cast<Answer*>(data));
    gboolean ok = g_network_monitor_can_reach_finish(G_NETWORK_MONITOR(source), result, nullptr);
    (*done)(ok);
}

// Disconnects its handler when dropped.
class Connection {
public:
    // Holds its own reference, so the monitor outlives the handler that the destructor
    // disconnects.
    Connection(GNetworkMonitor* monitor, gulong id) : monitor_(retain(monitor)), id_(id) {}
    ~Connection() { g_signal_handler_disconnect(monitor_.get(), id_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    GObjectOwner<GNetworkMonitor> monitor_;
    gulong id_;
};

class SystemNetworkState : public NetworkState {
public:
    // The default monitor comes without a reference of its own, so one is taken here.
    SystemNetworkState() : monitor_(retain(g_network_monitor_get_default())) {}

    bool networkAvailable() const override { return g_network_monitor_get_network_available(monitor_.get()); }
    bool networkMetered() const override { return g_network_monitor_get_network_metered(monitor_.get()); }

    void canReach(const std::string& hostAndPort, std::function<void(bool)> done) override {
        // Port 80 applies only when the text names none: "example.org:8080" keeps 8080. Null means
        // the text is not a valid host[:port].
        GObjectOwner<GSocketConnectable> address(g_network_address_parse(hostAndPort.c_str(), 80, nullptr));
        if (!address) {
            // Not a host name: answer "no", still later and on the main loop.
            g_idle_add_once(
                [](gpointer data) {
                    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
                    (*answer)(false);
                },
                new Answer(std::move(done)));
            return;
        }
        // onReached frees the Answer after its single call.
        g_network_monitor_can_reach_async(monitor_.get(), address.get(), nullptr, onReached,
                                          new Answer(std::move(done)));
    }

    Subscription onChange(std::function<void()> fn) override {
        // The Callback is freed through deleteCallback once the Connection returned here
        // disconnects it.
        gulong id = g_signal_connect_data(monitor_.get(), "network-changed", G_CALLBACK(onNetworkChanged),
                                          new Callback(std::move(fn)), deleteCallback, GConnectFlags(0));
        return std::make_shared<Connection>(monitor_.get(), id);
    }

private:
    GObjectOwner<GNetworkMonitor> monitor_;
};

}  // namespace

// Each call makes a new object, but all of them wrap the same default monitor.
std::shared_ptr<NetworkState> makeSystemNetworkState() { return std::make_shared<SystemNetworkState>(); }

}  // namespace kit
