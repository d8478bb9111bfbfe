#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <httplib.h>
#include "kit/services/qq_login_screen.h"
#include "kit/ui/progress_hud.h"
#include "kit/ui/view_controller.h"
#include "kit/ui/window.h"
#include "kit/web/scripted_web_engine.h"
#include "member/RVQUser.h"
#include "tests/support/member_fixture.h"

namespace {

struct Call {
    bool status;
    std::optional<LoginData> data;
};

// Records every call of one completion.
struct Calls {
    std::vector<Call> list;
    LoginCompletion handler() {
        return [this](bool status, const std::optional<LoginData>& data) { list.push_back({status, data}); };
    }
};

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string parameterOf(const std::string& url, const std::string& name) {
    auto at = url.find(name + "=");
    if (at == std::string::npos) return {};
    auto end = url.find('&', at);
    return url.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

}  // namespace

class LoginRoadTest : public MemberSiteTest {
public:
    void SetUp() override {
        MemberSiteTest::SetUp();
        window_ = std::make_shared<kit::Window>();
        root_ = std::make_shared<kit::ViewController>();
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        user_ = std::make_shared<RVQUser>();
    }
    void TearDown() override {
        user_.reset();
        window_.reset();
        root_.reset();
        MemberSiteTest::TearDown();
    }

    std::shared_ptr<kit::QQLoginScreen> screen() {
        return std::dynamic_pointer_cast<kit::QQLoginScreen>(root_->presentedViewController());
    }
    kit::ScriptedWebEngine& engineOf(const std::shared_ptr<kit::QQLoginScreen>& s) {
        return *kit::ScriptedWebEngine::from(s->webView()->engine());
    }
    std::optional<std::string> newestMessage() {
        auto hud = kit::ProgressHUD::HUDForView(window_);
        return hud ? hud->labelText() : std::nullopt;
    }
    // The page sends the browser to the redirect address with this fragment.
    bool redirect(const std::shared_ptr<kit::QQLoginScreen>& s, const std::string& fragment) {
        auto& engine = engineOf(s);
        std::string state = parameterOf(engine.loads().at(0).url, "state");
        return engine.simulateNavigation("auth://www.qq.com#" + fragment + "&state=" + state,
                                         kit::NavigationType::Other);
    }

    std::shared_ptr<kit::Window> window_;
    std::shared_ptr<kit::ViewController> root_;
    std::shared_ptr<RVQUser> user_;
};

TEST_F(LoginRoadTest, AuthorisesInsideTheClientAndEndsWithTheProfile) {
    site().setValue("token", "TOKEN42");
    Calls first, second;
    user_->loginQQWithCompletionHandler(first.handler());
    auto firstScreen = screen();
    ASSERT_TRUE(firstScreen);
    auto session = user_->qqLoginSession();
    user_->loginQQWithCompletionHandler(second.handler());
    auto secondScreen = screen();
    ASSERT_TRUE(secondScreen);
    EXPECT_NE(firstScreen, secondScreen) << "authorisation is asked for again";
    EXPECT_EQ(user_->qqLoginSession(), session) << "the session is made once";
    EXPECT_EQ(*user_->permissions(), (std::vector<std::string>{"get_user_info", "get_simple_userinfo", "add_share"}));

    std::string authorize = engineOf(secondScreen).loads().at(0).url;
    EXPECT_EQ(authorize.rfind(base() + "/oauth2.0/authorize?", 0), 0u) << authorize;
    EXPECT_EQ(parameterOf(authorize, "client_id"), "100371282");
    EXPECT_EQ(parameterOf(authorize, "response_type"), "token");
    EXPECT_EQ(parameterOf(authorize, "redirect_uri"), "auth%3A%2F%2Fwww.qq.com");
    EXPECT_EQ(parameterOf(authorize, "scope"), "get_user_info%2Cget_simple_userinfo%2Cadd_share");

    EXPECT_FALSE(redirect(secondScreen, "access_token=TOKEN42&expires_in=7776000")) << "the redirect is never loaded";
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !second.list.empty(); }, 5));
    EXPECT_TRUE(first.list.empty()) << "a replaced completion is never called";
    ASSERT_EQ(second.list.size(), 1u);
    EXPECT_TRUE(second.list[0].status);
    const std::string openId = site().value("openid");
    const LoginData expected{{"QQToken", "TOKEN42"},
                             {"QQNickName", "咔咔玩家"},
                             {"QQOpenID", openId},
                             {"QQFigureUrl", base() + "/avatar.png?size=40"}};
    EXPECT_EQ(second.list[0].data, expected);
    EXPECT_EQ(newestMessage(), "登录成功");

    auto& defaults = kit::UserDefaults::standard();
    EXPECT_EQ(defaults.stringForKey("QQToken"), "TOKEN42");
    EXPECT_EQ(defaults.stringForKey("QQOpenID"), openId);
    EXPECT_EQ(defaults.stringForKey("QQNickName"), "咔咔玩家");
    auto expiry = defaults.dateForKey("QQExpirationDate");
    ASSERT_TRUE(expiry);
    EXPECT_NEAR(expiry->secondsSince1970, secondsNow() + 7776000, 60);
    EXPECT_TRUE(user_->loadSavedSession());

    auto profile = requests("/user/get_user_info");
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile[0]["query"], "access_token=TOKEN42&oauth_consumer_key=100371282&openid=" + openId);
}

