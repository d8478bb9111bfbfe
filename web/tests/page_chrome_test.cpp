// The page chrome on the scripted engine: the bar each layout builds, where the one
// unread-count bubble goes, and what the bar's buttons and the bubble do.
#include "page_fixture.h"

#include "kit/graphics/text.h"
#include "kit/ui/screen.h"
#include "member/session_values.h"
#include "share/GHShare.h"
#include "web/RVQBridgeCommands.h"
#include "widgets/TextMessageBubbleViewButton.h"

namespace {

constexpr float kBubbleWidth = 21.818182f;

// Whether two pictures have the same pixels.
bool samePicture(const kit::ImagePtr& a, const kit::ImagePtr& b) {
    if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) return false;
    for (int y = 0; y < a->pixelHeight(); ++y)
        for (int x = 0; x < a->pixelWidth(); ++x)
            if (!(a->pixel(x, y) == b->pixel(x, y))) return false;
    return true;
}

std::shared_ptr<kit::Button> buttonOf(const std::shared_ptr<kit::BarButtonItem>& item) {
    return item ? std::dynamic_pointer_cast<kit::Button>(item->customView()) : nullptr;
}

// A bar button: its picture, its own size, the bar's font and colour, no title.
void expectBarButton(const std::shared_ptr<kit::BarButtonItem>& item, const char* picture, kit::Size size) {
    SCOPED_TRACE(picture);
    auto button = buttonOf(item);
    ASSERT_TRUE(button);
    EXPECT_TRUE(samePicture(button->backgroundImageForState(kit::ControlStateNormal), kit::Image::named(picture)));
    EXPECT_EQ(button->frame().size, size);
    EXPECT_EQ(button->titleFont(), kit::Font::systemFont(14));
    EXPECT_EQ(button->titleColorForState(kit::ControlStateNormal),
              kit::Color::rgb(243 / 255.0f, 173 / 255.0f, 127 / 255.0f, 1));
    EXPECT_EQ(button->titleForState(kit::ControlStateNormal), std::nullopt);
}

}  // namespace

class PageChromeTest : public PageTest {
protected:
    void SetUp() override {
        kit::Screen::mainScreen().setBounds({0, 0, 320, 480});
        PageTest::SetUp();
        gMessageBubble.reset();  // as at process start
        gMsgCount = 0;
        gSystemVersion = "7.0";
    }
    void TearDown() override {
        gMessageBubble.reset();
        gMsgCount = 0;
        gSystemVersion = "7.0";
        PageTest::TearDown();
        kit::Screen::mainScreen().resetToConfiguration();
    }

    // A page of the layout at the root of a navigation controller in a key window, shown.
    std::shared_ptr<RVQWebViewController> shown(int layout, const std::optional<std::string>& title = "礼包") {
        auto page = std::make_shared<RVQWebViewController>();
        page->setUrl(kLibao);
        page->setStrTitle(title);
        page->setNTitlePos(layout);
        page->setPageHost(host);
        navigation = std::make_shared<kit::NavigationController>(page);
        window = std::make_shared<kit::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        return page;
    }

    // The bubble as shown on `nav`: on top of its view, visible.
    static void expectBubbleOn(kit::NavigationController& nav, kit::Rect frame, const std::string& text) {
        ASSERT_TRUE(gMessageBubble);
        EXPECT_FALSE(gMessageBubble->isHidden());
        EXPECT_EQ(gMessageBubble->superview(), nav.view());
        EXPECT_EQ(nav.view()->subviews().back(), gMessageBubble) << "the topmost view";
        EXPECT_EQ(gMessageBubble->frame(), frame);
        EXPECT_EQ(gMessageBubble->titleForState(kit::ControlStateNormal), text);
    }
};

