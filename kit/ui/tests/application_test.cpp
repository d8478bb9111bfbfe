/*
 * Tests the shared Application against a delegate that records every callback as a short string,
 * so a whole call sequence can be compared in one EXPECT_EQ. The tests cover the lifecycle,
 * activation driven by window events, incoming and outgoing URLs, remote notification
 * registration, termination through an exit hook, and the window list with its key window. `app`
 * refers to the single process-wide Application rather than a fixture-owned one. For that reason
 * SetUp installs a fresh recorder before each test and TearDown calls resetForTesting after it.
 */
#include <gtest/gtest.h>
#include "kit/foundation/run_loop.h"
#include "kit/ui/application.h"
#include "kit/ui/window.h"

namespace kit {
namespace {

// Argument sizes are folded into the recorded string, so one launch option reads "launch(1)" and a
// three-byte token reads "token(3)".
class ApplicationRecordingDelegate : public ApplicationDelegate {
public:
    std::vector<std::string> calls;
    bool didFinishLaunchingWithOptions(Application&, const LaunchOptions& options) override {
        calls.push_back("launch(" + std::to_string(options.size()) + ")");
        return true;
    }
    void applicationDidBecomeActive(Application&) override { calls.push_back("active"); }
    void applicationWillResignActive(Application&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { calls.push_back("foreground"); }
    void didFailToRegisterForRemoteNotificationsWithError(Application&, const std::string&) override {
        calls.push_back("registrationFailed");
    }
    void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::vector<std::uint8_t>& t) override {
        calls.push_back("token(" + std::to_string(t.size()) + ")");
    }
    // When no source is given the record says "(null)". rfind with position 0 can only match at
    // the start, so this is a prefix test: only URLs beginning with that text are accepted.
    bool openURL(Application&, const std::string& url, const std::optional<std::string>& source) override {
        calls.push_back("open " + url + " from " + source.value_or("(null)"));
        return url.rfind("tencent", 0) == 0;
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { app.setDelegate(delegate); }
    void TearDown() override { app.resetForTesting(); }
    Application& app = Application::shared();
    std::shared_ptr<ApplicationRecordingDelegate> delegate = std::make_shared<ApplicationRecordingDelegate>();
};

// The second becomeActive adds nothing because the state is already Active. enterBackground from
// Active records "resign" before "background", so the six steps still give six records.
TEST_F(ApplicationTest, LifeCycleEventsReachTheDelegateInOrder) {
    EXPECT_TRUE(app.launch({{"key", "value"}}));
    app.becomeActive();
    app.becomeActive();     // already active: nothing new
    app.enterBackground();  // resigns first
    app.enterForeground();
    app.becomeActive();
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"launch(1)", "active", "resign", "background", "foreground", "active"}));
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);
}

// Focus moving away and back is no activation: only showing the window and
// restoring it from the minimised state are.
TEST_F(ApplicationTest, WindowEventsMakeTheClientActiveOncePerShowOrRestore) {
    // Trace: windowShown activates, and the three unminimised focus changes add nothing. The first
    // minimise resigns and backgrounds, and its repeat adds nothing. The first restore foregrounds
    // and activates, and its repeat adds nothing. enterBackground resigns and backgrounds, and
    // windowShown foregrounds and activates again, for ten records in all.
    app.launch();
    app.windowShown();
    for (int i = 0; i < 3; ++i) app.windowMinimised(false);  // focus changes update the state too
    app.windowMinimised(true);
    app.windowMinimised(true);
    app.windowMinimised(false);
    app.windowMinimised(false);
    app.enterBackground();  // hidden
    app.windowShown();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"launch(0)", "active", "resign", "background", "foreground",
                                                         "active", "resign", "background", "foreground", "active"}));
}

TEST_F(ApplicationTest, IncomingURLsAndOpeningAddresses) {
    // The first URL comes with a source and passes the delegate's prefix test. The second comes
    // with none, so its record ends "from (null)" and the delegate returns false.
    EXPECT_TRUE(app.handleIncomingURL("tencent100371282://qzapp", std::string("com.tencent.mqq")));
    EXPECT_FALSE(app.handleIncomingURL("kelvacallback://x"));
    EXPECT_EQ(delegate->calls.back(), "open kelvacallback://x from (null)");

    std::vector<std::string> opened;
    // Outgoing URLs go through the injected opener. The empty string returns false without
    // reaching it, which is why `opened` holds one address.
    app.setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(app.openURL("http://example.com/"));
    EXPECT_FALSE(app.openURL("")) << "nothing to open";
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/"}));
}

TEST_F(ApplicationTest, RemoteRegistrationWithAndWithoutARegistrar) {
    // runUntil pumps the run loop for up to 30 until the delegate hears something, which lets the
    // failure be reported after registerForRemoteNotificationTypes returns.
    app.registerForRemoteNotificationTypes(RemoteNotificationTypeBadge | RemoteNotificationTypeAlert);
    EXPECT_TRUE(RunLoop::runUntil([&] { return !delegate->calls.empty(); }, 30));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"registrationFailed"}));

    // This registrar delivers the token during the call, so no run-loop wait follows. The
    // registered types then equal the latest request, Sound, not the earlier Badge | Alert.
    app.setRemoteRegistrar([&](unsigned) { app.deliverDeviceToken({1, 2, 3}); });
    app.registerForRemoteNotificationTypes(RemoteNotificationTypeSound);
    EXPECT_EQ(delegate->calls.back(), "token(3)");
    EXPECT_EQ(app.registeredRemoteNotificationTypes(), RemoteNotificationTypeSound);
}

TEST_F(ApplicationTest, TerminateGoesThroughTheExitHook) {
    int status = -1;
    // terminateWithoutExit passes the status to the hook. terminate is checked with EXPECT_EXIT,
    // which runs it in a child process that must exit with status 0.
    app.setExitHook([&](int s) { status = s; });
    app.terminateWithoutExit(3);
    EXPECT_EQ(status, 3);
    EXPECT_EXIT(app.terminate(0), ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationTest, WindowsInOrderAndTheKeyWindow) {
    // Windows join the application's list in the order they are first shown. Showing `first` again
    // makes it key without moving or duplicating it. Removing the key window hands key status to
    // the one that remains.
    auto first = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto second = std::make_shared<Window>(Rect(0, 0, 320, 480));
    first->makeKeyAndVisible();
    second->makeKeyAndVisible();
    first->makeKeyAndVisible();
    EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<Window>>{first, second}));
    EXPECT_EQ(app.keyWindow(), first);
    EXPECT_TRUE(first->isKeyWindow());
    app.removeWindow(*first);
    EXPECT_EQ(app.keyWindow(), second);
}

}  // namespace
}  // namespace kit
