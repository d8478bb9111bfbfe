/*
 * Tests a share panel built with a title, a cancel title, six item captions and six image names.
 * The panel reports to a delegate that records each tapped index, and −1 for cancel. Whatever view
 * it is shown in, the panel attaches to the window's root view. It covers that view so touches do
 * not reach what lies beneath, and it removes itself after any choice.
 */
#include "kit/ui/share_panel.h"

#include "kit/ui/view_controller.h"
#include "tests/support/overlay_fixture.h"

namespace kit {
namespace {

struct RecordingDelegate : SharePanelDelegate {
    void didSelectItemAtIndex(SharePanel&, int index) override { reports.push_back(index); }
    void didCancel(SharePanel&) override { reports.push_back(-1); }
    std::vector<int> reports;
};

class SharePanelTest : public testing::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        delegate = std::make_shared<RecordingDelegate>();
        panel = std::make_shared<SharePanel>(
            "分享到社交平台", delegate, "取消",
            std::vector<std::string>{"微信好友", "微信朋友圈", "新浪微博", "腾讯微博", "QQ空间", "QQ"},
            std::vector<std::string>{"weixin", "friends", "sina", "tecent", "space", "qq"});
    }
    std::shared_ptr<ViewController> root;
    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<SharePanel> panel;
};

TEST_F(SharePanelTest, AttachesToTheRootViewWhateverViewIsPassed) {
    auto elsewhere = std::make_shared<View>(Rect(0, 0, 10, 10));
    panel->showInView(elsewhere);
    EXPECT_EQ(panel->superview(), root->view());
    EXPECT_EQ(panel->frame(), root->view()->bounds());
    EXPECT_EQ(panel->titleLabel()->text(), "分享到社交平台");
    // Caption labels keep the order of the captions passed in, so index 4 is the fifth caption.
    EXPECT_EQ(panel->captionLabels()[4]->text(), "QQ空间");
}

TEST_F(SharePanelTest, ReportsTheTappedIndexOrTheCancelThenCloses) {
    // Index −1 stands for the cancel button; the same panel is shown again in each round, so it
    // must be reusable after closing.
    for (int index : {0, 5, -1}) {
        delegate->reports.clear();
        panel->showInView(root->view());
        tap(index < 0 ? *panel->cancelButton() : *panel->itemButtons()[index]);
        EXPECT_EQ(delegate->reports, std::vector<int>{index});
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->superview(), nullptr);
    }
}

TEST_F(SharePanelTest, CoversWhatLiesBeneath) {
    int tapped = 0;
    auto button = std::make_shared<Control>(Rect(0, 0, 320, 100));
    button->addTarget(ControlEventTouchUpInside, [&] { ++tapped; });
    root->view()->addSubview(button);
    panel->showInView(root->view());
    // A touch on the covered control reaches the panel instead: there is no tap, no delegate call,
    // and the panel stays open.
    window->sendTouch({160, 50});
    EXPECT_EQ(tapped, 0);
    EXPECT_TRUE(delegate->reports.empty());
    EXPECT_TRUE(panel->isVisible());
}

}  // namespace
}  // namespace kit