TEST_F(PageChromeTest, TabRootBarHasTheTitleButtonAndThreeRightButtons) {
    auto page = shown(0, "游戏礼包");
    const auto& item = page->navigationItem();
    EXPECT_TRUE(item->hidesBackButton());
    EXPECT_EQ(item->title(), "");
    EXPECT_EQ(item->titleView(), nullptr);

    auto title = buttonOf(item->leftBarButtonItem());
    ASSERT_TRUE(title);
    kit::Font font = kit::Font::named("STHeitiSC-Medium", 20);
    EXPECT_EQ(title->titleForState(kit::ControlStateNormal), "游戏礼包");
    EXPECT_EQ(title->titleFont(), font);
    EXPECT_EQ(title->titleColorForState(kit::ControlStateNormal), kit::Color::white(1));
    EXPECT_EQ(title->frame().size, kit::measureText("游戏礼包", font, {320, kit::kUnlimited}));
    EXPECT_GT(title->frame().width(), 0);
    EXPECT_EQ(title->backgroundImageForState(kit::ControlStateNormal), nullptr);

    const auto& right = item->rightBarButtonItems();
    ASSERT_EQ(right.size(), 3u);
    expectBarButton(right[0], "share.png", {30, 23});
    expectBarButton(right[1], "search.png", {30, 23});
    expectBarButton(right[2], "myinfo.png", {30, 23});
    // The bar shows them, the share button nearest the right edge.
    auto bar = navigation->navigationBar();
    for (const auto& r : right) EXPECT_EQ(r->customView()->superview(), bar);
    EXPECT_GT(right[0]->customView()->frame().x(), right[1]->customView()->frame().x());
    EXPECT_GT(right[1]->customView()->frame().x(), right[2]->customView()->frame().x());

    // An absent title measures nothing.
    auto untitled = shown(0, std::nullopt);
    auto empty = buttonOf(untitled->navigationItem()->leftBarButtonItem());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->frame().size, (kit::Size{0, 0}));
    EXPECT_EQ(untitled->navigationItem()->title(), "");
}

// A long title on a tab root stays on one line in the room left of the right
// buttons, inside the bar, ending in an ellipsis; at a wider window it gets the room.
TEST_F(PageChromeTest, ALongTabRootTitleStaysOnOneLineLeftOfTheButtons) {
    std::string longTitle;
    for (int i = 0; i < 6; ++i) longTitle += "游戏礼包中心";  // 30 characters
    auto page = shown(0, longTitle);
    auto bar = navigation->navigationBar();
    auto title = buttonOf(page->navigationItem()->leftBarButtonItem());
    ASSERT_TRUE(title);
    kit::Font font = kit::Font::named("STHeitiSC-Medium", 20);
    float ownWidth = kit::measureText(longTitle, font, {320, kit::kUnlimited}, kit::LineBreak::WordWrap).width;
    for (float width : {320.0f, 800.0f}) {
        SCOPED_TRACE(width);
        kit::Screen::mainScreen().setBounds({0, 0, width, 480});
        window->layoutIfNeeded();
        auto leftmostRight = page->navigationItem()->rightBarButtonItems().back()->customView();
        EXPECT_EQ(title->frame().x(), 5);
        EXPECT_EQ(title->frame().maxX(), std::min(leftmostRight->frame().x() - 5, 5 + ownWidth));
        EXPECT_GE(title->frame().y(), 0);
        EXPECT_LE(title->frame().maxY(), bar->bounds().height());
        EXPECT_EQ(title->titleRect().height(), kit::measureText("游", font, {kit::kUnlimited, kit::kUnlimited}).height)
            << "one line";
        EXPECT_EQ(title->titleLineBreakMode(), kit::LineBreak::TruncateTail);
    }
}

TEST_F(PageChromeTest, PushedAndMemberPagesHaveBackTitleLabelAndTheirRightButtons) {
    struct Case {
        int layout;
        std::vector<const char*> right;
    };
    for (const Case& c : {Case{1, {"share.png", "myinfo.png"}}, Case{2, {"share.png"}}}) {
        SCOPED_TRACE(c.layout);
        auto page = shown(c.layout);
        const auto& item = page->navigationItem();
        EXPECT_TRUE(item->hidesBackButton());
        expectBarButton(item->leftBarButtonItem(), "back.png", {22, 19.5f});
        ASSERT_TRUE(page->titleLabel());
        EXPECT_EQ(item->titleView(), page->titleLabel());
        ASSERT_EQ(item->rightBarButtonItems().size(), c.right.size());
        for (size_t i = 0; i < c.right.size(); ++i)
            expectBarButton(item->rightBarButtonItems()[i], c.right[i], {30, 23});
    }
}

