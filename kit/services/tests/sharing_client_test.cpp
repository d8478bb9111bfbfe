// The sharing and WeChat clients against the local site: what a share posts, how
// the target's answer becomes success or failure, and the WeChat replies.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/run_loop.h"
#include "tests/support/loopback_server.h"
#include "kit/services/sharing_client.h"
#include "kit/services/wechat_client.h"
#include "kit/ui/application.h"
#include "kit/ui/screen.h"
#include "kit/ui/status_notice.h"
#include "kit/ui/window.h"
#include "tests/support/local_site_fixture.h"

namespace kit {
namespace {

// One call of the share callback: the target it was for, the state reached and, on failure, the
// error.
struct Outcome {
    ShareTarget target;
    ShareResponseState state;
    std::optional<ShareError> error;
};

// Each test gets a client registered under one app key with only Sina Weibo and QZone connected,
// so QQ stays unconnected, and both endpoints point at the local site's recording sinks.
class SharingClientTest : public LocalSiteTest<> {
protected:
    void SetUp() override {
        LocalSiteTest::SetUp();
        Config::setForTesting("sharing.endpoint", base() + "/sink/sharing");
        Config::setForTesting("wechat.endpoint", base() + "/sink/wechat");
        Config::setForTesting("wechat.appId", "wx1a2b3c4d5e6f7a8b");
        auto& sharing = SharingClient::shared();
        sharing.resetForTesting();
        sharing.registerApp("app-key-under-test");
        sharing.connectSinaWeibo("568898243", "test-secret-of-the-weibo-target", "http://oauth.test");
        sharing.connectQZone("801307650", "test-secret-of-the-qzone-target");
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Runs the loop briefly so work still queued by the test finishes before the reply route
        // and the clients are reset.
        RunLoop::runFor(0.05);
        WeChatClient::setReplyRouteForTesting(nullptr);
        SharingClient::shared().resetForTesting();
        Application::shared().resetForTesting();
    }

    // Shares and waits for the outcome.
    Outcome share(const ShareContent& content, ShareTarget target) {
        std::vector<Outcome> outcomes;
        SharingClient::shared().shareContent(
            content, target, true, [&](ShareTarget t, ShareResponseState s, const std::optional<ShareError>& e) {
                outcomes.push_back({t, s, e});
            });
        // Begin is only the first report; the wait ends at the first later state, for up to 60 s.
        EXPECT_TRUE(RunLoop::runUntil(
            [&] { return !outcomes.empty() && outcomes.back().state != ShareResponseState::Begin; }, 60));
        // If no callback came at all the helper reports Cancel, so a stalled share fails the state
        // assertions instead of indexing an empty vector.
        return outcomes.empty() ? Outcome{target, ShareResponseState::Cancel, {}} : outcomes.back();
    }
    ShareContent sample() {
        // The text and status fields are identical; the attachment gives a path and raw bytes,
        // which the post carries as base64.
        return SharingClient::content("正文http://l.test/", "正文http://l.test/", ShareAttachment{"/x.png", "PNGBYTES"},
                                      "标题", "http://l.test/", "正文", ShareContentType::Text);
    }