TEST_F(LoginRoadTest, FailuresReportNoAndTheirMessage) {
    struct Case {
        std::string name;
        std::function<void(LoginRoadTest&, const std::shared_ptr<kit::QQLoginScreen>&)> act;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"close button", [](LoginRoadTest&, const auto& s) { s->closeButton()->sendActionsForControlEvents(kit::ControlEventTouchUpInside); }, "登录取消"},
        {"denied", [](LoginRoadTest& t, const auto& s) { t.redirect(s, "error=access_denied&error_description=x"); }, "登录失败"},
        {"foreign state", [](LoginRoadTest& t, const auto& s) {
             t.engineOf(s).simulateNavigation("auth://www.qq.com#access_token=T&expires_in=1&state=other", kit::NavigationType::Other);
         }, "登录失败"},
        {"page unreachable", [](LoginRoadTest& t, const auto& s) {
             t.engineOf(s).queueLoadOutcome(kit::ScriptedWebEngine::Outcome::fail(kit::URLErrorCode::NotConnectedToInternet));
             t.engineOf(s).simulateLinkClick(t.base() + "/oauth2.0/authorize?x=1");
         }, "登录失败"},
        {"open id unreachable", [](LoginRoadTest& t, const auto& s) {
             t.site().setMode("me", "noanswer");
             t.redirect(s, "access_token=T&expires_in=1");
         }, "登录失败"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::UserDefaults::standard().setString("QQOpenID", std::string("EARLIER"));
        Calls calls;
        user_->loginQQWithCompletionHandler(calls.handler());
        auto s = screen();
        ASSERT_TRUE(s);
        c.act(*this, s);
        ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !calls.list.empty(); }, 5));
        EXPECT_EQ(newestMessage(), c.message);
        // The screen and the message go away.
        kit::RunLoop::runUntil([&] { return !newestMessage() && !screen(); }, 30);
        ASSERT_EQ(calls.list.size(), 1u);
        EXPECT_FALSE(calls.list[0].status);
        EXPECT_FALSE(calls.list[0].data);
        EXPECT_FALSE(newestMessage());
        EXPECT_FALSE(screen());
        EXPECT_EQ(kit::UserDefaults::standard().stringForKey("QQOpenID"), "EARLIER");
    }
}

// The profile answer as the login client hands it over.
TEST_F(LoginRoadTest, ProfileAnswerBuildsTheLoginDataCutAtTheFirstMissingValue) {
    struct Case {
        std::string name;
        int ret;
        std::string answer;
        std::optional<std::string> nickname, figure;
        LoginData data;
        size_t userInfoPairs;
    };
    // clang-format off
    const Case cases[] = {
        {"both", 0, R"({"ret":0,"msg":"","nickname":"咔咔","figureurl_qq_1":"http://f/1"})", "咔咔", "http://f/1",
         {{"QQToken", "T"}, {"QQNickName", "咔咔"}, {"QQOpenID", "O"}, {"QQFigureUrl", "http://f/1"}}, 4},
        {"no nickname", 0, R"({"ret":0,"figureurl_qq_1":"http://f/1"})", std::nullopt, "http://f/1",
         {{"QQToken", "T"}}, 2},
        {"error code", 100030, R"({"ret":100030,"nickname":"咔咔","figureurl_qq_1":"http://f/1"})", std::nullopt,
         std::nullopt, {{"QQToken", "T"}}, 0},
        {"nickname not text", 0, R"({"ret":0,"nickname":null,"figureurl_qq_1":"http://f/1"})", std::nullopt,
         "http://f/1", {{"QQToken", "T"}}, 3},
    };
    // clang-format on
    auto& defaults = kit::UserDefaults::standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setString("QQToken", std::string("T"));
        defaults.setString("QQOpenID", std::string("O"));
        defaults.setString("QQNickName", std::string("stale"));
        Calls calls;
        user_->loginQQWithCompletionHandler(calls.handler());
        user_->showStatusString("请稍候...", 10.0);
        user_->getUserInfoResponse(c.ret, kit::JSONValue::parseObject(c.answer));
        ASSERT_EQ(calls.list.size(), 1u);
        EXPECT_TRUE(calls.list[0].status);
        EXPECT_EQ(calls.list[0].data, c.data);
        EXPECT_EQ(user_->userInfo().size(), c.userInfoPairs);
        EXPECT_EQ(defaults.stringForKey("QQNickName"), c.nickname);
        EXPECT_EQ(defaults.stringForKey("QQFigureUrl"), c.figure);
        EXPECT_EQ(newestMessage(), "登录成功") << "the wait message went first";
        // The completion stays: a second answer reaches it again.
        user_->getUserInfoResponse(c.ret, kit::JSONValue::parseObject(c.answer));
        EXPECT_EQ(calls.list.size(), 2u);
        while (kit::ProgressHUD::hideHUDForView(window_, false)) {}
    }
    defaults.removeObject("QQToken");
    Calls calls;
    user_->loginQQWithCompletionHandler(calls.handler());
    user_->getUserInfoResponse(0, kit::JSONValue::parseObject(R"({"ret":0,"nickname":"n","figureurl_qq_1":"f"})"));
    EXPECT_EQ(calls.list.at(0).data, LoginData{}) << "no token leaves the data empty";
}