TEST_F(PageChromeTest, OtherLayoutsLeaveTheBarAsItIs) {
    for (int layout : {3, -1}) {
        SCOPED_TRACE(layout);
        auto page = std::make_shared<RVQWebViewController>();
        page->setNTitlePos(layout);
        auto before = kit::BarButtonItem::withTitle("mine", [] {});
        page->navigationItem()->setLeftBarButtonItem(before);
        page->navigationItem()->setTitle("kept");
        navigation = std::make_shared<kit::NavigationController>(page);
        window = std::make_shared<kit::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        EXPECT_TRUE(page->navigationItem()->hidesBackButton());
        EXPECT_EQ(page->navigationItem()->leftBarButtonItem(), before);
        EXPECT_EQ(page->navigationItem()->title(), "kept");
        EXPECT_TRUE(page->navigationItem()->rightBarButtonItems().empty());
    }
}

TEST_F(PageChromeTest, BubbleFrameFollowsLayoutVersionAndCount) {
    struct Case {
        const char* name;
        int layout;
        const char* version;
        int count;
        std::optional<kit::Rect> frame;  // none: hidden
    };
    const Case cases[] = {
        {"tab root under 7.0", 0, "7.0", 1, kit::Rect(212, 25, kBubbleWidth, 15)},
        {"tab root under 6.1", 0, "6.1", 1, kit::Rect(222, 10, kBubbleWidth, 15)},
        {"version 6.1.3 reads as 6.1", 0, "6.1.3", 1, kit::Rect(222, 10, kBubbleWidth, 15)},
        {"later versions", 0, "10.3", 1, kit::Rect(212, 25, kBubbleWidth, 15)},
        {"pushed page under 7.0", 1, "7.0", 1, kit::Rect(252, 25, kBubbleWidth, 15)},
        {"five digits, same frame", 0, "7.0", 12345, kit::Rect(212, 25, kBubbleWidth, 15)},
        {"another layout at the width", 7, "7.0", 1, kit::Rect(310, 25, kBubbleWidth, 15)},
        {"no unread", 0, "7.0", 0, std::nullopt},
        {"negative count", 1, "7.0", -4, std::nullopt},
        {"member page", 2, "7.0", 3, std::nullopt},
    };
    // One bubble for the whole process: made by the first placement, then reused.
    auto first = shown(0);
    gMsgCount = 1;
    first->showTipMessage();
    auto bubble = gMessageBubble;
    ASSERT_TRUE(bubble);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSystemVersion = c.version;
        gMsgCount = c.count;
        auto page = shown(c.layout);  // appearing places the bubble
        EXPECT_EQ(gMessageBubble, bubble);
        if (!c.frame) {
            EXPECT_TRUE(gMessageBubble->isHidden());
            continue;
        }
        expectBubbleOn(*navigation, *c.frame, std::to_string(c.count));
        // Placing again changes nothing.
        page->showTipMessage();
        expectBubbleOn(*navigation, *c.frame, std::to_string(c.count));
    }
}

TEST_F(PageChromeTest, MemberPageNeverMakesTheBubbleAndNoCountHidesNothingThatIsNot) {
    gMsgCount = 5;
    auto member = shown(2);
    member->showTipMessage();
    EXPECT_EQ(gMessageBubble, nullptr);
    gMsgCount = 0;
    shown(0);
    EXPECT_EQ(gMessageBubble, nullptr);
}