    std::shared_ptr<Window> window;
};

TEST_F(SharingClientTest, AShareCarriesTheRecordThePictureAndTheTargetsKeys) {
    // Captures every log line written during the share for the check at the end.
    LogCapture log;
    std::vector<ShareResponseState> states;
    SharingClient::shared().shareContent(
        sample(), ShareTarget::SinaWeibo, true,
        [&](ShareTarget, ShareResponseState s, const std::optional<ShareError>&) { states.push_back(s); });
    // While it is on its way the notice says so.
    ASSERT_TRUE(StatusNotice::current());
    // Read right after the call returns, before the loop has run, so the notice is shown as soon
    // as the share starts.
    EXPECT_EQ(StatusNotice::current()->text(), "正在分享...");
    ASSERT_TRUE(RunLoop::runUntil([&] { return states.size() == 2; }, 60));
    // Exactly two states arrive: Begin, then Success.
    EXPECT_EQ(states, (std::vector<ShareResponseState>{ShareResponseState::Begin, ShareResponseState::Success}));
    EXPECT_EQ(StatusNotice::current()->text(), "分享成功");

    // shares() reads the posts the local site recorded, one per share.
    auto all = shares();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["target"], "sinaweibo");
    auto f = all[0]["fields"];
    EXPECT_EQ(f["appkey"], "app-key-under-test");
    EXPECT_EQ(f["target_key"], "568898243");
    // target_key and target_secret are the values given to connectSinaWeibo in SetUp.
    EXPECT_EQ(f["target_secret"], "test-secret-of-the-weibo-target");
    EXPECT_EQ(f["type"], "text");
    EXPECT_EQ(f["content"], "正文http://l.test/");
    EXPECT_EQ(f["title"], "标题");
    EXPECT_EQ(f["url"], "http://l.test/");
    EXPECT_EQ(f["description"], "正文");
    EXPECT_EQ(f["image"]["type"], "image/png");
    // The attachment's bytes arrive base64-encoded together with their MIME type.
    EXPECT_EQ(f["image"]["base64"], "UE5HQllURVM=");
    // Keys and secrets never reach the log.
    for (const auto& line : log.lines()) {
        // Both the target's secret and the app key are searched for in every captured line.
        EXPECT_EQ(line.find("test-secret-of-the-weibo-target"), std::string::npos) << line;
        EXPECT_EQ(line.find("app-key-under-test"), std::string::npos) << line;
    }
}

TEST_F(SharingClientTest, AbsentValuesAndNoPictureSendNoParts) {
    auto content = SharingClient::content(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt, ShareContentType::News);
    EXPECT_EQ(share(content, ShareTarget::QZone).state, ShareResponseState::Success);
    auto f = shares().at(0)["fields"];
    EXPECT_EQ(f["type"], "news");
    // Absent values are left out of the post entirely rather than sent empty; redirect_uri is
    // absent because QZone was connected without one.
    for (const char* name : {"content", "title", "url", "description", "image", "redirect_uri"})
        EXPECT_FALSE(f.contains(name)) << name;
}

// Every road the answer can take: a failure with the site's code and text, no
// answer at all, a page that is no answer, a target nobody connected.
TEST_F(SharingClientTest, FailuresCarryACodeAndADescription) {
    // The site answers with the code and message set here, and both must reach the error
    // unchanged.
    site_->state().setMode("share", "fail");
    site_->state().setValue("sharecode", "20019");
    site_->state().setValue("sharemsg", "分享内容重复");
    auto failed = share(sample(), ShareTarget::SinaWeibo);
    EXPECT_EQ(failed.state, ShareResponseState::Fail);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, 20019);
    EXPECT_EQ(failed.error->description, "分享内容重复");
    EXPECT_EQ(StatusNotice::current()->text(), "分享失败");

    // noanswer and garbage cover a missing reply and a reply that cannot be read; each must still
    // end in Fail with a non-zero code.
    for (const char* mode : {"noanswer", "garbage"}) {
        site_->state().setMode("share", mode);
        auto outcome = share(sample(), ShareTarget::QZone);
        EXPECT_EQ(outcome.state, ShareResponseState::Fail) << mode;
        ASSERT_TRUE(outcome.error) << mode;
        EXPECT_NE(outcome.error->code, 0) << mode;
    }

    // Clearing the record first lets the empty shares() below prove that the unconnected target
    // posted nothing.
    site_->recorder().clear();
    auto unconnected = share(sample(), ShareTarget::QQ);
    EXPECT_EQ(unconnected.state, ShareResponseState::Fail);
    // QQ was never connected, so the client fails the share itself with code -1.
    EXPECT_EQ(unconnected.error->code, -1);
    EXPECT_TRUE(shares().empty());
}

// Keeps every request and response it is handed, in order, for the tests to inspect.
class RecordingWeChatDelegate : public WeChatDelegate {
public:
    void onReq(const WeChatRequest& r) override { requests.push_back(r); }
    void onResp(const WeChatResponse& r) override { responses.push_back(r); }
    std::vector<WeChatRequest> requests;
    std::vector<WeChatResponse> responses;
};

