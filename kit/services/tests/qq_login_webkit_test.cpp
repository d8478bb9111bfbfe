// The QQ login screen on the real web engine against the local site: the site's
// redirect to the registered address ends the authorisation inside the client.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include "devsite/site.h"
#include "devsite/state.h"
#include "kit/foundation/config.h"
#include "kit/foundation/run_loop.h"
#include "kit/services/qq_login.h"
#include "kit/services/qq_login_screen.h"
#include "kit/ui/application.h"
#include "kit/ui/view_controller.h"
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

}  // namespace

TEST(QQLoginOnWebKit, ConsentEndsInsideTheClientWithTokenOpenIdAndProfile) {
    char dir[] = "/tmp/kelva-qqlogin-XXXXXX";
    std::string home = mkdtemp(dir);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CACHE_HOME", home.c_str(), 1);
    if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    gtk_init();
    kit::WebKitWebEngine::install();

    devsite::Site site;
    int port = site.start(0);
    ASSERT_GT(port, 0);
    site.state().setMode("authorize", "auto");
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    kit::Config::setForTesting("qq.apiBase", base);
    kit::Config::setForTesting("qq.appId", "100371282");
    kit::Config::setForTesting("qq.redirectUri", "auth://www.qq.com");

    auto window = std::make_shared<kit::Window>();
    auto root = std::make_shared<kit::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    auto results = std::make_shared<Results>();
    auto session = kit::QQLoginSession::make("100371282", results);
    ASSERT_TRUE(session->authorize({"get_user_info", "get_simple_userinfo", "add_share"}));
    auto screen = session->screen();
    ASSERT_TRUE(screen);
    GtkWidget* gtkWindow = gtk_window_new();
    gtk_window_set_child(GTK_WINDOW(gtkWindow), kit::WebKitWebEngine::from(screen->webView()->engine())->widget());
    gtk_window_present(GTK_WINDOW(gtkWindow));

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

    gtk_window_destroy(GTK_WINDOW(gtkWindow));
    session.reset();
    window.reset();
    kit::Application::shared().resetForTesting();
    kit::setWebEngineFactory({});
    site.stop();
}