TEST_F(PageChromeTest, SetuserinfoPlacesTheBubbleWithTheNewCount) {
    auto page = shown(0);
    EXPECT_EQ(gMessageBubble, nullptr);
    runBridgeCommand(*page, "kelvacallback://setuserinfo?msgcount=3&level=5");
    expectBubbleOn(*navigation, kit::Rect(212, 25, kBubbleWidth, 15), "3");
    runBridgeCommand(*page, "kelvacallback://setuserinfo?msgcount=0&level=5");
    EXPECT_TRUE(gMessageBubble->isHidden());
}

TEST_F(PageChromeTest, SearchPushesTheSearchPageAndReturningRebuildsTheRootBar) {
    // Under a tab bar controller, so that the strip can hide.
    auto root = std::make_shared<RVQWebViewController>();
    root->setUrl("http://m.kelva.com/?from=1");
    root->setStrTitle("首页");
    root->setPageTabImageName("home.png");
    root->setPageTabTitle("首页");
    root->setPageHost(host);
    navigation = std::make_shared<kit::NavigationController>(root);
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({navigation});
    host->tabs = tabs;
    window = std::make_shared<kit::Window>();
    window->setRootViewController(tabs);
    gMsgCount = 2;
    window->makeKeyAndVisible();
    window->layoutIfNeeded();  // as the first loop turn would
    expectBubbleOn(*navigation, kit::Rect(212, 25, kBubbleWidth, 15), "2");

    buttonOf(root->navigationItem()->rightBarButtonItems()[1])
        ->sendActionsForControlEvents(kit::ControlEventTouchUpInside);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto search = std::dynamic_pointer_cast<RVQWebViewController>(navigation->topViewController());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->url(), "http://m.kelva.com/search.php?from=1");
    ASSERT_FALSE(engine(*search).loads().empty());
    EXPECT_EQ(engine(*search).loads().back().url, "http://m.kelva.com/search.php?from=1");
    EXPECT_EQ(search->strTitle(), "咔咔玩家圈");
    EXPECT_TRUE(search->wantNavigationBar());
    EXPECT_TRUE(search->wantRefreshButton());
    EXPECT_TRUE(search->openNewViewOnLink());
    EXPECT_EQ(search->nTitlePos(), 1);
    EXPECT_TRUE(search->hidesBottomBarWhenPushed());
    EXPECT_EQ(search->pageHost().lock(), host);
    EXPECT_TRUE(tabs->tabBar()->isHidden()) << "the strip hides while the search page is on top";
    // Its own bar: back, the title label, share and my-info; the bubble at layout 1's x.
    EXPECT_EQ(search->navigationItem()->titleView(), search->titleLabel());
    EXPECT_EQ(search->navigationItem()->rightBarButtonItems().size(), 2u);
    expectBubbleOn(*navigation, kit::Rect(252, 25, kBubbleWidth, 15), "2");

    buttonOf(search->navigationItem()->leftBarButtonItem())
        ->sendActionsForControlEvents(kit::ControlEventTouchUpInside);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_TRUE(buttonOf(root->navigationItem()->leftBarButtonItem()));
    EXPECT_EQ(root->navigationItem()->rightBarButtonItems().size(), 3u);
    EXPECT_EQ(root->navigationItem()->titleView(), nullptr);
    expectBubbleOn(*navigation, kit::Rect(212, 25, kBubbleWidth, 15), "2");

    // handleBack on a root page pops nothing; handleQuit pops to the root.
    root->handleBack();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    root->handleSearch();
    root->handleSearch();
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    std::dynamic_pointer_cast<RVQWebViewController>(navigation->topViewController())->handleQuit();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(PageChromeTest, BubbleFollowsTheTabsAndItsTapOpensTheAccountScreenWhereItIs) {
    TabBarController::Controllers navs;
    std::vector<std::shared_ptr<RVQWebViewController>> roots;
    for (int i = 0; i < 2; ++i) {
        auto page = std::make_shared<RVQWebViewController>();
        page->setUrl("http://m.kelva.com/tab" + std::to_string(i));
        page->setStrTitle("tab");
        page->setPageTabImageName("home.png");
        page->setPageHost(host);
        roots.push_back(page);
        navs.push_back(std::make_shared<kit::NavigationController>(page));
    }
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers(navs);
    host->tabs = tabs;
    window = std::make_shared<kit::Window>();
    window->setRootViewController(tabs);
    gMsgCount = 4;
    window->makeKeyAndVisible();
    window->layoutIfNeeded();  // as the first loop turn would
    auto nav0 = std::static_pointer_cast<kit::NavigationController>(navs[0]);
    auto nav1 = std::static_pointer_cast<kit::NavigationController>(navs[1]);
    expectBubbleOn(*nav0, kit::Rect(212, 25, kBubbleWidth, 15), "4");
    auto bubble = gMessageBubble;

    tabs->setSelectedIndex(1);
    window->layoutIfNeeded();
    expectBubbleOn(*nav1, kit::Rect(212, 25, kBubbleWidth, 15), "4");
    EXPECT_EQ(gMessageBubble, bubble);
    EXPECT_TRUE(std::find(nav0->view()->subviews().begin(), nav0->view()->subviews().end(), bubble) ==
                nav0->view()->subviews().end());

    // A real tap on the bubble: the account screen opens on the second tab's stack,
    // the bubble and the strip hide.
    kit::Rect onWindow = bubble->convertRectTo(bubble->bounds(), nullptr);
    window->sendTouch({onWindow.midX(), onWindow.midY()});
    ASSERT_EQ(host->accountScreensOpened.size(), 1u);
    EXPECT_EQ(host->accountScreensOpened[0], nav1.get());
    EXPECT_TRUE(bubble->isHidden());
    EXPECT_TRUE(tabs->tabBar()->isHidden());
}