TEST_F(SharingClientTest, WeChatSendsPostAndTheAnswerComesBackThroughTheScheme) {
    auto delegate = std::make_shared<RecordingWeChatDelegate>();
    std::vector<std::string> replies;
    // Instead of leaving the app, each reply address is recorded and fed straight back through
    // handleOpenURL with the recording delegate.
    WeChatClient::setReplyRouteForTesting([&](const std::string& url) {
        replies.push_back(url);
        WeChatClient::handleOpenURL(url, delegate);
    });
    WeChatSendRequest text;
    text.text = "你好&x=1";
    text.scene = WeChatScene::Session;
    // sendReq returns once the request is sent; the response comes later through the reply route.
    ASSERT_TRUE(WeChatClient::sendReq(text));
    ASSERT_TRUE(RunLoop::runUntil([&] { return delegate->responses.size() == 1; }, 60));
    EXPECT_EQ(delegate->responses[0].kind, WeChatResponse::Kind::SendMessage);
    EXPECT_EQ(delegate->responses[0].errCode, 0);
    // rfind from position 0 is a prefix test: the reply uses the app id as its scheme with
    // sendresp as host.
    EXPECT_EQ(replies[0].rfind("wx1a2b3c4d5e6f7a8b://sendresp?", 0), 0u) << replies[0];

    site_->state().setMode("wechat", "fail");
    site_->state().setValue("wechatcode", "-2");
    // The message holds an ampersand and spaces, so it must survive encoding into the reply
    // address unchanged.
    site_->state().setValue("wechatmsg", "用户取消 & 返回");
    WeChatSendRequest card;
    card.bText = false;
    card.scene = WeChatScene::Timeline;
    card.message.title = "标题";
    card.message.description = "描述";
    card.message.thumbData = "THUMB";
    card.message.mediaObject = WeChatWebPage{"http://m.test/"};
    // This request sends a web page with a thumbnail to the timeline instead of text.
    ASSERT_TRUE(WeChatClient::sendReq(card));
    ASSERT_TRUE(RunLoop::runUntil([&] { return delegate->responses.size() == 2; }, 60));
    EXPECT_EQ(delegate->responses[1].errCode, -2);
    EXPECT_EQ(delegate->responses[1].errStr, "用户取消 & 返回");

    site_->state().setMode("wechat", "noanswer");
    ASSERT_TRUE(WeChatClient::sendReq(text));
    ASSERT_TRUE(RunLoop::runUntil([&] { return delegate->responses.size() == 3; }, 60));
    // With no answer from the site a response still arrives, carrying a non-zero error code.
    EXPECT_NE(delegate->responses[2].errCode, 0);

    auto all = shares();
    // All three sends were posted, including the one the site left unanswered.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]["target"], "wechat");
    EXPECT_EQ(all[0]["fields"]["appid"], "wx1a2b3c4d5e6f7a8b");
    // Session is posted as scene 0 and Timeline as 1.
    EXPECT_EQ(all[0]["fields"]["scene"], "0");
    EXPECT_EQ(all[0]["fields"]["type"], "text");
    EXPECT_EQ(all[0]["fields"]["text"], "你好&x=1");
    auto f = all[1]["fields"];
    EXPECT_EQ(f["scene"], "1");
    EXPECT_EQ(f["type"], "media");
    EXPECT_EQ(f["title"], "标题");
    EXPECT_EQ(f["description"], "描述");
    EXPECT_EQ(f["webpage_url"], "http://m.test/");
    // The thumbnail is posted by size: five, the length of THUMB.
    EXPECT_EQ(f["thumb"]["size"], 5);
}

TEST_F(SharingClientTest, WeChatSchemeAddressesBecomeRequestsAndResponses) {
    auto delegate = std::make_shared<RecordingWeChatDelegate>();
    const std::string s = "wx1a2b3c4d5e6f7a8b://";
    // Each address under the app's scheme is accepted, even one with an unknown host.
    EXPECT_TRUE(WeChatClient::handleOpenURL(s + "getreq", delegate));
    EXPECT_TRUE(WeChatClient::handleOpenURL(
        s + "showreq?title=%E6%A0%87%E9%A2%98&description=d&extinfo=e&thumb=AAECAw==", delegate));
    EXPECT_TRUE(WeChatClient::handleOpenURL(s + "launch", delegate));
    // An unknown host becomes a request of kind Other.
    EXPECT_TRUE(WeChatClient::handleOpenURL(s + "something", delegate));
    // resp is not sendresp, so it becomes a response of kind Other.
    EXPECT_TRUE(WeChatClient::handleOpenURL(s + "resp?errcode=0", delegate));
    ASSERT_EQ(delegate->requests.size(), 4u);
    EXPECT_EQ(delegate->requests[0].kind, WeChatRequest::Kind::GetMessage);
    EXPECT_EQ(delegate->requests[1].kind, WeChatRequest::Kind::ShowMessage);
    EXPECT_EQ(delegate->requests[1].message.title, "标题");
    // The base64 thumb parameter is decoded to four bytes.
    EXPECT_EQ(delegate->requests[1].message.thumbData.size(), 4u);
    EXPECT_EQ(delegate->requests[2].kind, WeChatRequest::Kind::Launch);
    EXPECT_EQ(delegate->requests[3].kind, WeChatRequest::Kind::Other);
    ASSERT_EQ(delegate->responses.size(), 1u);
    EXPECT_EQ(delegate->responses[0].kind, WeChatResponse::Kind::Other);

    // Other schemes are not WeChat's, also one that only begins the same way.
    EXPECT_FALSE(WeChatClient::handleOpenURL("wx1a2b3c4d5e6f7a8bX://getreq", delegate));
    EXPECT_FALSE(WeChatClient::handleOpenURL("QQ05FB8B52://x", delegate));
    // Neither rejected address reached the delegate.
    EXPECT_EQ(delegate->requests.size(), 4u);
}

}  // namespace
}  // namespace kit
