// The QQ login screen on the real web engine against the local site: the site's
// redirect to the registered address ends the authorisation inside the client.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "kit/foundation/paths.h"
#include "kit/foundation/text.h"
#include "devsite/site.h"
#include "devsite/state.h"
#include "kit/foundation/config.h"
#include "kit/foundation/run_loop.h"
#include "kit/services/qq_login.h"
#include "kit/services/qq_login_screen.h"
#include "kit/ui/application.h"
#include "kit/ui/view_controller.h"
#include "kit/ui/web_view.h"
#include "kit/ui/window.h"
#include "kit/web/webkit_web_engine.h"

namespace {

struct Results : kit::QQLoginDelegate {
    std::vector<std::string> events;
    std::optional<kit::JSONValue> profile;
    void qqDidLogin() override { events.push_back("login"); }
    void qqDidNotLogin(bool cancelled) override { events.push_back(cancelled ? "cancelled" : "not done"); }
    void qqDidNotNetWork() override { events.push_back("no network"); }
    void getUserInfoResponse(int ret, const std::optional<kit::JSONValue>& fields) override {
        events.push_back("profile " + std::to_string(ret));
        profile = fields;
    }
};


class QQLoginOnWebKit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char dir[] = "/tmp/kelva-qqlogin-XXXXXX";
        home = mkdtemp(dir);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_CACHE_HOME", home.c_str(), 1);
        kit::Paths::setDataDir(home + "/data");
        if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
        gtk_init();
        kit::WebKitWebEngine::install();
    }
    static void TearDownTestSuite() { kit::setWebEngineFactory({}); }

    void SetUp() override {
        port = site.start(0);
        ASSERT_GT(port, 0);
        site.state().setMode("authorize", "auto");
        base = "http://127.0.0.1:" + std::to_string(port);
        kit::Config::setForTesting("qq.apiBase", base);
        kit::Config::setForTesting("qq.appId", "100371282");
        kit::Config::setForTesting("qq.redirectUri", "auth://www.qq.com");
        window = std::make_shared<kit::Window>();
        root = std::make_shared<kit::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        if (gtkWindow) gtk_window_destroy(GTK_WINDOW(gtkWindow));
        session.reset();
        window.reset();
        kit::Application::shared().resetForTesting();
        site.stop();
    }

    // Starts the authorisation and shows its web view in a window of its own.
    void authorize() {
        session = kit::QQLoginSession::make("100371282", results);
        ASSERT_TRUE(session->authorize({"get_user_info", "get_simple_userinfo", "add_share"}));
        auto screen = session->screen();
        ASSERT_TRUE(screen);
        gtkWindow = gtk_window_new();
        gtk_window_set_child(GTK_WINDOW(gtkWindow), kit::WebKitWebEngine::from(screen->webView()->engine())->widget());
        gtk_window_present(GTK_WINDOW(gtkWindow));
    }

    // Every file under the test's home (WebKit's defaults and the client's
    // folders alike) that holds `text`.
    static std::vector<std::string> filesHolding(const std::string& text) {
        std::vector<std::string> found;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(home, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::string content((std::istreambuf_iterator<char>(in)), {});
            if (content.find(text) != std::string::npos) found.push_back(it->path().string());
        }
        return found;
    }

    static inline std::string home;
    devsite::Site site;
    int port = 0;
    std::string base;
    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::ViewController> root;
    std::shared_ptr<Results> results = std::make_shared<Results>();
    std::shared_ptr<kit::QQLoginSession> session;
    GtkWidget* gtkWindow = nullptr;
};

TEST_F(QQLoginOnWebKit, ConsentEndsInsideTheClientWithTokenOpenIdAndProfile) {
    authorize();
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !results->events.empty(); }, 30));
    EXPECT_EQ(results->events, std::vector<std::string>{"login"});
    EXPECT_EQ(session->accessToken(), site.state().value("token"));
    EXPECT_EQ(session->openId(), site.state().value("openid"));
    EXPECT_TRUE(session->isSessionValid());

    ASSERT_TRUE(session->getUserInfo());
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return results->events.size() == 2; }, 10));
    EXPECT_EQ(results->events.back(), "profile 0");
    ASSERT_TRUE(results->profile);
    EXPECT_EQ(results->profile->member("nickname")->string(), site.state().value("nickname"));
}

// The authorisation's answer carries the token in its redirect; a site that
// lets it be cached must not leave the token in any file.
TEST_F(QQLoginOnWebKit, CacheableAnswerLeavesNoTokenOnDisk) {
    const std::string token = "TOKEN-" + kit::makeUUID();
    site.state().setValue("token", token);
    site.state().setMode("authorize-answer", "cacheable");
    authorize();
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !results->events.empty(); }, 30));
    EXPECT_EQ(results->events, std::vector<std::string>{"login"});
    gtk_window_destroy(GTK_WINDOW(gtkWindow));
    gtkWindow = nullptr;
    session.reset();
    // WebKit writes its cache a little later. A cacheable page loaded now in a view
    // that keeps its data shows when it has (its address reaches the disk); by then
    // the login's answer would have too.
    const std::string marker = kit::makeUUID();
    auto keeping = kit::WebView::make({0, 0, 320, 460});
    kit::URLRequest request;
    request.url = base + "/cookie/set?name=n&value=v&marker=" + marker;
    keeping->loadRequest(request);
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !filesHolding(marker).empty(); }, 30)) << "WebKit kept nothing";
    EXPECT_EQ(filesHolding(token), std::vector<std::string>{});
}

// A redirect that names no authorisation is refused on the real engine too.
TEST_F(QQLoginOnWebKit, AnswerWithoutStateIsRefused) {
    site.state().setMode("authorize-answer", "nostate");
    authorize();
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !results->events.empty(); }, 30));
    EXPECT_EQ(results->events, std::vector<std::string>{"not done"});
    EXPECT_FALSE(session->accessToken());
    EXPECT_FALSE(session->screen());
}

}  // namespace
