/*
 * Exercises PullToRefreshView as a header over a 320 x 400 scroll view, driven only through
 * content offsets and the start and end of drags. Pulling below -65 makes the header ready and
 * plays a sound. Releasing while ready makes it loading, opens a 60-point top inset and then asks
 * the delegate. finishedLoading brings it back to normal with a pop and restores the starting
 * inset. A recording player captures the sounds, so tests compare file names.
 */
#include "widgets/PullToRefreshView.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <variant>
#include <vector>
#include "kit/foundation/text.h"
#include "kit/ui/system_sound.h"
#include "kit/ui/view.h"

namespace {

using kit::EdgeInsets;

// Records how often a refresh was asked for and the header's state at that moment, and answers
// date as the last-updated time.
class Refresher : public PullToRefreshViewDelegate {
public:
    void pullToRefreshViewShouldRefresh(PullToRefreshView& header) override {
        ++refreshes;
        stateWhenAsked = header.state();
    }
    std::optional<std::chrono::system_clock::time_point> pullToRefreshViewLastUpdated(PullToRefreshView&) override {
        return date;
    }
    int refreshes = 0;
    // Stays -1 until the delegate is first asked, which keeps it apart from the 0, 1 and 2 states
    // the tests expect.
    int stateWhenAsked = -1;
    std::optional<std::chrono::system_clock::time_point> date;
};

// One step of a scroll: the finger moves the content to y (the drag begins with
// the first such step), the finger lifts, or the content moves without a finger.
struct Drag {
    float y;
};
struct Release {};
struct Move {
    float y;
};
using Step = std::variant<Drag, Release, Move>;

class PullToRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::View::setAnimationsImmediate(true);
        // Installed before any header exists, so every sound a header plays is recorded by this
        // player.
        kit::SystemSound::setPlayer(player);
        scroll = std::make_shared<kit::ScrollView>(kit::Rect(0, 0, 320, 400));
        scroll->setContentSize({320, 1200});
    }
    void TearDown() override {
        kit::SystemSound::setPlayer(nullptr);
        kit::View::setAnimationsImmediate(false);
    }
    void makeHeader() {
        header = PullToRefreshView::initWithScrollView(scroll);
        header->setDelegate(refresher);
        scroll->addSubview(header);
    }
    void run(const std::vector<Step>& steps) {
        for (const auto& step : steps) {
            // Each Drag step begins dragging again before it moves, and the x offset is always
            // kept.
            if (auto drag = std::get_if<Drag>(&step)) {
                scroll->beginDragging();
                scroll->setContentOffset({scroll->contentOffset().x, drag->y});
            } else if (std::holds_alternative<Release>(step)) {
                scroll->endDragging();
            } else {
                // Offsets set without a drag never change the state, as the Move case shows.
                scroll->setContentOffset({scroll->contentOffset().x, std::get<Move>(step).y});
            }
        }
    }
    std::vector<std::string> sounds() const {
        std::vector<std::string> names;
        // Only file names are kept, so the expectations do not depend on where the resources live.
        for (const auto& path : player->played()) names.push_back(std::filesystem::path(path).filename().string());
        return names;
    }
    // Into loading by a pull and a release.
    void pullAndRelease() { run({Drag{-30}, Drag{-80}, Release{}}); }

    std::shared_ptr<kit::SilentSoundPlayer> player = std::make_shared<kit::SilentSoundPlayer>();
    std::shared_ptr<kit::ScrollView> scroll;
    std::shared_ptr<PullToRefreshView> header;
    std::shared_ptr<Refresher> refresher = std::make_shared<Refresher>();
};

TEST_F(PullToRefreshTest, StartsNormalAboveTheContentWithTheScrollViewsSize) {
    makeHeader();
    // The header has the scroll view's size and sits entirely above the content, with its bottom
    // at y 0.
    EXPECT_EQ(header->frame(), kit::Rect(0, -400, 320, 400));
    EXPECT_EQ(header->state(), PullToRefreshView::Normal);
    EXPECT_EQ(header->statusLabel()->text(), "下拉刷新...");
    EXPECT_TRUE(header->isEnabled());
    EXPECT_EQ(header->alpha(), 1);
    EXPECT_FALSE(header->activityView()->isAnimating());
    ASSERT_TRUE(header->arrowImage()->image()) << "the arrow picture ships with the client";
    EXPECT_EQ(header->lastUpdatedLabel()->text()->rfind("最后更新: ", 0), 0u);
}