TEST_F(LoginRoadTest, EveryMessageHidesTheNewestOverlayWhenItsTimeIsUp) {
    // Far apart, so a slow machine still sees the state between the two hides.
    user_->showStatusString("first", 0.3);
    user_->showStatusString("second", 3);
    EXPECT_EQ(newestMessage(), "second");
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return newestMessage() != "second"; }, 2.5));
    EXPECT_EQ(newestMessage(), "first") << "the first hide took the newest message";
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return !newestMessage(); }, 6));

    // Messages go to the last window of the application.
    auto later = std::make_shared<kit::Window>();
    later->makeKeyAndVisible();
    window_->makeKeyAndVisible();
    user_->showStatusString("登录失败");
    EXPECT_TRUE(kit::ProgressHUD::HUDForView(later));
    EXPECT_FALSE(newestMessage());
}

TEST_F(LoginRoadTest, LoginAddressCarriesTheEscapedSessionValues) {
    user_->setUserInfo({{"nickname", "咔 咔"}});
    auto session = user_->qqLoginSession();
    session->setAccessToken(std::string("T K"));
    session->setOpenId(std::nullopt);
    std::string url = user_->composeLoginUrl("http://a/b?c=1");
    // The site reads a "qqlogin" parameter: only what may not stand in an address is escaped.
    std::string expected = "http://127.0.0.1:" + std::to_string(port_) +
                           "/app/qq/android/?type=login&ckurl=http://a/b?c=1&phoneid=1&did=" + user_->getUUID() +
                           "&qqlogin=%7B%22token%22:%22T%2520K%22,%22openid%22:%22(null)%22,"
                           "%22nickname%22:%22%E5%92%94%20%E5%92%94%22%7D";
    EXPECT_EQ(url, expected);
}

// A login session set from outside comes without the permission list: the
// login still asks for the client's three permissions.
TEST_F(LoginRoadTest, SessionSetFromOutsideAuthorisesWithThePermissions) {
    auto delegate = std::make_shared<RVQUser>();
    user_->setQqLoginSession(kit::QQLoginSession::make("100371282", user_));
    EXPECT_FALSE(user_->permissions());
    Calls calls;
    user_->loginQQWithCompletionHandler(calls.handler());
    auto s = screen();
    ASSERT_TRUE(s);
    EXPECT_EQ(parameterOf(engineOf(s).loads().at(0).url, "scope"), "get_user_info%2Cget_simple_userinfo%2Cadd_share");
}

// An answer that names no authorisation is nobody's: neither the login
// screen's redirect nor an address handed in by another program logs in.
TEST_F(LoginRoadTest, AnswerWithoutStateIsRefused) {
    site().setValue("token", "TT");
    struct Case {
        const char* name;
        std::function<void(LoginRoadTest&, const std::shared_ptr<kit::QQLoginScreen>&)> act;
    };
    // clang-format off
    const Case cases[] = {
        {"redirect", [](LoginRoadTest& t, const auto& s) {
             t.engineOf(s).simulateNavigation("auth://www.qq.com#access_token=TT&expires_in=60", kit::NavigationType::Other);
         }},
        {"incoming address", [](LoginRoadTest&, const auto&) {
             kit::QQLoginSession::handleOpenURL("tencent100371282://qzapp#access_token=TT&expires_in=60");
         }},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        user_->loginQQWithCompletionHandler(calls.handler());
        auto s = screen();
        ASSERT_TRUE(s);
        c.act(*this, s);
        ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !calls.list.empty(); }, 5));
        kit::RunLoop::runFor(0.3);
        ASSERT_EQ(calls.list.size(), 1u);
        EXPECT_FALSE(calls.list[0].status);
        EXPECT_FALSE(kit::UserDefaults::standard().stringForKey("QQToken"));
        EXPECT_TRUE(requests("/oauth2.0/me").empty());
    }
}