TEST_F(PageChromeTest, MyInfoButtonOpensTheAccountScreenAndShareHandsOverThePageContent) {
    gMsgCount = 1;
    auto page = shown(1);
    ASSERT_TRUE(gMessageBubble);
    buttonOf(page->navigationItem()->rightBarButtonItems()[1])
        ->sendActionsForControlEvents(kit::ControlEventTouchUpInside);
    ASSERT_EQ(host->accountScreensOpened.size(), 1u);
    EXPECT_EQ(host->accountScreensOpened[0], navigation.get());
    EXPECT_TRUE(gMessageBubble->isHidden());

    page->setStrShareImg(std::nullopt);
    page->setStrShareText("text");
    page->setStrShareLink("http://m.kelva.com/x");
    page->setStrShareTitle("title");
    auto share = GHShare::sharedHandler();
    buttonOf(page->navigationItem()->rightBarButtonItems()[0])
        ->sendActionsForControlEvents(kit::ControlEventTouchUpInside);
    EXPECT_EQ(share->strShareImg(), std::nullopt);
    EXPECT_EQ(share->strShareText(), "text");
    EXPECT_EQ(share->strShareLink(), "http://m.kelva.com/x");
    EXPECT_EQ(share->strShareTitle(), "title");
    auto panel = share->currentPanel();
    ASSERT_TRUE(panel);
    EXPECT_NE(panel->window(), nullptr);

    // The page bridge's "shareFromPage" does the same, once that panel has gone.
    panel->dismiss(false);
    page->setStrShareTitle("from the page");
    runBridgeCommand(*page, "kelvacallback://shareFromPage");
    EXPECT_EQ(share->strShareTitle(), "from the page");
    EXPECT_NE(share->currentPanel(), panel);
}

TEST_F(PageChromeTest, TheBubbleDoesNotKeepThePageThatPlacedItAlive) {
    gMsgCount = 1;
    std::weak_ptr<RVQWebViewController> page = shown(0);
    ASSERT_TRUE(gMessageBubble);
    window.reset();
    navigation.reset();
    kit::Application::shared().resetForTesting();
    kit::RunLoop::runUntil([&] { return page.expired(); }, 30);  // the delayed refresh title lets go too
    EXPECT_TRUE(page.expired());
    gMessageBubble->sendActionsForControlEvents(kit::ControlEventTouchUpInside);
    EXPECT_TRUE(host->accountScreensOpened.empty());
}