// The cases pin the boundaries. Ready needs an offset strictly below -65. Ready survives -65 and
// any jump to 0 or beyond, but falls back at -64. Each new crossing within one drag replays the
// sound. While loading, a drag sets the top inset to the depth of the pull, capped at 60, and back
// to the starting inset at 0.
TEST_F(PullToRefreshTest, OffsetSequencesWhileDraggingAndAfterTheRelease) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int state;
        std::vector<std::string> sounds;
        int refreshes;
        float insetTop;
        std::string text;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"exactly -65 stays normal", {Drag{-30}, Drag{-65}}, 0, {}, 0, 0, "下拉刷新..."},
        {"below -65 gets ready", {Drag{-30}, Drag{-65.5f}}, 1, {"psst1.wav"}, 0, 0, "释放开始刷新..."},
        {"ready stays ready at exactly -65", {Drag{-70}, Drag{-65}}, 1, {"psst1.wav"}, 0, 0, "释放开始刷新..."},
        {"ready back inside the band is normal again", {Drag{-70}, Drag{-64}}, 0, {"psst1.wav"}, 0, 0, "下拉刷新..."},
        {"-65 straight to 0 stays ready", {Drag{-70}, Drag{0}}, 1, {"psst1.wav"}, 0, 0, "释放开始刷新..."},
        {"-65 straight past 0 stays ready", {Drag{-70}, Drag{40}}, 1, {"psst1.wav"}, 0, 0, "释放开始刷新..."},
        {"each crossing in one drag plays again",
         {Drag{-70}, Drag{-30}, Drag{-90}, Drag{-10}, Drag{-66}},
         1, {"psst1.wav", "psst1.wav", "psst1.wav"}, 0, 0, "释放开始刷新..."},
        {"let go ready: loading, then the delegate", {Drag{-70}, Release{}}, 2, {"psst1.wav"}, 1, 60, "正在加载..."},
        {"let go at 0 while ready also loads", {Drag{-70}, Drag{0}, Release{}}, 2, {"psst1.wav"}, 1, 60, "正在加载..."},
        {"let go normal: nothing", {Drag{-50}, Release{}}, 0, {}, 0, 0, "下拉刷新..."},
        {"moves without a finger do nothing", {Move{-100}, Move{-20}, Move{0}}, 0, {}, 0, 0, "下拉刷新..."},
        {"dragging while loading follows the pull",
         {Drag{-70}, Release{}, Drag{-20}}, 2, {"psst1.wav"}, 1, 20, "正在加载..."},
        {"dragging while loading is capped at 60",
         {Drag{-70}, Release{}, Drag{-20}, Drag{-200}}, 2, {"psst1.wav"}, 1, 60, "正在加载..."},
        {"dragging while loading back at the top restores the starting inset",
         {Drag{-70}, Release{}, Drag{-20}, Drag{0}}, 2, {"psst1.wav"}, 1, 0, "正在加载..."},
        {"the inset stays as last set once the finger lifts",
         {Drag{-70}, Release{}, Drag{-20}, Drag{-35}, Release{}}, 2, {"psst1.wav"}, 1, 35, "正在加载..."},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture ran SetUp once for the whole test, so each case rebuilds the scroll view by
        // hand and gets a fresh delegate before its header is made.
        SetUp();
        refresher = std::make_shared<Refresher>();
        makeHeader();
        run(c.steps);
        EXPECT_EQ(header->state(), c.state);
        EXPECT_EQ(sounds(), c.sounds);
        EXPECT_EQ(refresher->refreshes, c.refreshes);
        EXPECT_EQ(scroll->contentInset().top, c.insetTop);
        EXPECT_EQ(header->statusLabel()->text(), c.text);
        EXPECT_EQ(header->activityView()->isAnimating(), c.state == PullToRefreshView::Loading);
        if (c.refreshes) {
            EXPECT_EQ(refresher->stateWhenAsked, PullToRefreshView::Loading) << "loading before the delegate hears";
        }
        TearDown();
        // A new recording player, installed by the next case's SetUp, so sounds never carry over
        // from one case to the next.
        player = std::make_shared<kit::SilentSoundPlayer>();
    }
}

TEST_F(PullToRefreshTest, LoadingKeepsTheHeaderOpenAfterTheRelease) {
    makeHeader();
    pullAndRelease();
    // The release leaves the content at -60, matching the 60-point inset that keeps the header
    // open.
    EXPECT_EQ(scroll->contentOffset().y, -60) << "the content settles below the open header";
    EXPECT_EQ(header->arrowImage()->alpha(), 0);
}

TEST_F(PullToRefreshTest, FinishedLoadingEndsOnlyALoadingState) {
    makeHeader();
    // Called while normal, this changes nothing and plays nothing.
    header->finishedLoading();
    run({Drag{-70}});
    header->finishedLoading();
    EXPECT_EQ(header->state(), PullToRefreshView::Ready) << "ready is not ended";
    EXPECT_EQ(sounds(), std::vector<std::string>{"psst1.wav"}) << "no pop outside loading";

    run({Release{}});
    header->finishedLoading();
    EXPECT_EQ(header->state(), PullToRefreshView::Normal);
    EXPECT_EQ(header->statusLabel()->text(), "下拉刷新...");
    EXPECT_EQ(scroll->contentInset(), EdgeInsets{});
    EXPECT_FALSE(header->activityView()->isAnimating());
    EXPECT_EQ(header->arrowImage()->alpha(), 1);
    // A second call finds the header already normal and plays no further sound.
    header->finishedLoading();
    EXPECT_EQ(sounds(), (std::vector<std::string>{"psst1.wav", "pop.wav"})) << "one pop, for the one loading";
}

