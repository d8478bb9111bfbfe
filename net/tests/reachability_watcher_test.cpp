/*
 * Drives the watcher with a scripted network state that each test installs, so the internet and
 * probe-host monitors report only when a test changes the network, announces it or answers probes.
 * The fixture's watcher is a plain instance. A page-post counter and captured log lines show when
 * a report ran: each report gives two log lines and one post. Tests cover the status table,
 * re-reading the internet on host reports, repeated starts, stopping, the reading taken at start
 * and the process-wide shared watcher. One test uses the real system monitor inside a network
 * namespace with only loopback.
 */
#include "net/RVQReachabilityWatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/notification_center.h"
#include "kit/foundation/run_loop.h"
#include "kit/net/scripted_network_state.h"
#include "tests/support/netns.h"

namespace {

// Configured as the probe host in SetUp, so setHostReachable on this name decides what the host
// monitor reports.
const std::string kProbe = "probe.example";

// Counts the posts to pages while alive.
class PagePosts {
public:
    // The watcher posts only the name, so any sender or extra info in a post fails the test.
    PagePosts() {
        kit::NotificationCenter::defaultCenter().addObserver(this, kNetworkReachabilityChangedNotificationToWebView,
                                                             [this](const kit::Notification& n) {
                                                                 ++count;
                                                                 EXPECT_EQ(n.sender, nullptr);
                                                                 EXPECT_TRUE(n.userInfo.empty());
                                                             });
    }
    // Unregistering in the destructor keeps the centre from calling a destroyed counter.
    ~PagePosts() { kit::NotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

class WatcherTest : public ::testing::Test {
protected:
    // Both are set before any test body runs, because startListening reads the probe host name and
    // makes its monitors at the time it is called.
    void SetUp() override {
        kit::Config::setForTesting("hosts.probe", kProbe);
        kit::NetworkState::install(net);
    }
    void TearDown() override { kit::NetworkState::install(nullptr); }

    // A change of the network as the system announces it, probes answered.
    void change(bool available, bool metered) {
        // The order matters: the announcement wakes the internet monitor with the new state, and
        // answering probes then lets the host monitor report.
        net->setNetwork(available, metered);
        net->announceChange();
        net->answerProbes();
    }

    // Members are built in this order, so the scripted network exists before the watcher, and the
    // counter is destroyed first.
    std::shared_ptr<kit::ScriptedNetworkState> net = std::make_shared<kit::ScriptedNetworkState>();
    RVQReachabilityWatcher watcher;
    PagePosts pagePosts;
};

TEST_F(WatcherTest, ReportSetsFlagsAndLogsByTheTable) {
    struct Case {
        const char* name;
        bool available, metered, hostUp;
        std::vector<std::string> lines;
        bool internetActive;
        const char* netstatus;
        bool hostActive;
    };
    // clang-format off
    const Case cases[] = {
        {"cellular", true, true, true,
         {"The internet is working via WWAN.", "A gateway to the host server is working via WWAN."},
         true, "1", true},
        {"wifi", true, false, true,
         {"The internet is working via WIFI.", "A gateway to the host server is working via WIFI."},
         true, "2", true},
        {"none", false, false, true,
         {"The internet is down.", "A gateway to the host server is down."}, false, "0", false},
        {"wifi, probe host down", true, false, false,
         {"The internet is working via WIFI.", "A gateway to the host server is down."},
         true, "2", false},
    };
    // clang-format on
    watcher.startListening();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Start each case from the opposite state so that the monitors report.
        watcher.setInternetActive(!c.internetActive);
        watcher.setHostActive(!c.hostActive);
        watcher.setNetstatus(std::nullopt);
        net->setHostReachable(kProbe, c.hostUp);
        int postsBefore = pagePosts.count;
        kit::LogCapture log;
        change(c.available, c.metered);

        auto lines = log.lines();
        ASSERT_GE(lines.size(), 2u) << "no report";
        // The last two lines are the newest report. The total must be two lines per post: e.g. an
        // internet report and a host report give four lines and two posts.
        std::vector<std::string> last(lines.end() - 2, lines.end());
        EXPECT_EQ(last, c.lines);
        EXPECT_EQ(lines.size(), 2u * (pagePosts.count - postsBefore)) << "two lines per report";
        EXPECT_EQ(watcher.internetActive(), c.internetActive);
        EXPECT_EQ(watcher.netstatus(), c.netstatus);
        EXPECT_EQ(watcher.hostActive(), c.hostActive);
    }
}

TEST_F(WatcherTest, ProbeHostReportAlsoRereadsTheInternet) {
    change(true, false);
    watcher.startListening();
    net->answerProbes();
    ASSERT_EQ(pagePosts.count, 1) << "the first probe answer is a report";
    // Stale flags: only a report that re-reads the internet monitor corrects them.
    watcher.setInternetActive(false);
    watcher.setNetstatus("0");

    net->setHostReachable(kProbe, false);
    net->announceChange();  // the internet monitor sees no change
    EXPECT_EQ(pagePosts.count, 1);
    kit::LogCapture log;
    net->answerProbes();  // the host monitor reports

    // The host monitor's report runs the whole check and re-reads the internet monitor, which sets
    // internetActive back to true and netstatus to 2 for Wi-Fi.
    EXPECT_EQ(pagePosts.count, 2);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"The internet is working via WIFI.", "A gateway to the host server is down."}));
    EXPECT_TRUE(watcher.internetActive());
    EXPECT_EQ(watcher.netstatus(), "2");
    EXPECT_FALSE(watcher.hostActive());
}

