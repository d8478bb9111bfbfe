/*
 * Drives the settings screen, its about screen and the help pages against the local member site,
 * checking titles, share content, the update check, cache clearing and navigation.
 * SettingsScreenTest points the recording host's check hook at UpdateCheck::CheckUpdate, so an
 * update check asked of the host sends a real version request to the site. It also empties the
 * shared cookie store and URL cache before each test, so nothing from an earlier test can answer
 * in the site's place. Tests push a screen, tap rows by their label text, then pump the run loop
 * until the expected alerts or state appear.
 */
#include <gtest/gtest.h>

#include "app/update_check.h"
#include "kit/foundation/paths.h"
#include "kit/net/url_loader.h"
#include "kit/net/cookie_store.h"
#include "kit/net/url_cache.h"
#include "kit/ui/alert_handlers.h"
#include "screens/GHAbountViewController.h"
#include "screens/GHMyinfoViewController.h"
#include "share/GHShare.h"
#include "screens/GHMySettingViewController.h"
#include "screens/tests/screens_fixture.h"
#include "web/RVQWebViewController.h"

namespace {

// Builds the version-info XML the site serves. Only the announced version varies: the minimum
// version 0.1 is fixed, and the ampersand in the text is written as an entity so the document
// stays well formed.
std::string description(const std::string& version) {
    return R"(<?xml version="1.0" encoding="utf-8"?><info><update><version value=")" + version +
           R"("/><minversion value="0.1"/><url value="http://example.com/new"/><title>新版本</title>)"
           R"(<text>更快&amp;更稳</text><button1 value="体验新版"/><button2 value="下次再说"/></update></info>)";
}

}  // namespace