// A second login started while the first one's open id is on its way: the
// first answer is dropped, each login ends with its own result, and the screen
// on top closes.
TEST_F(LoginRoadTest, SecondLoginDuringTheOpenIdRequestGetsItsOwnResult) {
    // QQ's open id service, holding its answer to the first token until told.
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    httplib::Server qq;
    qq.Get("/oauth2.0/me", [&](const httplib::Request& req, httplib::Response& res) {
        std::string token = req.get_param_value("access_token");
        if (token == "FIRST") {
            std::unique_lock lock(mutex);
            cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
        }
        res.set_content("callback( {\"client_id\":\"100371282\",\"openid\":\"OPEN-" + token + "\"} );",
                        "text/javascript");
    });
    qq.Get("/user/get_user_info", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"ret\":0,\"nickname\":\"n\"}", "application/json");
    });
    int qqPort = qq.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { qq.listen_after_bind(); });
    kit::Config::setForTesting("qq.apiBase", "http://127.0.0.1:" + std::to_string(qqPort));

    std::vector<std::pair<std::string, Call>> calls;
    auto handler = [&](std::string name) {
        return [&calls, name](bool status, const std::optional<LoginData>& data) {
            calls.push_back({name, {status, data}});
        };
    };
    user_->loginQQWithCompletionHandler(handler("first"));
    auto firstScreen = screen();
    ASSERT_TRUE(firstScreen);
    redirect(firstScreen, "access_token=FIRST&expires_in=60");
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return !firstScreen->presentingViewController(); }, 5));

    user_->loginQQWithCompletionHandler(handler("second"));
    auto secondScreen = screen();
    ASSERT_TRUE(secondScreen);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    kit::RunLoop::runFor(1.0);  // the first answer arrives and must change nothing
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(secondScreen->presentingViewController()) << "the second screen still shows";

    redirect(secondScreen, "access_token=SECOND&expires_in=60");
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !calls.empty(); }, 10));
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return !secondScreen->presentingViewController(); }, 5));
    EXPECT_EQ(calls[0].first, "second");
    EXPECT_TRUE(calls[0].second.status);
    EXPECT_EQ(loginValue(calls[0].second.data, "QQToken"), "SECOND");
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("QQOpenID"), "OPEN-SECOND");

    // Also a close: the screen on top goes, and its login ends as cancelled.
    calls.clear();
    user_->loginQQWithCompletionHandler(handler("third"));
    auto thirdScreen = screen();
    ASSERT_TRUE(thirdScreen);
    thirdScreen->closeButton()->sendActionsForControlEvents(kit::ControlEventTouchUpInside);
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return !thirdScreen->presentingViewController(); }, 5));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].second.status);

    qq.stop();
    serving.join();
}

TEST_F(LoginRoadTest, IncomingCallbackAddressesOfTheQQSchemes) {
    EXPECT_TRUE(kit::QQLoginSession::canHandleOpenURL("tencent100371282://qzapp/mqzone/0?x=1"));
    EXPECT_FALSE(kit::QQLoginSession::canHandleOpenURL("tencent1003712820://x"));
    EXPECT_FALSE(kit::QQLoginSession::handleOpenURL("tencent100371282://x#access_token=T")) << "no login in progress";
    EXPECT_EQ(kit::QQApiInterface::messagingScheme("100371282"), "QQ05FB8B52");
    EXPECT_TRUE(kit::QQApiInterface::handleOpenURL("QQ05FB8B52://response_from_qq?type=1&error=0", user_));
    EXPECT_FALSE(kit::QQApiInterface::handleOpenURL("wx123://x", user_));

    site().setValue("token", "TT");
    Calls calls;
    user_->loginQQWithCompletionHandler(calls.handler());
    auto s = screen();
    std::string state = parameterOf(engineOf(s).loads().at(0).url, "state");
    EXPECT_TRUE(
        kit::QQLoginSession::handleOpenURL("tencent100371282://qzapp#access_token=TT&expires_in=60&state=" + state));
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !calls.list.empty(); }, 5));
    EXPECT_TRUE(calls.list[0].status);
    EXPECT_EQ(loginValue(calls.list[0].data, "QQToken"), "TT");
}
