/*
 * Tests Reachability against a ScriptedNetworkState, where each test decides when changes are
 * announced and when probes are answered. One further test runs against the system's own state
 * inside a network namespace of its own. Posts observes the default notification center for the
 * whole test, so the checks cover both the status and how many notifications each monitor sent.
 */
#include "kit/net/reachability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kit/foundation/notification_center.h"
#include "kit/foundation/run_loop.h"
#include "kit/net/scripted_network_state.h"
#include "tests/support/netns.h"

namespace kit {
namespace {

// Records the senders of every change notification while alive.
class Posts {
public:
    // Every change notification is kept, whatever its sender, so a test can also check that no
    // other monitor posted.
    Posts() {
        NotificationCenter::defaultCenter().addObserver(this, kReachabilityChangedNotification,
                                                        [this](const Notification& n) { senders.push_back(n.sender); });
    }
    ~Posts() { NotificationCenter::defaultCenter().removeObserver(this); }
    // Compares pointers only, so it still counts the posts of a monitor that has been released:
    // the address is never followed.
    int from(const Reachability* monitor) const {
        return static_cast<int>(std::count(senders.begin(), senders.end(), monitor));
    }
    std::vector<const void*> senders;
};

// Members are built in order. The scripted state starts with no network and no hosts, and Posts is
// observing before the test body makes any monitor.
class ReachabilityTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedNetworkState> net = std::make_shared<ScriptedNetworkState>();
    Posts posts;
};

TEST_F(ReachabilityTest, StatusFollowsAvailabilityAndMetering) {
    struct Case {
        bool available, metered;
        NetworkStatus internet;
    };
    const Case cases[] = {
        {false, false, NetworkStatus::NotReachable},
        {false, true, NetworkStatus::NotReachable},
        {true, false, NetworkStatus::ReachableViaWiFi},
        {true, true, NetworkStatus::ReachableViaWWAN},
    };
    // The internet monitor is never started, yet its status must follow the link. The host monitor
    // has to be started so that each announce makes it probe.
    auto internet = Reachability::forInternetConnection(net);
    auto host = Reachability::forHostName("probe.example:8080", net);
    host->startNotifier();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "available " << c.available << " metered " << c.metered);
        net->setNetwork(c.available, c.metered);
        net->announceChange();
        // The host is never listed, so each answer is the link's own availability, and the host's
        // status must equal the internet's in every case.
        net->answerProbes();
        EXPECT_EQ(internet->currentReachabilityStatus(), c.internet);
        EXPECT_EQ(host->currentReachabilityStatus(), c.internet);
    }
}

TEST_F(ReachabilityTest, StartedMonitorPostsEachChangeWithItselfAsSender) {
    // The monitor is made while Wi-Fi is up, but the link goes down before the start. An announce
    // before the start must post nothing.
    net->setNetwork(true, false);
    auto internet = Reachability::forInternetConnection(net);
    net->setNetwork(false, false);
    net->announceChange();
    EXPECT_EQ(posts.from(internet.get()), 0) << "not started yet";

    EXPECT_TRUE(internet->startNotifier());
    net->announceChange();
    // Down is the same as the NotReachable a monitor starts with, so this announce finds no change
    // to post.
    EXPECT_EQ(posts.from(internet.get()), 0) << "nothing changed since the start";

    net->setNetwork(true, true);
    net->announceChange();
    net->setNetwork(true, false);
    net->announceChange();
    net->setNetwork(false, false);
    net->announceChange();
    // Three posts: WWAN, then Wi-Fi, then not reachable, each one different from the one before.
    EXPECT_EQ(posts.from(internet.get()), 3);
    // The total is also three, so no other sender posted in between.
    EXPECT_EQ(posts.senders.size(), 3u);

    // Only the address is kept, so the posts can still be counted after the monitor is gone.
    const Reachability* released = internet.get();
    internet.reset();
    net->setNetwork(true, false);
    net->announceChange();
    EXPECT_EQ(posts.from(released), 3) << "a released monitor has stopped";
}

