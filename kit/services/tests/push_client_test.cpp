// The push client posts the device token and arriving notifications to its
// configured endpoint, and nothing before it is set up.
#include <gtest/gtest.h>
#include "kit/foundation/config.h"
#include "kit/foundation/run_loop.h"
#include "tests/support/loopback_server.h"
#include "kit/services/push_client.h"

namespace {

class PushClientTest : public testing::Test {
protected:
    // Each test starts from a client that is not set up; the app key holds an ampersand so the
    // form encoding can be checked.
    void SetUp() override {
        kit::PushClient::resetForTesting();
        kit::Config::setForTesting("push.appKey", "key&1");
        kit::Config::setForTesting("push.channel", "企业版");
        kit::Config::setForTesting("push.endpoint", server.url("/push"));
    }
    // Waits up to 30 s for n posts, then runs 0.1 s more so any post beyond n is also recorded and
    // caught by the size assertions.
    std::vector<kit::testing::RecordedRequest> waitForPosts(size_t n) {
        kit::RunLoop::runUntil([&] { return server.requests().size() >= n; }, 30);
        kit::RunLoop::runFor(0.1);
        return server.requests();
    }
    // The endpoint answers every post with an empty JSON object.
    kit::testing::LoopbackServer server{[](httplib::Server& s) {
        s.Post("/push", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "text/plain"); });
    }};
};

TEST_F(PushClientTest, NothingIsSentBeforeSetUp) {
    kit::PushClient::registerDeviceToken({1, 2});
    kit::PushClient::handleRemoteNotification({{"alert", "hi"}});
    // Gives any stray request time to arrive before asserting that none did.
    kit::RunLoop::runFor(0.3);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PushClientTest, TokenAndNotificationsArePostedWithTheConfiguration) {
    // With an empty launch option there is nothing to hand over, so the token post is the only
    // one; production stays off.
    kit::PushClient::setupWithOption({});
    EXPECT_TRUE(kit::PushClient::isSetUp());
    EXPECT_FALSE(kit::PushClient::configuration().production);
    kit::PushClient::registerDeviceToken({0xde, 0xad, 0x01});
    auto posts = waitForPosts(1);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].header("Content-Type"), "application/x-www-form-urlencoded");
    const std::string& body = posts[0].body;
    // The ampersand of key&1 is percent-encoded as %26, so the key stays one form field.
    EXPECT_NE(body.find("appkey=key%261"), std::string::npos) << body;
    EXPECT_NE(body.find("production=0"), std::string::npos) << body;
    // The token bytes become lower-case hex, two digits each: 0xde 0xad 0x01 gives dead01.
    EXPECT_NE(body.find("action=register&token=dead01"), std::string::npos) << body;

    kit::PushClient::handleRemoteNotification({{"alert", "a&b=c"}});
    posts = waitForPosts(2);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_NE(posts[1].body.find("action=received&payload="), std::string::npos);
    // The payload cannot break out of its field.
    EXPECT_EQ(posts[1].body.find("a&b=c"), std::string::npos) << posts[1].body;
}

TEST_F(PushClientTest, LaunchFromANotificationHandsItOver) {
    // A launch option holding a notification is posted as received during set-up, with no separate
    // handleRemoteNotification call.
    kit::PushClient::setupWithOption({{"alert", "hello"}});
    auto posts = waitForPosts(1);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].body.find("action=received"), std::string::npos);
}

}  // namespace
