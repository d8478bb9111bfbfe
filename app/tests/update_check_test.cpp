/*
 * Tests the update check in two layers: the rules it is built from (version order, message
 * splitting, reading a description, deciding whether and how to prompt) are called directly, and
 * whole checks fetch from a loopback server and inspect the alert views added to a real window.
 * The fixture points the configured update host at that server, fixes the client version at "1.5"
 * and records each address the application is asked to open instead of opening it. gHasNewVersion
 * is shared by every check, so each test and rule case sets it first and clears it afterwards.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "member/session_values.h"
#include "app/update_check.h"
#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/run_loop.h"
#include "tests/support/loopback_server.h"
#include "kit/ui/alert_handlers.h"
#include "kit/ui/application.h"
#include "kit/ui/screen.h"
#include "kit/ui/view.h"
#include "kit/ui/window.h"

namespace {

// Matches the default title of UpdateDescription and shows that defaults came through.
const std::string kDefaultTitle = "咔咔玩家圈升级了";

// The update element must be a direct child of the root; root only changes the outer element's
// name.
std::string description(const std::string& items, const std::string& root = "versioninfo") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + "><update>" + items + "</update></" + root + ">";
}

TEST(UpdateCheckRulesTest, VersionsCompareAsPlainStrings) {
    struct Case {
        std::string version, current;
        bool newer;
    };
    // Byte-wise order: "1.10" loses to "1.9" because '1' < '9' at the third character, "2.0" beats
    // "10.0" on its first, a longer string with the same start is newer, and an empty version is
    // never newer.
    const Case cases[] = {
        {"1.10", "1.9", false}, {"2.0", "10.0", true}, {"1.0.1", "1.0", true},
        {"1.0", "1.0", false},  {"", "1.0", false},    {"1.0", "0.9", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateCheck::isNewer(c.version, c.current), c.newer) << c.version << " vs " << c.current;
}

TEST(UpdateCheckRulesTest, MessageSplitsTheTextAtEscapedAmpersands) {
    struct Case {
        std::string text, message;
    };
    // Only the exact text "&amp;" splits; other entities and a bare "&" pass through unchanged,
    // two separators in a row give an empty line, and even empty text ends in one line break.
    const Case cases[] = {
        {"", "\n"},
        {"修复问题&amp;新增功能", "修复问题\n新增功能\n"},
        {"a&amp;&amp;b", "a\n\nb\n"},
        {"a &lt;b&gt; &#20320; & c", "a &lt;b&gt; &#20320; & c\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateCheck::messageFromText(c.text), c.message) << c.text;
}

TEST(UpdateCheckRulesTest, DescriptionItemsFollowTheReadingRules) {
    const UpdateDescription defaults;
    {
        // The first of two version elements wins ("2.0"), and entities stay as written, so the
        // address and text still hold "&amp;" for messageFromText and the opener.
        auto d = UpdateCheck::readDescription(
            description("<title>新版</title><version value=\"2.0\"/><version value=\"3.0\"/><minversion value=\"1.5\"/>"
                        "<url value=\"http://h/get?a=1&amp;b=2\"/><text>一&amp;二</text>"
                        "<button1 value=\"go\"/><button2 value=\"later\"/>"));
        EXPECT_EQ(d.version, "2.0");
        EXPECT_EQ(d.minversion, "1.5");
        EXPECT_EQ(d.url, "http://h/get?a=1&amp;b=2");
        EXPECT_EQ(d.title, "新版");
        EXPECT_EQ(d.text, "一&amp;二");
        EXPECT_EQ(d.button1, "go");
        EXPECT_EQ(d.button2, "later");
    }
    {  // present but empty gives "", missing keeps the default
        auto d = UpdateCheck::readDescription(description("<version/><title></title><button1 value=\"\"/>"));
        EXPECT_EQ(d.version, "");
        EXPECT_EQ(d.title, "");
        EXPECT_EQ(d.button1, "");
        EXPECT_EQ(d.minversion, defaults.minversion);
        EXPECT_EQ(d.button2, defaults.button2);
    }
    {  // bytes that are no UTF-8 become replacement characters; white space stays
        auto d = UpdateCheck::readDescription(
            description("<title>  </title><text>\xE6\x96\xB0\xFF\xE7\x89</text><button1 value=\"\xC0go\"/>"));
        EXPECT_EQ(d.title, "  ");
        EXPECT_EQ(d.text, "新\uFFFD\uFFFD\uFFFD");
        EXPECT_EQ(d.button1, "\uFFFDgo");
    }
    // Each body leaves every field at its default: no body, text that is not XML, a bare "&", a
    // second root, trailing text, and an update element that is the root itself or sits deeper
    // than a direct child of it.
    const std::optional<std::string> allDefaults[] = {
        std::nullopt,
        "not xml",
        "<versioninfo><update><version value=\"9.0\"/><text>A & B</text></update></versioninfo>",
        "<versioninfo><update><version value=\"9.0\"/></update></versioninfo><versioninfo/>",
        "<versioninfo><update><version value=\"9.0\"/></update></versioninfo>trailing",
        "<update><version value=\"9.0\"/></update>",                                          // root named update
        "<versioninfo><info><update><version value=\"9.0\"/></update></info></versioninfo>",  // not a direct child
    };
    for (const auto& body : allDefaults) {
        auto d = UpdateCheck::readDescription(body);
        EXPECT_EQ(d.version, defaults.version) << body.value_or("(no body)");
        EXPECT_EQ(d.title, kDefaultTitle);
    }
}

// evaluate sets gHasNewVersion when the version is newer and forces, by dropping button2, when
// current is at or below minversion in string order; it prompts whenever the flag is set, even if
// this description is not newer.
TEST(UpdateCheckRulesTest, NewerVersionsSetTheFlagAndForceUpToMinversion) {
    struct Case {
        const char* name;
        std::string version, minversion, current;
        bool hadNewVersion;
        bool prompt, forced;
    };
    // The failed-fetch case uses the defaults ("1.0" for both) against "0.9": newer, and "0.9" <=
    // "1.0" forces. An empty minversion never forces because "1.5" <= "" is false.
    const Case cases[] = {
        {"newer, current above minversion", "2.0", "1.0", "1.5", false, true, false},
        {"newer, current equal to minversion", "2.0", "1.5", "1.5", false, true, true},
        {"newer, current below minversion", "2.0", "1.8", "1.5", false, true, true},
        {"failed fetch against 0.9", "1.0", "1.0", "0.9", false, true, true},
        {"equal, nothing found before", "1.5", "1.0", "1.5", false, false, false},
        {"equal, newer found before", "1.5", "1.5", "1.5", true, true, false},
        {"empty minversion never forces", "2.0", "", "1.5", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own flag value, since evaluate only ever sets it to true.
        gHasNewVersion = c.hadNewVersion;
        UpdateDescription d;
        d.version = c.version;
        d.minversion = c.minversion;
        auto prompt = UpdateCheck::evaluate(d, c.current);
        EXPECT_EQ(prompt.has_value(), c.prompt);
        // The flag ends true exactly when a prompt is returned.
        EXPECT_EQ(gHasNewVersion, c.prompt);
        if (prompt) {
            EXPECT_EQ(!prompt->button2.has_value(), c.forced);
            EXPECT_EQ(prompt->title, kDefaultTitle);
            EXPECT_EQ(prompt->button1, "体验新版");
        }
    }
    // Leaves the flag clear for the tests that follow.
    gHasNewVersion = false;
}

// Whole checks against a loopback update host, with a model window for the prompt.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        gHasNewVersion = false;
        kit::View::setAnimationsImmediate(true);
        window = std::make_shared<kit::Window>(kit::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        // The opener only records addresses, so tapping a first button opens nothing on the
        // machine.
        kit::Application::shared().setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // descriptionURL reads this host on each call, so every check here fetches from the
        // loopback server.
        kit::Config::setForTesting("hosts.update", server.host());
        // The client's version for every whole check; the descriptions below are newer than, equal
        // to or older than "1.5".
        kit::Config::setForTesting("bundle.CFBundleVersion", "1.5");
    }
    void TearDown() override {
        kit::Application::shared().resetForTesting();
        kit::View::setAnimationsImmediate(false);
        gHasNewVersion = false;
    }

    // The server's handler reads served on its own thread, so both sides take the mutex.
    void serve(const std::string& body) {
        std::lock_guard lock(mutex);
        served = body;
    }

    // Prompts are found as the alert views among the window's subviews, so a dismissed one no
    // longer counts.
    std::vector<std::shared_ptr<kit::HandlerAlertView>> prompts() const {
        std::vector<std::shared_ptr<kit::HandlerAlertView>> found;
        for (const auto& v : window->subviews())
            if (auto alert = std::dynamic_pointer_cast<kit::HandlerAlertView>(v)) found.push_back(alert);
        return found;
    }

    void tap(const std::shared_ptr<kit::HandlerAlertView>& alert, int index) {
        // Layout first so the button frame is current before its centre is touched.
        window->layoutIfNeeded();
        auto f = alert->buttonFrameInWindow(index);
        window->sendTouch({f.midX(), f.midY()});
    }

    std::mutex mutex;
    std::string served;
    std::vector<std::string> opened;
    std::shared_ptr<kit::Window> window;
    // Answers every request for the description path with whatever serve() set last, as XML.
    kit::testing::LoopbackServer server{[this](httplib::Server& s) {
        s.Get("/iphone/versioninfo.xml", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.set_content(served, "text/xml");
        });
    }};
};

TEST_F(UpdateCheckTest, ANewerVersionPromptsWithTheDescriptionsTexts) {
    serve(description("<version value=\"2.0\"/><minversion value=\"1.0\"/>"
                      "<url value=\"http://store.example/app?id=1&amp;from=kelva\"/>"
                      "<title>有新版本</title><text>第一行&amp;第二行</text>"
                      "<button1 value=\"更新\"/><button2 value=\"稍后\"/>"));
    UpdateCheck::CheckUpdate();
    EXPECT_TRUE(gHasNewVersion);
    EXPECT_EQ(server.lastRequest().target, "/iphone/versioninfo.xml");
    // Each check asks the host for a fresh copy rather than a cached one.
    EXPECT_EQ(server.lastRequest().header("Cache-Control"), "no-cache");

    auto shown = prompts();
    ASSERT_EQ(shown.size(), 1u);
    auto alert = shown[0];
    EXPECT_EQ(alert->title(), "有新版本");
    EXPECT_EQ(alert->message(), "第一行\n第二行\n");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "更新");
    EXPECT_EQ(alert->buttonTypeAtIndex(0), kit::AlertButtonType::Default);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "稍后");
    EXPECT_EQ(alert->buttonTypeAtIndex(1), kit::AlertButtonType::Cancel);
    // Style values fixed by showPrompt, whatever the description holds.
    EXPECT_EQ(alert->cornerRadius(), 10);
    EXPECT_EQ(alert->titleFont().size, 18);
    EXPECT_EQ(alert->messageFont().size, 12);
    EXPECT_EQ(alert->buttonFont().size, 14);
    EXPECT_FLOAT_EQ(alert->messageColor().red, 96 / 255.0f);
    EXPECT_EQ(alert->transitionStyle(), kit::AlertTransitionStyle::Bounce);
    EXPECT_EQ(alert->box()->shadowRadius(), 20);

    // The capture starts before the tap so the cancel button's log line is seen.
    kit::LogCapture log;
    // Index 1 is the cancel button: it logs, opens nothing and closes the prompt.
    tap(alert, 1);
    EXPECT_TRUE(log.contains("next Clicked"));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(prompts().empty());

    // The flag is still set, so a second check prompts again; its first button opens the address
    // as the description wrote it, "&amp;" included.
    UpdateCheck::CheckUpdate();
    ASSERT_EQ(prompts().size(), 1u);
    tap(prompts()[0], 0);
    EXPECT_EQ(opened, std::vector<std::string>{"http://store.example/app?id=1&amp;from=kelva"});
}

TEST_F(UpdateCheckTest, TheCurrentVersionShowsNoPromptUntilANewerOneWasFound) {
    serve(description("<version value=\"1.5\"/>"));
    UpdateCheck::CheckUpdate();
    EXPECT_FALSE(gHasNewVersion);
    EXPECT_TRUE(prompts().empty());

    // 1.6 is newer and current "1.5" equals minversion, so this prompt is forced.
    serve(description("<version value=\"1.6\"/><minversion value=\"1.5\"/>"));
    UpdateCheck::CheckUpdate();
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0]->numberOfButtons(), 1);  // forced
    prompts()[0]->dismiss(false);

    // 1.5 is not newer, so no forcing is decided, but the flag set by 1.6 still prompts.
    serve(description("<version value=\"1.5\"/>"));
    UpdateCheck::CheckUpdate();
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0]->numberOfButtons(), 2);  // never forced when not newer
}

TEST_F(UpdateCheckTest, AFailedFetchPromptsWithTheDefaultsOnceANewerVersionIsKnown) {
    gHasNewVersion = true;
    // Nothing listens on this port, so the fetch fails and the reader gives the defaults; the flag
    // set above makes them prompt anyway.
    kit::Config::setForTesting("hosts.update", "127.0.0.1:" + std::to_string(kit::testing::closedPort()));
    UpdateCheck::CheckUpdate();
    ASSERT_EQ(prompts().size(), 1u);
    auto alert = prompts()[0];
    EXPECT_EQ(alert->title(), kDefaultTitle);
    // The empty default text gives a message of a single line break.
    EXPECT_EQ(alert->message(), "\n");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "体验新版");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "下次再说");
    tap(alert, 0);
    EXPECT_TRUE(opened.empty());  // the default address is empty
}

TEST_F(UpdateCheckTest, OnlyWebAddressesAreOpened) {
    struct Case {
        std::string url;
        bool opens;
    };
    // Only http and https, in any letter case, pass; an address with nothing after the scheme and
    // one holding a space are refused too, the space by the character check before parsing.
    const Case cases[] = {
        {"https://store.example/kelva", true},
        {"HTTP://store.example/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http://a b/", false},
    };
    for (const auto& c : cases) {
        opened.clear();
        // showPrompt is called directly with a single-button prompt so each address is tried on
        // its own.
        UpdatePrompt prompt{"t", "m\n", c.url, "go", std::nullopt};
        auto alert = UpdateCheck::showPrompt(prompt);
        tap(alert, 0);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    }
}

TEST_F(UpdateCheckTest, ABackgroundCheckSetsTheFlagAtOnceAndPromptsOnTheMainThread) {
    serve(description("<version value=\"2.0\"/>"));
    // The whole check runs on the worker and is joined before the asserts, so the flag is stored
    // there while the prompt is only queued for the main thread.
    std::thread([] { UpdateCheck::CheckUpdate(); }).join();
    EXPECT_TRUE(gHasNewVersion);
    EXPECT_TRUE(prompts().empty());  // handed over, not shown from the worker
    // Spinning the main run loop lets the queued showPrompt run; it must appear within the wait of
    // 5.
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return prompts().size() == 1; }, 5));
}

TEST_F(UpdateCheckTest, OverlappingChecksEachShowTheirOwnPrompt) {
    serve(description("<version value=\"2.0\"/>"));
    std::thread background([] { UpdateCheck::CheckUpdate(); });
    // This check runs on the main thread and shows its prompt at once; the background one's
    // arrives through the run loop, making two.
    UpdateCheck::CheckUpdate();
    background.join();
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return prompts().size() == 2; }, 5));
}

}  // namespace