class SettingsScreenTest : public ScreensTest {
public:
    void SetUp() override {
        ScreensTest::SetUp();
        // The version the announced one is compared with: "1.0" counts as current and "2.0" as
        // newer.
        kit::Config::setForTesting("bundle.CFBundleVersion", "1.0");
        // The fixture host runs this hook inside checkUpdate on the caller's thread, so the
        // screen's request for a check reaches the real update code.
        host_->check = [] { UpdateCheck::CheckUpdate(); };
        kit::CookieStore::shared().clear();
        kit::URLCache::shared().removeAllCachedResponses();
    }
    std::shared_ptr<GHMySettingViewController> open() {
        return push<GHMySettingViewController>("GHMySettingViewController");
    }
    // The update prompt is told apart from plain alerts only by its HandlerAlertView type; the
    // first match among the visible alerts is returned.
    std::shared_ptr<kit::HandlerAlertView> updatePrompt() const {
        for (const auto& alert : alerts())
            if (auto prompt = std::dynamic_pointer_cast<kit::HandlerAlertView>(alert)) return prompt;
        return nullptr;
    }
    // Closes every alert shown so far.
    void closeAlerts() {
        for (const auto& alert : alerts()) {
            // Button 0 is the only button of the up-to-date and cache alerts, so a touch on its
            // middle dismisses them.
            kit::Rect frame = alert->buttonFrameInWindow(0);
            window_->sendTouch({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
        }
        // A bounded wait, so a test fails instead of hanging if some alert never closes.
        kit::RunLoop::runUntil([&] { return alerts().empty(); }, 5);
    }
    // Waits for the check's answer: the up-to-date alert or the update prompt.
    bool waitForCheck() {
        // True as soon as either answer is on screen; false when the wait runs out, which the
        // caller asserts against.
        return kit::RunLoop::runUntil(
            [&] { return alertsWithMessage("当前版本已经是最新版，感谢您的使用！") || updatePrompt(); }, 20);
    }
};

// Both screen types are first loaded without being pushed, so the title view's frame is still the
// one the screen gave it.
TEST_F(SettingsScreenTest, TitleShareContentAndBar) {
    for (auto loaded : std::vector<std::shared_ptr<kit::ViewController>>{
             std::make_shared<GHMySettingViewController>("GHMySettingViewController"),
             std::make_shared<GHAbountViewController>("GHAbountViewController")}) {
        // Reading view() forces the view to load, and loading is what builds the title label.
        loaded->view();
        auto title = std::dynamic_pointer_cast<kit::Label>(loaded->navigationItem()->titleView());
        ASSERT_TRUE(title);
        EXPECT_EQ(title->frame(), (kit::Rect{{-10, -2}, {320, 44}})) << "before the bar places it";
    }
    auto screen = open();
    ASSERT_TRUE(screen->titleLabel());
    EXPECT_EQ(screen->navigationItem()->titleView(), screen->titleLabel());
    EXPECT_EQ(screen->titleLabel()->text(), "设置");
    EXPECT_EQ(screen->strShareImg(), kit::Paths::resourcePath("weixin_thumb@2x", "png"));
    EXPECT_EQ(screen->strShareLink(), base() + "/app/");
    EXPECT_EQ(screen->strShareTitle(), "咔咔玩家圈");
    // The screen supplies its own left item instead of the system back button; later tests tap
    // that item to go back.
    EXPECT_TRUE(screen->navigationItem()->hidesBackButton());
    ASSERT_TRUE(screen->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 1u);
}

TEST_F(SettingsScreenTest, NewVersionTipAtLoadAndRightAfterEachCheck) {
    struct Case {
        std::string name;
        bool setBefore;
        std::optional<std::string> version;  // absent: the site does not answer
        bool tipAtLoad, upToDateAlert, prompt, setAfter;
    };
    // In "already set" the site announces only the current version, yet the expected prompt still
    // shows and the flag stays set. With no answer from the site the up-to-date alert is still
    // expected.
    const Case cases[] = {
        {"none announced", false, "1.0", false, true, false, false},
        {"newer announced", false, "2.0", false, false, true, true},
        {"already set", true, "1.0", true, false, true, true},
        {"no network", false, std::nullopt, false, true, false, false},
    };
    // Each case sets the global flag and the site mode itself and ends back at the root, so a case
    // never sees the previous case's screen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gHasNewVersion = c.setBefore;
        if (c.version) {
            site().setMode("versioninfo", "ok");
            site().setVersionInfo(description(*c.version));
        } else {
            site().setMode("versioninfo", "none");
        }
        auto screen = open();
        EXPECT_EQ(!screen->updateTip()->isHidden(), c.tipAtLoad);

        tapRow(screen, "检查更新");
        // The tip keeps the value read when the screen loaded; the tap does not refresh it.
        EXPECT_EQ(!screen->updateTip()->isHidden(), c.tipAtLoad) << "the tip is read right after the tap";
        ASSERT_TRUE(waitForCheck());
        // An extra wait so that a second alert shown late would still be counted below.
        kit::RunLoop::runFor(0.2);  // anything else the check would show
        EXPECT_EQ(gHasNewVersion, c.setAfter);
        EXPECT_EQ(alertsWithMessage("当前版本已经是最新版，感谢您的使用！"), c.upToDateAlert ? 1u : 0u);
        if (c.upToDateAlert) {
            auto alert = alerts().back();
            EXPECT_EQ(alert->title(), "检查完成");
            EXPECT_EQ(alert->numberOfButtons(), 1);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
        }
        EXPECT_EQ(updatePrompt() != nullptr, c.prompt);
        EXPECT_EQ(!screen->updateTip()->isHidden(), c.tipAtLoad) << "the check's end leaves the tip alone";

        // The next tap, and the next settings screen, show what the check found.
        closeAlerts();
        nav_->popToRootViewController(false);
        // A freshly opened screen reads the flag the check left behind.
        EXPECT_EQ(!open()->updateTip()->isHidden(), c.setAfter);
        nav_->popToRootViewController(false);
    }
}

// Two cookies come from the site and the responses land in the shared URL cache, so clearing has
// something to remove from both stores.
TEST_F(SettingsScreenTest, ClearingEmptiesTheCookieStoreAndTheURLCache) {
    kit::URLRequest page;
    page.url = base() + "/cookie/set?name=visit&value=42";
    ASSERT_TRUE(kit::URLLoader::sendSynchronous(page).response);
    kit::URLRequest other = page;
    other.url = base() + "/cookie/set?name=seen&value=1";
    ASSERT_TRUE(kit::URLLoader::sendSynchronous(other).response);
    ASSERT_EQ(kit::CookieStore::shared().cookies().size(), 2u);
    ASSERT_GT(kit::URLCache::shared().entryCount(), 0u);

    auto screen = open();
    tapRow(screen, "清除缓存");
    // Waits for exactly one success alert; a second one would keep this from ever becoming true.
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return alertsWithMessage("成功清理缓存！") == 1; }, 20));
    auto alert = alerts().back();
    EXPECT_EQ(alert->title(), "");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    EXPECT_TRUE(kit::CookieStore::shared().cookies().empty());
    EXPECT_EQ(kit::URLCache::shared().entryCount(), 0u);

    // The next request carries no cookie.
    site_->recorder().clear();
    ASSERT_TRUE(kit::URLLoader::sendSynchronous(page).response);
    auto sent = requests("/cookie/set");
    // Had the cache kept the page, the loader would not have reached the site and nothing would be
    // recorded.
    ASSERT_EQ(sent.size(), 1u) << "answered by the site, not the cache";
    EXPECT_FALSE(sent[0]["headers"].contains("Cookie"));

    closeAlerts();
    EXPECT_TRUE(alerts().empty());
}

