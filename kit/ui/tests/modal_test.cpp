// The topmost modal the window finds for the presenter's keys, with the cancel that
// Escape taps, and the shown back button that the desktop's back keys tap.
#include "kit/ui/alert.h"
#include "kit/ui/alert_handlers.h"
#include "kit/ui/image_picker.h"
#include "kit/ui/navigation_controller.h"
#include "kit/ui/share_panel.h"
#include "tests/support/overlay_fixture.h"

namespace kit {
namespace {

class ModalTest : public testing::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        root = std::make_shared<ViewController>();
        nav = std::make_shared<NavigationController>(root);
        window->setRootViewController(nav);
    }
    std::shared_ptr<ViewController> root;
    std::shared_ptr<NavigationController> nav;
};

struct NoDelegate : SharePanelDelegate {
    void didSelectItemAtIndex(SharePanel&, int) override {}
    void didCancel(SharePanel&) override {}
};

TEST_F(ModalTest, TheTopmostModalAndItsCancel) {
    EXPECT_FALSE(window->topModal()) << "nothing modal";

    auto delegate = std::make_shared<NoDelegate>();
    auto panel = std::make_shared<SharePanel>("分享", delegate, "取消", std::vector<std::string>{"微信好友"},
                                              std::vector<std::string>{"weixin"});
    panel->showInView(root->view());
    EXPECT_EQ(window->topModal().view, panel);
    EXPECT_EQ(window->topModal().modal->cancelControl(), panel->cancelButton());

    // An alert over the panel is on top; one without a cancel button has nothing for Escape.
    auto plain = std::make_shared<HandlerAlertView>("标题", "内容");
    plain->addButton("好", AlertButtonType::Default, {});
    plain->show();
    EXPECT_EQ(window->topModal().view, plain);
    EXPECT_EQ(window->topModal().modal->cancelControl(), nullptr);
    auto cancelling = std::make_shared<AlertView>("", "内容已复制到剪切板，请立即激活。", std::weak_ptr<AlertViewDelegate>{},
                                                  "确定", std::vector<std::string>{"再看看"});
    cancelling->show();
    ASSERT_EQ(window->topModal().view, cancelling);
    EXPECT_EQ(window->topModal().modal->cancelControl(), cancelling->buttons()[0]);

    // Tapping the cancel closes that alert: the next one down is on top again.
    window->topModal().modal->cancelControl()->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(window->topModal().view, plain);
    plain->dismiss(false);
    EXPECT_EQ(window->topModal().view, panel);
    panel->dismiss(false);
    EXPECT_FALSE(window->topModal());

    // A presented picker: its source screen's 取消.
    auto picker = std::make_shared<ImagePickerController>();
    root->presentViewController(picker, false);
    ASSERT_EQ(window->topModal().modal, static_cast<Modal*>(picker.get()));
    auto cancel = window->topModal().modal->cancelControl();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel, picker->topViewController()->navigationItem()->rightBarButtonItem()->view());
}

TEST_F(ModalTest, TheShownBackButton) {
    EXPECT_EQ(window->shownBackControl(), nullptr) << "a root page has none";

    auto pushed = std::make_shared<ViewController>();
    nav->pushViewController(pushed, false);
    EXPECT_EQ(window->shownBackControl(), nav->navigationBar()->backButton());

    // A custom left item counts only when it says it goes back.
    auto custom = std::make_shared<Button>(Rect(0, 0, 22, 19.5f));
    pushed->navigationItem()->setLeftBarButtonItem(BarButtonItem::withCustomView(custom));
    EXPECT_EQ(window->shownBackControl(), nullptr);
    pushed->navigationItem()->setLeftItemGoesBack(true);
    EXPECT_EQ(window->shownBackControl(), custom);

    nav->navigationBar()->setHidden(true);
    EXPECT_EQ(window->shownBackControl(), nullptr) << "a hidden bar shows no button";
}

}  // namespace
}  // namespace kit
