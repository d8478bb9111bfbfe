// The direct WeChat handler against the local site's WeChat endpoint: what each
// send posts, the stored callback, and the alerts for WeChat's requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <nlohmann/json.hpp>

#include "kit/foundation/config.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/run_loop.h"
#include "kit/ui/alert.h"
#include "tests/support/overlay_fixture.h"
#include "share/BNVWeixinHandler.h"
#include "tests/support/local_site_fixture.h"

namespace {

// Fixture that points the handler's WeChat endpoint at the local site's sink, so each send becomes
// a recorded post read back through shares(). It also routes WeChat's replies back into the
// handler under test.
class WeixinHandlerTest : public LocalSiteTest<kit::testing::OverlayTest> {
protected:
    void SetUp() override {
        LocalSiteTest::SetUp();
        // The resources directory must be set so the handler can find the weixin_thumb picture
        // that the link-card test measures.
        kit::Paths::setResourcesDir(std::string(KELVA_SOURCE_DIR) + "/resources");
        kit::Config::setForTesting("hosts.mobile", "m.example.test:8080");
        kit::Config::setForTesting("wechat.appId", "wx1a2b3c4d5e6f7a8b");
        kit::Config::setForTesting("wechat.endpoint", base() + "/sink/wechat");
        // The handler is made after the configuration is set, so anything it reads while being
        // constructed already sees the test hosts and endpoint.
        handler = std::make_shared<BNVWeixinHandler>();
        // WeChat's answers reach this handler, as they would if the application
        // passed them on with it as delegate.
        kit::WeChatClient::setReplyRouteForTesting(
            [this](const std::string& url) { kit::WeChatClient::handleOpenURL(url, handler); });
    }
    // Letting the run loop turn briefly lets pending posts and replies finish. The reply route is
    // then cleared because its lambda captures this.
    void TearDown() override {
        kit::RunLoop::runFor(0.05);
        kit::WeChatClient::setReplyRouteForTesting(nullptr);
        OverlayTest::TearDown();
    }

    // Polls shares() for up to 60 and returns the last list it read. That list can be shorter than
    // n when time runs out, which is why callers assert the size.
    nlohmann::json waitForPosts(size_t n) {
        nlohmann::json all;
        kit::RunLoop::runUntil([&] { return (all = shares()).size() >= n; }, 60);
        return all;
    }
    // Walks the window's subviews from last to first so the topmost visible alert panel is found.
    // A panel that was dismissed earlier is skipped, and the result is nullptr when none is up.
    std::shared_ptr<kit::AlertPanel> visibleAlert() {
        const auto& views = window->subviews();
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            if (auto alert = std::dynamic_pointer_cast<kit::AlertPanel>(*it); alert && alert->isVisible()) return alert;
        return nullptr;
    }

    std::shared_ptr<BNVWeixinHandler> handler;
};

TEST_F(WeixinHandlerTest, MadeWithTheTimelineScene) {
    // Scene 1 is the timeline scene that the send-to-friends calls post below, and no callback is
    // stored until a send gives one.
    EXPECT_EQ(handler->scene(), 1);
    EXPECT_FALSE(handler->callback());
    EXPECT_EQ(BNVWeixinHandler::sharedHandler(), BNVWeixinHandler::sharedHandler());
}

TEST_F(WeixinHandlerTest, ALinkCardWithoutALinkCarriesTheMobileSiteRoot) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, "http://m.example.test:8080/"},
        {"", "http://m.example.test:8080/"},
        {"http://page.test/a?b=1", "http://page.test/a?b=1"},
    };
    // The image argument is ignored, and each card carries the resource thumbnail instead.
    for (const auto& [link, expected] : cases) handler->sendLinkContentToFriends("卡片", link, "ignored.png", {});
    auto all = waitForPosts(cases.size());
    ASSERT_EQ(all.size(), cases.size());
    const auto thumbSize = std::filesystem::file_size(kit::Paths::resourcePath("weixin_thumb", "png"));
    // The posts leave in parallel and may arrive in any order.
    std::multiset<std::string> expected, got;
    for (const auto& c : cases) expected.insert(c.second);
    for (size_t i = 0; i < all.size(); ++i) {
        auto f = all[i]["fields"];
        got.insert(f["webpage_url"].get<std::string>());
        EXPECT_EQ(f["scene"], "1");
        EXPECT_EQ(f["type"], "media");
        EXPECT_EQ(f["title"], "卡片");
        EXPECT_EQ(f["description"], "卡片");
        // The 1x thumbnail, not the page's picture.
        ASSERT_TRUE(f.contains("thumb"));
        EXPECT_GT(f["thumb"]["size"].get<size_t>(), 0u);
        // An upper bound of twice the 1x file's size rejects a much larger picture while leaving
        // room for the file to be re-encoded.
        EXPECT_LE(f["thumb"]["size"].get<size_t>(), thumbSize * 2);
    }
    // A multiset is needed because the absent and empty cases both expect the same root URL, and a
    // std::set would fold them into one.
    EXPECT_EQ(got, expected);
}