TEST_F(PullToRefreshTest, StartingInsetIsLostWhileLoadingAndComesBack) {
    EdgeInsets starting{10, 5, 7, 3};
    // Set before the header is made, which records it as the inset to restore later.
    scroll->setContentInset(starting);
    makeHeader();
    EXPECT_EQ(header->startingContentInset(), starting);
    pullAndRelease();
    // Loading replaces the whole inset, so the starting left, right and bottom values are gone
    // until they are restored.
    EXPECT_EQ(scroll->contentInset(), (EdgeInsets{60, 0, 0, 0}));
    run({Drag{-30}});
    EXPECT_EQ(scroll->contentInset(), (EdgeInsets{30, 0, 0, 0}));
    // An offset of 0 or more while loading puts the starting inset back.
    run({Drag{5}});
    EXPECT_EQ(scroll->contentInset(), starting);
    run({Release{}});
    header->finishedLoading();
    EXPECT_EQ(scroll->contentInset(), starting);
}

TEST_F(PullToRefreshTest, DisabledHeaderIgnoresOffsetsButStillFinishesLoading) {
    makeHeader();
    pullAndRelease();
    // Disabling during a load hides the header, and it is still loading, as the later pop shows.
    header->setEnabled(false);
    EXPECT_EQ(header->alpha(), 0);
    run({Drag{-30}});
    EXPECT_EQ(scroll->contentInset().top, 60) << "a pull while disabled does not move the inset";
    run({Release{}});
    scroll->setContentOffset({25, 0});
    EXPECT_EQ(header->frame().x(), 0) << "no sideways following while disabled";
    header->finishedLoading();
    EXPECT_EQ(header->state(), PullToRefreshView::Normal);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"psst1.wav", "pop.wav"}));

    // A pull past the threshold while disabled neither changes the state nor asks the delegate.
    run({Drag{-70}, Release{}});
    EXPECT_EQ(header->state(), PullToRefreshView::Normal);
    EXPECT_EQ(refresher->refreshes, 1);

    header->setEnabled(true);
    EXPECT_EQ(header->alpha(), 1);
    run({Drag{-70}, Release{}});
    EXPECT_EQ(refresher->refreshes, 2);
}

TEST_F(PullToRefreshTest, FollowsTheContentSideways) {
    scroll->setContentSize({900, 1200});
    makeHeader();
    // Only x is followed: the header's x matches the content offset while its y stays at -400.
    scroll->setContentOffset({140, 0});
    EXPECT_EQ(header->frame(), kit::Rect(140, -400, 320, 400));
}

TEST_F(PullToRefreshTest, LastUpdatedLineShowsTheDelegatesDateOnEnteringNormal) {
    makeHeader();
    // Any fixed date works, because the expectation formats the same value with the same function.
    auto date = std::chrono::system_clock::from_time_t(86400 * 365);
    refresher->date = date;
    // Moving from ready back into the normal band is what refreshes the last-updated line.
    run({Drag{-70}, Drag{-30}});
    EXPECT_EQ(header->lastUpdatedLabel()->text(), "最后更新: " + kit::localizedDateTime(date));
}

TEST_F(PullToRefreshTest, MissingDelegateStillLoadsUntilFinished) {
    // No delegate is set, so loading begins without anyone being asked and lasts until
    // finishedLoading.
    header = PullToRefreshView::initWithScrollView(scroll);
    scroll->addSubview(header);
    pullAndRelease();
    EXPECT_EQ(header->state(), PullToRefreshView::Loading);
    header->finishedLoading();
    EXPECT_EQ(header->state(), PullToRefreshView::Normal);
}

// Neither may hear from the other once it is gone, whichever goes first.
TEST_F(PullToRefreshTest, ObservationEndsWhicheverGoesFirst) {
    makeHeader();
    // The weak pointer shows that nothing else keeps the header alive once it is removed and
    // released.
    std::weak_ptr<PullToRefreshView> weak = header;
    header->removeFromSuperview();
    header.reset();
    EXPECT_TRUE(weak.expired());
    run({Drag{-80}, Release{}});
    EXPECT_EQ(refresher->refreshes, 0);

    makeHeader();
    auto kept = header;
    // This time the scroll view goes first, and afterwards the header reports no scroll view.
    scroll.reset();
    kept->removeFromSuperview();
    kept->finishedLoading();
    kept->setState(PullToRefreshView::Loading);
    EXPECT_EQ(kept->scrollView(), nullptr);
}

}  // namespace
