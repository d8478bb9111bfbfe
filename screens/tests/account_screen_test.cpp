/*
 * Tests the account screen and its shared base. The fixture has a navigation stack, a host that
 * records its calls and a local site. It covers the title and share defaults, bar buttons rebuilt
 * per appearance, the header across session values, member pages with their addresses, the QQ
 * login path (success, refusal, a screen closed before it ends), log-out in memory and on disk,
 * and the back button. Most tests set the session globals directly or tap outlets, then read back
 * hidden flags, texts and the host's recorded calls.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <nlohmann/json.hpp>

#include "kit/foundation/paths.h"
#include "kit/foundation/user_defaults.h"
#include "kit/graphics/image.h"
#include "kit/services/json.h"
#include "kit/services/qq_login_screen.h"
#include "member/RVQUser.h"
#include "screens/GHMyinfoViewController.h"
#include "screens/GHMySettingViewController.h"
#include "screens/tests/screens_fixture.h"
#include "web/RVQWebViewController.h"

namespace {

// Gives the custom view of a bar item, or null when the item is missing, so assertions fail
// instead of crashing.
std::shared_ptr<kit::View> barView(const std::shared_ptr<kit::BarButtonItem>& item) {
    return item ? item->customView() : nullptr;
}

}  // namespace

class AccountScreenTest : public ScreensTest {
public:
    // Pushes a new account screen, built from its interface file, onto the test navigation stack.
    std::shared_ptr<GHMyinfoViewController> open() { return push<GHMyinfoViewController>("GHMyinfoViewController"); }

    // Sets only the globals showUserInfo reads; nothing is stored in defaults and the site is not
    // contacted.
    void logIn(int level, int count, const std::string& name, const std::string& img) {
        gIsLogin = true;
        gUserLevel = level;
        gMsgCount = count;
        gUserName = name;
        gUserImg = img;
    }
    // The QQ login screen the session put up, if any.
    std::shared_ptr<kit::QQLoginScreen> loginScreen() {
        // Null when nothing is presented or when the presented screen is not the QQ login.
        return std::dynamic_pointer_cast<kit::QQLoginScreen>(nav_->presentedViewController());
    }
    // Finishes the QQ login the session started, as the QQ client does with the profile.
    void finishQQLogin() {
        auto& defaults = kit::UserDefaults::standard();
        // The token and open ID go into defaults first; the home page's login is later expected to
        // carry OPEN7.
        defaults.setString("QQToken", std::string("TOKEN7"));
        defaults.setString("QQOpenID", std::string("OPEN7"));
        // A reply with ret 0, a nickname and an avatar address on the test site; the tests below
        // expect it to log the user in.
        RVQUser::sharedUser()->getUserInfoResponse(
            0, kit::JSONValue::parseObject(R"({"ret":0,"nickname":"咔咔","figureurl_qq_1":")" + base() +
                                           R"(/avatar.png?size=40"})"));
    }
};

TEST_F(AccountScreenTest, TitleShareContentAndBarButtonsMadeAtEachAppearance) {
    // A screen not on any navigation stack: loading its view sets the title label, checked before
    // any bar lays it out.
    auto loaded = std::make_shared<GHMyinfoViewController>("GHMyinfoViewController");
    loaded->view();
    ASSERT_TRUE(loaded->titleLabel());
    EXPECT_EQ(loaded->titleLabel()->frame(), (kit::Rect{{-10, -2}, {320, 44}})) << "before the bar places it";

    auto screen = open();
    auto title = screen->titleLabel();
    ASSERT_TRUE(title);
    EXPECT_EQ(screen->navigationItem()->titleView(), title);
    EXPECT_EQ(title->text(), "我的账号");
    EXPECT_EQ(title->font(), kit::Font::systemFont(20));
    EXPECT_EQ(title->textColor(), kit::Color::rgb(1, 1, 1, 1));
    EXPECT_EQ(title->textAlignment(), kit::TextAlignment::Left);

    // The share picture resolves to the bundled resource path, and the link to the test site's
    // /app/ page.
    EXPECT_EQ(screen->strShareImg(), kit::Paths::resourcePath("weixin_thumb@2x", "png"));
    EXPECT_EQ(screen->strShareText(), "骚年，我刚刚发现了一款基友必备神器，咔咔玩家圈，好基友，一辈子。");
    EXPECT_EQ(screen->strShareLink(), base() + "/app/");
    EXPECT_EQ(screen->strShareTitle(), "咔咔玩家圈");

    auto item = screen->navigationItem();
    EXPECT_TRUE(item->hidesBackButton());
    auto back = barView(item->leftBarButtonItem());
    ASSERT_TRUE(back);
    // Only the size is checked, since the bar moves the origin.
    EXPECT_EQ(back->frame().size, (kit::Size{22, 19.5f})) << "the bar places it";
    ASSERT_EQ(item->rightBarButtonItems().size(), 1u);
    auto share = std::dynamic_pointer_cast<kit::Button>(barView(item->rightBarButtonItems()[0]));
    ASSERT_TRUE(share);
    EXPECT_EQ(share->frame().size, (kit::Size{30, 23})) << "the bar places it";
    EXPECT_EQ(share->titleFont(), kit::Font::systemFont(14));
    EXPECT_EQ(share->currentTitleColor(), kit::Color::rgb(243 / 255.0f, 173 / 255.0f, 127 / 255.0f));
    // No title is set, so only the picture shows despite the font and colour.
    EXPECT_FALSE(share->currentTitle());

    // Back from the settings screen: a new pair of buttons.
    tap(screen->settingBtn());
    ASSERT_TRUE(std::dynamic_pointer_cast<GHMySettingViewController>(nav_->topViewController()));
    nav_->popViewController(false);
    // viewDidAppear ran again on return, so both bar views are new objects; the old ones are kept
    // here only for comparison.
    EXPECT_NE(barView(item->leftBarButtonItem()), back);
    EXPECT_NE(barView(item->rightBarButtonItems().at(0)), share);
}

TEST_F(AccountScreenTest, HeaderFollowsTheSessionValues) {
    const std::string avatar = kit::Paths::resourcePath("weixin_thumb@2x", "png");
    struct Case {
        std::string name;
        bool loggedIn;
        int count;
        std::string img;
        bool countShown;
        std::string countText;
        bool avatarShown;
    };
    // Boundary counts: 0 and -4 hide the badge, 1 and 12345 show it; a missing file and an empty
    // path both leave the avatar empty.
    const Case cases[] = {
        {"logged in, no unread", true, 0, avatar, false, "", true},
        {"logged in, negative count", true, -4, avatar, false, "", true},
        {"logged in, one unread", true, 1, avatar, true, "1", true},
        {"logged in, many unread", true, 12345, avatar, true, "12345", true},
        {"avatar file missing", true, 2, "/nonexistent/qquser.png", true, "2", false},
        {"avatar path empty", true, 2, "", true, "2", false},
    };
    auto screen = open();
    // One screen is reused, so each case also checks that the previous case's state is
    // overwritten.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logIn(3, c.count, "咔咔玩家", c.img);
        screen->showUserInfo();
        EXPECT_EQ(!screen->messagecountImg()->isHidden(), c.countShown);
        EXPECT_EQ(!screen->messagecountLbl()->isHidden(), c.countShown);
        if (c.countShown) {
            EXPECT_EQ(screen->messagecountLbl()->text(), c.countText);
        }
        EXPECT_TRUE(screen->loninLbl()->isHidden());
        EXPECT_FALSE(screen->mylevelLbl()->isHidden());
        EXPECT_FALSE(screen->mynicknameLbl()->isHidden());
        EXPECT_FALSE(screen->quitBtn()->isHidden());
        EXPECT_EQ(screen->mylevelLbl()->text(), "我的等级:Lv.3");
        EXPECT_EQ(screen->mynicknameLbl()->text(), "咔咔玩家");
        // Only presence is checked: whether a readable file gave a picture.
        EXPECT_EQ(screen->userImage()->image() != nullptr, c.avatarShown);
    }

    // Logged out: the prompt and the stand-in picture; hidden labels keep their texts.
    gIsLogin = false;
    screen->showUserInfo();
    EXPECT_FALSE(screen->loninLbl()->isHidden());
    for (const auto& view :
         std::vector<std::shared_ptr<kit::View>>{screen->mylevelLbl(), screen->mynicknameLbl(), screen->quitBtn(),
                                                 screen->messagecountImg(), screen->messagecountLbl()})
        EXPECT_TRUE(view->isHidden());
    // Texts from the last logged-in case remain, e.g. the count "2" from the empty-path case.
    EXPECT_EQ(screen->mylevelLbl()->text(), "我的等级:Lv.3");
    EXPECT_EQ(screen->mynicknameLbl()->text(), "咔咔玩家");
    EXPECT_EQ(screen->messagecountLbl()->text(), "2");
    auto unlogon = kit::Image::named("unlogon.png");
    ASSERT_TRUE(screen->userImage()->image());
    // Compared by size, since a freshly named image is a different object.
    EXPECT_EQ(screen->userImage()->image()->size(), unlogon->size());

    // Each appearance reads the values again: a login made meanwhile shows.
    logIn(7, 0, "后来者", avatar);
    // A full appearance calls viewDidAppear, which redraws from the new values.
    screen->beginAppearance(true, false);
    screen->endAppearance(true, false);
    EXPECT_EQ(screen->mylevelLbl()->text(), "我的等级:Lv.7");
    EXPECT_FALSE(screen->quitBtn()->isHidden());
}

TEST_F(AccountScreenTest, MemberPagesOpenWithTheirAddressesAndTitles) {
    struct Case {
        std::string name;
        bool loggedIn;
        std::function<std::shared_ptr<kit::Button>(GHMyinfoViewController&)> button;
        std::string path, title;
    };
    // Messages, gifts and coins open while logged out; the header opens a page only when logged
    // in, so its case runs logged in.
    const Case cases[] = {
        {"messages, logged out", false, [](auto& s) { return s.messageBtn(); }, "/member/messages.php?from=1",
         "我的消息"},
        {"gifts, logged out", false, [](auto& s) { return s.packageBtn(); }, "/act/mygifts.html", "我的礼包"},
        {"coins, logged out", false, [](auto& s) { return s.coinBtn(); }, "/member/gold.php?from=1", "我的Z币"},
        {"messages, logged in", true, [](auto& s) { return s.messageBtn(); }, "/member/messages.php?from=1",
         "我的消息"},
        {"home page, logged in", true, [](auto& s) { return s.levelBtn(); }, "/member/home.php?from=1", "个人主页"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before opening, since the screen reads the flag at its first appearance and again at
        // the tap.
        gIsLogin = c.loggedIn;
        auto screen = open();
        tap(c.button(*screen));
        auto page = std::dynamic_pointer_cast<RVQWebViewController>(nav_->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->url(), base() + c.path);
        EXPECT_EQ(page->strTitle(), c.title);
        EXPECT_TRUE(page->wantNavigationBar());
        EXPECT_TRUE(page->wantRefreshButton());
        EXPECT_TRUE(page->openNewViewOnLink());
        EXPECT_EQ(page->nTitlePos(), 2);
        EXPECT_FALSE(page->hidesBottomBarWhenPushed());
        // The page's host must be the test host, passed on through openSitePage.
        EXPECT_EQ(page->pageHost().lock(), host_) << "the page host is handed on";
        EXPECT_FALSE(loginScreen()) << "no login is asked for";
        // Back to the root, so the next case pushes a fresh screen.
        nav_->popToRootViewController(false);
    }
}

TEST_F(AccountScreenTest, LoggedOutHeaderTapStartsTheLoginAndItsEndFillsTheHeader) {
    auto screen = open();
    // Logged out, the header tap presents the login screen instead of pushing a page.
    tap(screen->levelBtn());
    ASSERT_TRUE(loginScreen()) << "the QQ login is asked for";
    EXPECT_EQ(nav_->topViewController(), screen) << "no page is opened";

    finishQQLogin();
    // The registration runs off the main thread; the home page hears of it after.
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !host_->logins.empty(); }, 30));
    // Exactly one registration request reaches the site's post page.
    ASSERT_EQ(requests("/member/post.php").size(), 1u) << "the login is registered with the site";
    ASSERT_EQ(host_->logins.size(), 1u) << "the home page is told";
    EXPECT_EQ(loginValue(host_->logins[0], "QQOpenID"), "OPEN7");
    EXPECT_TRUE(gIsLogin);
    // The nickname matches the one in the profile reply.
    EXPECT_EQ(screen->mynicknameLbl()->text(), "咔咔");
    EXPECT_EQ(screen->mylevelLbl()->text(), "我的等级:Lv.3");
    EXPECT_EQ(screen->messagecountLbl()->text(), "5");
    EXPECT_TRUE(screen->loninLbl()->isHidden());
    EXPECT_TRUE(screen->userImage()->image()) << "the avatar the site gave";
}

TEST_F(AccountScreenTest, LoginThatTheSiteRefusesLeavesTheHeaderLoggedOut) {
    for (std::string mode : {"noanswer", "garbage"}) {
        SCOPED_TRACE(mode);
        // The site's login endpoint either never answers or returns unparsable data; both must
        // leave the user logged out.
        site().setMode("applogin", mode);
        auto screen = open();
        tap(screen->levelBtn());
        ASSERT_TRUE(loginScreen());
        // The host's call count before the login marks when the home page has been told.
        const size_t callsBefore = host_->calls.size();
        finishQQLogin();
        // The registration ends off the main thread; the home page hears of it after.
        ASSERT_TRUE(kit::RunLoop::runUntil([&] { return host_->calls.size() > callsBefore; }, 30));
        EXPECT_FALSE(gIsLogin);
        EXPECT_FALSE(screen->loninLbl()->isHidden());
        EXPECT_TRUE(screen->mynicknameLbl()->isHidden());
        EXPECT_TRUE(screen->quitBtn()->isHidden());
        // The home page is still told; it runs nothing while nobody is logged in.
        EXPECT_EQ(host_->calls.back(), "login");
        // The QQ client's screen is left up by finishQQLogin: it goes before the next round.
        loginScreen()->dismissViewController(false);
        nav_->popToRootViewController(false);
    }
}

TEST_F(AccountScreenTest, LoginFinishedAfterTheScreenClosedDoesNothing) {
    std::weak_ptr<GHMyinfoViewController> gone;
    {
        auto screen = open();
        gone = screen;
        tap(screen->levelBtn());
        ASSERT_TRUE(loginScreen());
        // Back pops the screen and asks the host to show the tab strip, the only host call
        // expected.
        screen->handleBack();
    }
    EXPECT_EQ(host_->calls, std::vector<std::string>{"show strip"});
    // The login callback holds the screen weakly, so the popped screen is freed before the login
    // finishes.
    ASSERT_TRUE(gone.expired()) << "nothing keeps the closed screen";
    finishQQLogin();
    // With the screen gone, the weak completion finds nothing: no registration, no page-side
    // login, no login flag.
    EXPECT_TRUE(requests("/member/post.php").empty()) << "no site registration";
    EXPECT_TRUE(host_->logins.empty()) << "no page-side login";
    EXPECT_FALSE(gIsLogin);
}

TEST_F(AccountScreenTest, LogOutClearsTheSessionValuesButKeepsTheQQValues) {
    auto& defaults = kit::UserDefaults::standard();
    // QQ keys are stored beside the session keys so the test can check that log-out leaves them.
    for (auto [key, value] :
         {std::pair{"UserID", "10001"}, std::pair{"UserName", "咔咔玩家"}, std::pair{"UserImg", "/x/qquser.png"},
          std::pair{"QQToken", "TOKEN"}, std::pair{"QQOpenID", "OPEN"}, std::pair{"QQNickName", "咔咔"}})
        defaults.setString(key, std::string(value));
    // The level is stored as an integer here and must come back as the string "0".
    defaults.setInteger("UserLevel", 3);
    logIn(3, 5, "咔咔玩家", kit::Paths::resourcePath("weixin_thumb@2x", "png"));
    gUserID = "10001";
    // Set so the test can check that log-out leaves the new-version flag alone.
    gHasNewVersion = true;

    auto screen = open();
    EXPECT_FALSE(screen->quitBtn()->isHidden());
    tap(screen->quitBtn());

    // The host hears only the log-out, and no request goes to the site.
    EXPECT_EQ(host_->calls, std::vector<std::string>{"logout"});
    EXPECT_FALSE(gIsLogin);
    EXPECT_EQ(gUserID, "");
    EXPECT_EQ(gUserName, "");
    EXPECT_EQ(gUserImg, "");
    EXPECT_EQ(gUserLevel, 0);
    EXPECT_EQ(gMsgCount, 0);
    EXPECT_TRUE(gHasNewVersion);
    for (auto key : {"UserID", "UserName", "UserImg"})
        EXPECT_EQ(defaults.objectForKey(key), kit::DefaultsValue(std::string())) << key;
    EXPECT_EQ(defaults.objectForKey("UserLevel"), kit::DefaultsValue(std::string("0"))) << "a string, not a number";
    EXPECT_EQ(defaults.stringForKey("QQToken"), "TOKEN");
    EXPECT_EQ(defaults.stringForKey("QQOpenID"), "OPEN");
    EXPECT_EQ(defaults.stringForKey("QQNickName"), "咔咔");
    EXPECT_TRUE(site_->recorder().entries().empty()) << "no request to the site";

    EXPECT_FALSE(screen->loninLbl()->isHidden());
    EXPECT_TRUE(screen->quitBtn()->isHidden());
    EXPECT_TRUE(screen->mynicknameLbl()->isHidden());
    // The hidden nickname label keeps its old text.
    EXPECT_EQ(screen->mynicknameLbl()->text(), "咔咔玩家");
}

TEST_F(AccountScreenTest, TheLogOutIsOnDiskWhenTheTapReturns) {
    const std::string file = kit::Paths::dataDir() + "/defaults.json";
    auto& defaults = kit::UserDefaults::standard();
    // Defaults are backed by this file, and the earlier value is written so the file exists before
    // the tap.
    defaults.loadFrom(file);
    defaults.setString("UserID", std::string("10001"));
    defaults.synchronize();
    logIn(3, 5, "咔咔玩家", kit::Paths::resourcePath("weixin_thumb@2x", "png"));
    auto screen = open();
    tap(screen->quitBtn());
    // No loop turn: the delayed save has not run.
    std::ifstream in(file);
    // Parsing without exceptions: a missing or broken file gives a discarded value and fails the
    // next assertion.
    auto saved = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(saved.is_object());
    // "?" comes back only when the key is absent, so an empty string shows the log-out was
    // written.
    EXPECT_EQ(saved.value("UserID", "?"), "");
    EXPECT_EQ(saved.value("UserLevel", "?"), "0");
}

TEST_F(AccountScreenTest, BackShowsTheStripAndLeavesWithoutAnimation) {
    auto screen = open();
    auto back = barView(screen->navigationItem()->leftBarButtonItem());
    // Taps the custom back button itself, reaching handleBack through its weak action.
    tap(back);
    EXPECT_EQ(host_->calls, std::vector<std::string>{"show strip"});
    // Back pops without animation, so the root is on top right after the tap.
    EXPECT_EQ(nav_->topViewController(), root_);
}