TEST_F(WeixinHandlerTest, TextGoesToTheTimelineOrToAChat) {
    handler->sendTextContentToFriends("给朋友圈");
    // The first post is awaited before the second send starts, so the sink's order is fixed and
    // index 0 is the timeline text.
    ASSERT_EQ(waitForPosts(1).size(), 1u);
    handler->sendTextContent("给好友");
    auto all = waitForPosts(2);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["fields"]["text"], "给朋友圈");
    EXPECT_EQ(all[0]["fields"]["scene"], "1");
    EXPECT_EQ(all[1]["fields"]["text"], "给好友");
    // sendTextContent posts with scene 0, the chat, while sendTextContentToFriends uses scene 1.
    EXPECT_EQ(all[1]["fields"]["scene"], "0");
    EXPECT_EQ(all[1]["fields"]["type"], "text");
}

TEST_F(WeixinHandlerTest, TheStoredCallbackHearsEveryOutcomeUntilReplaced) {
    std::vector<bool> outcomes;
    handler->sendTextContentToFriends("一", [&](bool ok) { outcomes.push_back(ok); });
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return outcomes.size() == 1; }, 60));
    EXPECT_TRUE(outcomes[0]);

    // The plain send keeps the earlier callback, which hears this send's outcome.
    site_->state().setMode("wechat", "fail");
    handler->sendTextContentToFriends("二");
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return outcomes.size() == 2; }, 60));
    EXPECT_FALSE(outcomes[1]);
    EXPECT_TRUE(handler->callback());

    // Responses straight from WeChat: code 0 is true, any other false, again and again.
    const std::string s = "wx1a2b3c4d5e6f7a8b://";
    for (const auto& [code, expected] :
         std::vector<std::pair<std::string, bool>>{{"0", true}, {"-2", false}, {"1", false}, {"0", true}})
        kit::WeChatClient::handleOpenURL(s + "sendresp?errcode=" + code, handler);
    // The first two outcomes come from the two sends, and the next four come from the sendresp
    // replies in order: 0 → true, -2 and 1 → false, 0 → true.
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false, true, false, false, true}));

    // A response to anything but a send reaches no callback.
    kit::WeChatClient::handleOpenURL(s + "resp?errcode=0", handler);
    EXPECT_EQ(outcomes.size(), 6u);

    // A new callback replaces the old one.
    std::vector<bool> later;
    site_->state().setMode("wechat", "ok");
    handler->sendLinkContentToFriends("卡片", "", "", [&](bool ok) { later.push_back(ok); });
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return later.size() == 1; }, 60));
    EXPECT_TRUE(later[0]);
    // The earlier callback is no longer called once the new one is stored.
    EXPECT_EQ(outcomes.size(), 6u);
}

TEST_F(WeixinHandlerTest, NoStoredCallbackMeansNothingHappens) {
    // A send response with no stored callback is absorbed, and it does not create one.
    kit::WeChatClient::handleOpenURL("wx1a2b3c4d5e6f7a8b://sendresp?errcode=0", handler);
    EXPECT_FALSE(handler->callback());
}

TEST_F(WeixinHandlerTest, WeChatsRequestsShowTheirAlerts) {
    struct Case {
        std::string address;
        std::optional<std::string> title;
        std::string message;
        int tag;
    };
    // Only getreq gives tag 1000, while every other case gives 0. A showreq without parameters
    // prints (null) for each field and a thumbnail of 0 bytes.
    const std::vector<Case> cases = {
        {"getreq", "微信请求App提供内容", "微信请求App提供内容，请App以一条内容应答回复微信。", 1000},
        {"showreq?title=%E6%A0%87%E9%A2%98&description=%E5%86%85%E5%AE%B9&extinfo=ext&thumb=AAECAwQ=",
         "微信请求App显示内容", "标题：标题 \n内容：内容 \n附带信息：ext \n缩略图:5 bytes\n\n", 0},
        {"showreq", "微信请求App显示内容", "标题：(null) \n内容：(null) \n附带信息：(null) \n缩略图:0 bytes\n\n", 0},
        {"launch", "从微信启动", "这是从微信启动的消息", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // handleOpenURL reports true for WeChat's requests, and also for the unknown one below.
        ASSERT_TRUE(kit::WeChatClient::handleOpenURL("wx1a2b3c4d5e6f7a8b://" + c.address, handler));
        auto alert = visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
        EXPECT_EQ(alert->tag(), c.tag);
        auto view = std::dynamic_pointer_cast<kit::AlertView>(alert);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->delegate(), handler);
        // Tapping the only button dismisses the alert, so the next case finds its own alert rather
        // than this one.
        tapAt(alert->buttonFrameInWindow(0));
        EXPECT_FALSE(alert->isVisible());
    }
    // Any other request shows nothing.
    ASSERT_TRUE(kit::WeChatClient::handleOpenURL("wx1a2b3c4d5e6f7a8b://somethingelse", handler));
    EXPECT_FALSE(visibleAlert());
}

}  // namespace