// Two taps must each produce an alert even after the screen has been popped, and the clearing work
// must not keep the screen alive.
TEST_F(SettingsScreenTest, EachClearTapShowsItsOwnAlertAlsoAfterTheScreenIsGone) {
    std::weak_ptr<GHMySettingViewController> gone;
    {
        auto screen = open();
        gone = screen;
        tapRow(screen, "清除缓存");
        tapRow(screen, "清除缓存");
        // Goes back before either clearing task has finished.
        screen->handleBack();
    }
    EXPECT_EQ(nav_->topViewController(), root_);
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return alertsWithMessage("成功清理缓存！") == 2; }, 20));
    // While any task still held the screen strongly, the weak pointer could not expire.
    EXPECT_TRUE(kit::RunLoop::runUntil([&] { return gone.expired(); }, 5)) << "the tasks let the screen go";
}

// Each help row pushes a web page on the member site with the same display flags; the about row
// pushes the about screen.
TEST_F(SettingsScreenTest, HelpPagesAndTheAboutScreen) {
    struct Case {
        std::string row, path, title;
    };
    const Case cases[] = {
        {"常见问题", "/member/faq.php?from=1", "常见问题"},
        {"会员等级说明", "/member/rank.php?from=1", "会员等级说明"},
        {"意见反馈", "/member/feedback.php?from=1", "意见反馈"},
    };
    auto screen = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        tapRow(screen, c.row);
        auto page = std::dynamic_pointer_cast<RVQWebViewController>(nav_->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->url(), base() + c.path);
        EXPECT_EQ(page->strTitle(), c.title);
        EXPECT_EQ(page->nTitlePos(), 2);
        EXPECT_TRUE(page->wantNavigationBar());
        EXPECT_TRUE(page->wantRefreshButton());
        EXPECT_TRUE(page->openNewViewOnLink());
        EXPECT_FALSE(page->hidesBottomBarWhenPushed());
        // The host reaches the page as a weak reference, which must resolve to the fixture's host.
        EXPECT_EQ(page->pageHost().lock(), host_);
        nav_->popViewController(false);
    }

    // Changed after settings opened; the about screen reads the version when it loads.
    kit::Config::setForTesting("bundle.CFBundleVersion", "2.3.1");
    tapRow(screen, "关于我们");
    auto about = std::dynamic_pointer_cast<GHAbountViewController>(nav_->topViewController());
    ASSERT_TRUE(about);
    EXPECT_EQ(about->titleLabel()->text(), "关于我们");
    EXPECT_EQ(about->outlet<kit::Label>("versionLabel")->text(), "版本 2.3.1") << "the client's own version";
    EXPECT_EQ(about->strShareTitle(), "咔咔玩家圈");
    auto back = about->navigationItem()->leftBarButtonItem()->customView();
    tap(back);
    EXPECT_EQ(nav_->topViewController(), screen) << "about goes back to settings";
    tap(screen->navigationItem()->leftBarButtonItem()->customView());
    EXPECT_EQ(nav_->topViewController(), root_);
    // The tab-strip calls and every other host call are recorded, so an empty list means none of
    // this navigation touched the host.
    EXPECT_TRUE(host_->calls.empty()) << "the strip is left alone";
}

// For each of three screens, the first right bar button must load the default share content into
// the shared handler and raise its panel.
TEST_F(SettingsScreenTest, ShareButtonsHandTheDefaultContentToTheShareManager) {
    auto handler = GHShare::sharedHandler();
    const std::vector<std::function<std::shared_ptr<kit::ViewController>()>> screens = {
        [&] { return push<GHMyinfoViewController>("GHMyinfoViewController"); },
        [&] { return open(); },
        [&] { return push<GHAbountViewController>("GHAbountViewController"); },
    };
    for (const auto& make : screens) {
        // The handler starts each round with a placeholder text, so the expectations below only
        // pass if the tap overwrote it.
        handler->setShareInfo(std::nullopt, std::string("x"), std::nullopt, std::nullopt);
        auto screen = make();
        const auto& shown = *screen;
        // Dereferencing before typeid gives the screen's dynamic type, naming which of the three
        // screens failed.
        SCOPED_TRACE(typeid(shown).name());
        tap(screen->navigationItem()->rightBarButtonItems().at(0)->customView());
        EXPECT_EQ(handler->strShareImg(), GHShare::defaultShareImg());
        EXPECT_EQ(handler->strShareText(), GHShare::defaultShareText());
        EXPECT_EQ(handler->strShareLink(), base() + "/app/");
        EXPECT_EQ(handler->strShareTitle(), "咔咔玩家圈");
        auto panel = handler->currentPanel();
        ASSERT_TRUE(panel) << "the share panel is up";
        // The panel is taken down so it does not stay over the window when the next screen is
        // tested.
        panel->removeFromSuperview();
    }
}
