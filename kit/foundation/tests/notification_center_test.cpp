/*
 * Tests the shared NotificationCenter, where registrations are made per observer pointer and name.
 * All of an observer's registrations are called in the order they were added, and posts carry a
 * sender and user info. removeObserver drops every registration of a pointer, and does so even in
 * the middle of a post. The fixture uses the addresses of its own ints a and b as observers and
 * removes both in TearDown, so no callback outlives the captured state.
 */
#include "kit/foundation/notification_center.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kit;

namespace {
struct Observers : ::testing::Test {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    int a = 0, b = 0;
    std::vector<std::string> calls;
    void TearDown() override {
        center.removeObserver(&a);
        center.removeObserver(&b);
    }
};

TEST_F(Observers, EachRegistrationIsCalledEvenForTheSameObserver) {
    center.addObserver(&a, "changed", [&](const Notification&) { calls.push_back("a1"); });
    center.addObserver(&a, "changed", [&](const Notification&) { calls.push_back("a2"); });
    center.addObserver(&b, "other", [&](const Notification&) { calls.push_back("b"); });
    // This counts registrations, not observers: a counts twice for changed.
    EXPECT_EQ(center.observerCount("changed"), 2);
    center.post("changed");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2"}));
}

TEST_F(Observers, SenderAndUserInfoArrive) {
    Notification seen;
    center.addObserver(&a, "changed", [&](const Notification& n) { seen = n; });
    int sender = 0;
    // The sender is compared by address, and userInfo maps strings to strings.
    center.post("changed", &sender, {{"status", "2"}});
    EXPECT_EQ(seen.name, "changed");
    EXPECT_EQ(seen.sender, &sender);
    EXPECT_EQ(seen.userInfo.at("status"), "2");
}

TEST_F(Observers, RemoveObserverDropsAllItsRegistrationsOnly) {
    center.addObserver(&a, "changed", [&](const Notification&) { calls.push_back("a"); });
    center.addObserver(&a, "other", [&](const Notification&) { calls.push_back("a-other"); });
    center.addObserver(&b, "changed", [&](const Notification&) { calls.push_back("b"); });
    center.removeObserver(&a);
    center.post("changed");
    center.post("other");
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    // Removing a also clears its registration for a second name.
    EXPECT_EQ(center.observerCount("other"), 0);
}

TEST_F(Observers, RemovalDuringAPostStopsLaterCalls) {
    center.addObserver(&a, "changed", [&](const Notification&) {
        calls.push_back("a");
        // b is removed while changed is being delivered, and its callback is not run afterwards.
        center.removeObserver(&b);
    });
    center.addObserver(&b, "changed", [&](const Notification&) { calls.push_back("b"); });
    center.post("changed");
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

}  // namespace
