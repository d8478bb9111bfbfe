// Pulling a page down to refresh it, with our header where the device has no
// system refresh control, and with the system control where it has one.
#include <filesystem>
#include "page_fixture.h"
#include "kit/ui/refresh_control.h"
#include "widgets/PullToRefreshView.h"

namespace {

class PagePullTest : public PageTest {
protected:
    void TearDown() override {
        kit::Config::setBooleanForTesting("device.hasRefreshControl", true);
        PageTest::TearDown();
    }
    // A finger dragging the page down by `distance` points, then lifting.
    void pull(float distance) {
        window->layoutIfNeeded();
        window->sendTouches({{160, 150}, {160, 165}, {160, 165 + distance / 2}, {160, 165 + distance}});
    }
    std::vector<std::string> soundNames() const {
        std::vector<std::string> names;
        for (const auto& path : sounds->played()) names.push_back(std::filesystem::path(path).filename().string());
        return names;
    }
};

TEST_F(PagePullTest, WithoutTheSystemControlTheHeaderReloadsWhatThePageShows) {
    kit::Config::setBooleanForTesting("device.hasRefreshControl", false);
    auto page = showPage();
    auto& e = engine(*page);
    EXPECT_EQ(page->refreshControl(), nullptr);
    auto header = std::dynamic_pointer_cast<PullToRefreshView>(
        page->webView()->viewWithTag(RVQWebViewController::kPullToRefreshTag));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->superview(), page->currentScrollView());
    EXPECT_EQ(header->delegate().get(), static_cast<PullToRefreshViewDelegate*>(page.get()));

    // The page moved on by itself; a pull reloads that page, not the page's address.
    e.simulateNavigation("http://m.kelva.com/libao/2", kit::NavigationType::Other);
    e.queueLoadOutcome(kit::ScriptedWebEngine::Outcome::hold());
    pull(40);
    EXPECT_EQ(header->state(), PullToRefreshView::Normal) << "not far enough";
    std::size_t loadsBefore = e.loads().size();
    pull(100);
    ASSERT_EQ(e.loads().size(), loadsBefore + 1);
    EXPECT_EQ(e.loads().back().url, "http://m.kelva.com/libao/2");
    EXPECT_EQ(e.loads().back().type, kit::NavigationType::Reload);
    EXPECT_EQ(header->state(), PullToRefreshView::Loading);
    EXPECT_EQ(header->statusLabel()->text(), "正在加载...");
    EXPECT_EQ(page->currentScrollView()->contentOffset().y, -60) << "the header stays open while loading";

    e.finishHeldLoad();
    EXPECT_EQ(header->state(), PullToRefreshView::Normal);
    EXPECT_EQ(page->currentScrollView()->contentOffset().y, 0);
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"psst1.wav", "pop.wav"}));
    EXPECT_EQ(page->url(), kLibao);

    page->refreshPage();  // a load that no pull started ends quietly
    EXPECT_EQ(soundNames().size(), 2u);
}

TEST_F(PagePullTest, WithTheSystemControlTheSameDragReloadsThePagesAddress) {
    auto page = showPage();
    auto& e = engine(*page);
    ASSERT_TRUE(page->refreshControl());
    EXPECT_EQ(page->webView()->viewWithTag(RVQWebViewController::kPullToRefreshTag), nullptr);
    e.simulateNavigation("http://m.kelva.com/libao/2", kit::NavigationType::Other);
    e.queueLoadOutcome(kit::ScriptedWebEngine::Outcome::hold());
    pull(120);
    EXPECT_TRUE(page->refreshControl()->isRefreshing());
    EXPECT_EQ(page->refreshControl()->title(), "加载中，请稍候...");
    EXPECT_EQ(e.loads().back().url, kLibao);
    e.finishHeldLoad();
    EXPECT_FALSE(page->refreshControl()->isRefreshing());
}

// The page goes while its header is open: nothing of it is reached afterwards.
TEST_F(PagePullTest, APageReleasedWhileLoadingLeavesNothingBehind) {
    kit::Config::setBooleanForTesting("device.hasRefreshControl", false);
    std::weak_ptr<PullToRefreshView> header;
    std::weak_ptr<RVQWebViewController> gone;
    {
        auto page = showPage();
        engine(*page).queueLoadOutcome(kit::ScriptedWebEngine::Outcome::hold());
        header = std::dynamic_pointer_cast<PullToRefreshView>(
            page->webView()->viewWithTag(RVQWebViewController::kPullToRefreshTag));
        pull(100);
        gone = page;
        window.reset();
        navigation.reset();
        kit::Application::shared().resetForTesting();
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(header.expired());
}

}  // namespace