TEST_F(WatcherTest, StartingTwiceStillHandlesEachReportOnce) {
    net->setHostReachable(kProbe, false);  // keeps the host monitor quiet
    watcher.startListening();
    const kit::Reachability* firstInternet = watcher.internetReachable().get();
    const kit::Reachability* firstHost = watcher.hostReachable().get();
    watcher.startListening();
    // The replaced monitors are released and so stop; had they gone on, each report
    // below would come twice over. So would a second registration.
    EXPECT_NE(watcher.internetReachable().get(), firstInternet);
    EXPECT_NE(watcher.hostReachable().get(), firstHost);

    kit::LogCapture log;
    change(true, false);
    EXPECT_EQ(pagePosts.count, 1);
    EXPECT_EQ(log.lines().size(), 2u);

    watcher.stopListening();
    change(false, false);
    EXPECT_EQ(pagePosts.count, 1) << "stopListening removes the registration";
}

TEST_F(WatcherTest, StopListeningFreezesTheFlags) {
    watcher.startListening();
    change(true, false);
    ASSERT_TRUE(watcher.internetActive());
    auto internet = watcher.internetReachable();

    // After stopping, the flags and monitors stay as they were, though the kept monitor itself
    // reads NotReachable once the network goes away.
    watcher.stopListening();
    kit::LogCapture log;
    change(false, false);
    EXPECT_TRUE(watcher.internetActive());
    EXPECT_EQ(watcher.netstatus(), "2");
    EXPECT_TRUE(watcher.hostActive());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(watcher.internetReachable(), internet) << "monitors are kept";
    EXPECT_EQ(internet->currentReachabilityStatus(), kit::NetworkStatus::NotReachable);

    watcher.startListening();
    change(true, true);
    EXPECT_TRUE(watcher.internetActive());
    EXPECT_EQ(watcher.netstatus(), "1");
}

// Offline while not listening, then online again: the new monitors start from
// the present state, so without a reading the first report would never come.
TEST_F(WatcherTest, StartListeningReadsTheConnectionAsItIsNow) {
    struct Case {
        bool before, now, metered;
        const char* netstatus;
    };
    // Each case gives the state while last listening, the state now, and whether the network is
    // metered; e.g. online and metered now gives netstatus 1.
    const Case cases[] = {{true, false, false, "0"}, {false, true, false, "2"}, {false, true, true, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.netstatus));
        net->setNetwork(c.before, false);
        watcher.startListening();
        watcher.stopListening();
        watcher.setInternetActive(c.before);  // what a report said back then
        net->setNetwork(c.now, c.metered);
        net->announceChange();  // heard by nobody
        // No report comes between here and the checks, so the values can come only from the
        // reading that startListening takes.
        watcher.startListening();
        EXPECT_EQ(watcher.internetActive(), c.now);
        EXPECT_EQ(watcher.netstatus(), c.netstatus);
        net->answerProbes();
        EXPECT_EQ(watcher.internetActive(), c.now);
        watcher.stopListening();
    }
}

TEST_F(WatcherTest, NoReportBeforeListening) {
    // Without startListening no monitor exists, so a full network change leaves the initial values
    // untouched.
    change(true, false);
    EXPECT_FALSE(watcher.internetActive());
    EXPECT_EQ(watcher.netstatus(), std::nullopt);
    EXPECT_EQ(watcher.internetReachable(), nullptr);
    EXPECT_EQ(pagePosts.count, 0);
}

// The only test of this binary that makes the shared watcher.
TEST_F(WatcherTest, SharedWatcherStartsFromTheCurrentConnection) {
    net->setNetwork(true, true);
    kit::LogCapture log;
    auto shared = RVQReachabilityWatcher::sharedWatcher();
    // The metered network reads as WWAN, so netstatus is 1; hostActive stays false because no host
    // monitor exists until listening starts.
    EXPECT_TRUE(shared->internetActive()) << "a connected machine may load its first page";
    EXPECT_EQ(shared->netstatus(), "1");
    EXPECT_FALSE(shared->hostActive());
    EXPECT_EQ(shared->internetReachable(), nullptr) << "not listening yet";
    // Taking the first reading neither logs nor posts; only a report does.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(pagePosts.count, 0);
    EXPECT_EQ(RVQReachabilityWatcher::sharedWatcher(), shared);
}

// The real network monitor, in a namespace of our own with only the loopback link.
TEST(WatcherOnSystemNetwork, FollowsTheLinkAndTheDefaultRoute) {
    // Everything after this runs in a fresh network namespace, so the link and route changes
    // affect only this test.
    KELVA_RUN_IN_NETWORK_NAMESPACE();
    kit::Config::setForTesting("hosts.probe", "127.0.0.1");
    ASSERT_EQ(kit::netns::sh("ip link set lo up"), 0);
    ASSERT_EQ(kit::netns::sh("ip route add default dev lo"), 0);

    auto watcher = RVQReachabilityWatcher::sharedWatcher();
    EXPECT_TRUE(watcher->internetActive()) << "connected before the first report";
    watcher->startListening();

    ASSERT_EQ(kit::netns::sh("ip link set lo down"), 0);
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return !watcher->internetActive(); }, 10));
    EXPECT_EQ(watcher->netstatus(), "0");

    ASSERT_EQ(kit::netns::sh("ip link set lo up"), 0);
    // The default route is added again because taking the link down removed it.
    ASSERT_EQ(kit::netns::sh("ip route add default dev lo"), 0);
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return watcher->internetActive() && watcher->hostActive(); }, 10));
    EXPECT_EQ(watcher->netstatus(), "2");

    // Removing only the default route, with the link still up, must also read as offline.
    ASSERT_EQ(kit::netns::sh("ip route del default"), 0);
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return !watcher->internetActive(); }, 10));
    watcher->stopListening();
}

}  // namespace