TEST_F(ReachabilityTest, HostMonitorAnswersFromItsProbes) {
    net->setNetwork(true, false);
    auto host = Reachability::forHostName("probe.example", net);
    EXPECT_EQ(host->currentReachabilityStatus(), NetworkStatus::NotReachable) << "never probed";

    host->startNotifier();
    // The probe is queued by startNotifier itself, before any network change is announced.
    EXPECT_EQ(net->pendingProbes(), 1) << "probes when started, without waiting";
    EXPECT_EQ(host->currentReachabilityStatus(), NetworkStatus::NotReachable);
    net->answerProbes();
    EXPECT_EQ(host->currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi);
    // The first answer turns not reachable into Wi-Fi, which is one change and one post.
    EXPECT_EQ(posts.from(host.get()), 1);

    // Only the host goes away: the next network change probes again.
    net->setHostReachable("probe.example", false);
    // The link did not change, but the announce queues a new probe. The status and the post count
    // wait until that probe is answered.
    net->announceChange();
    EXPECT_EQ(posts.from(host.get()), 1);
    net->answerProbes();
    EXPECT_EQ(host->currentReachabilityStatus(), NetworkStatus::NotReachable);
    EXPECT_EQ(posts.from(host.get()), 2);
}

// Both queued probes are still answered, so the count is two. Neither answer may change a status
// or post anything.
TEST_F(ReachabilityTest, ProbeAnsweredAfterStopOrReleaseIsIgnored) {
    net->setNetwork(true, false);
    auto stopped = Reachability::forHostName("a.example", net);
    auto released = Reachability::forHostName("b.example", net);
    stopped->startNotifier();
    released->startNotifier();
    stopped->stopNotifier();
    released.reset();
    EXPECT_EQ(net->answerProbes(), 2);
    EXPECT_EQ(stopped->currentReachabilityStatus(), NetworkStatus::NotReachable);
    EXPECT_TRUE(posts.senders.empty());
}

// The system monitor in a namespace of our own: only loopback, down at first.
TEST(SystemReachability, FollowsTheDefaultRoute) {
    // The rest of the test runs in a namespace of its own, so the ip commands below change only
    // this test's links and routes.
    KELVA_RUN_IN_NETWORK_NAMESPACE();
    auto net = makeSystemNetworkState();
    Posts posts;
    auto internet = Reachability::forInternetConnection(net);
    auto host = Reachability::forHostName("127.0.0.1:9", net);
    EXPECT_EQ(internet->currentReachabilityStatus(), NetworkStatus::NotReachable);
    internet->startNotifier();
    host->startNotifier();

    // Bringing loopback up and adding a default route through it gives the namespace a network.
    ASSERT_EQ(netns::sh("ip link set lo up"), 0);
    ASSERT_EQ(netns::sh("ip route add default dev lo"), 0);
    // Runs the main loop until both monitors report Wi-Fi, giving up after the limit of 10.
    EXPECT_TRUE(RunLoop::runUntil(
        [&] {
            return internet->currentReachabilityStatus() == NetworkStatus::ReachableViaWiFi &&
                   host->currentReachabilityStatus() == NetworkStatus::ReachableViaWiFi;
        },
        10));
    // Exactly one post each: the single change from not reachable to Wi-Fi.
    EXPECT_EQ(posts.from(internet.get()), 1);
    EXPECT_EQ(posts.from(host.get()), 1);

    // Loopback stays up; removing only the default route is enough for both monitors to report not
    // reachable again.
    ASSERT_EQ(netns::sh("ip route del default"), 0);
    EXPECT_TRUE(RunLoop::runUntil(
        [&] {
            return internet->currentReachabilityStatus() == NetworkStatus::NotReachable &&
                   host->currentReachabilityStatus() == NetworkStatus::NotReachable;
        },
        10));
    EXPECT_EQ(posts.from(internet.get()), 2);
    EXPECT_EQ(posts.from(host.get()), 2);
}

}  // namespace
}  // namespace kit
