/*
 * Tests what the accessibility tree reports for views on the overlay window, and that activating
 * an element taps it. Each test builds views under the root controller's view, lays out the window
 * and compares the flattened text from heard against one expected string. Any change in order,
 * role, label or state therefore shows up as a mismatch.
 */
#include "kit/ui/accessibility.h"

#include <gtest/gtest.h>
#include "kit/ui/alert.h"
#include "kit/ui/button.h"
#include "kit/ui/label.h"
#include "kit/ui/long_press.h"
#include "kit/ui/navigation_bar.h"
#include "kit/ui/share_panel.h"
#include "kit/ui/view_controller.h"
#include "tests/support/overlay_fixture.h"

namespace kit {
namespace {

// One line per element as a screen reader hears it: "role:label", state marks
// after it, containers with their children in brackets.
std::string heard(const std::vector<AccessibilityElement>& elements) {
    // Indexed by the role's underlying value, so the order here decides the name printed for each
    // role.
    static const char* roles[] = {"none", "button", "tab", "tablist", "text", "heading", "alert", "sheet"};
    std::string out;
    for (const auto& e : elements) {
        if (!out.empty()) out += ", ";
        out += std::string(roles[static_cast<int>(e.role)]) + ":" + e.label;
        if (e.selected) out += " (selected)";
        if (!e.enabled) out += " (disabled)";
        // Children are printed recursively, inside brackets after their parent.
        if (!e.children.empty()) out += " [" + heard(e.children) + "]";
    }
    return out;
}

std::shared_ptr<Label> label(const std::string& text, Rect frame) {
    auto l = std::make_shared<Label>(frame);
    l->setText(text);
    return l;
}

ImagePtr picture(const std::string& meaning) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    auto image = Image::fromSurface(surface);
    cairo_surface_destroy(surface);
    // This label is what names a button that shows only this picture.
    image->setAccessibilityLabel(meaning);
    return image;
}

class AccessibilityTest : public testing::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        root = std::make_shared<ViewController>();
        // Giving the window a root controller makes that controller's view the page every test
        // adds to.
        window->setRootViewController(root);
        page = root->view();
    }
    std::string tree() {
        // Lays out first, so frames and visibility are current when the tree is read.
        window->layoutIfNeeded();
        return heard(accessibilityElements(*window));
    }
    std::shared_ptr<ViewController> root;
    std::shared_ptr<View> page;
};

TEST_F(AccessibilityTest, NamesEachControlAndTextByWhatItShows) {
    auto bar = std::make_shared<NavigationBar>();
    bar->setFrame({0, 0, 320, 44});
    auto item = std::make_shared<NavigationItem>();
    item->setTitle("游戏礼包");
    bar->setItems({item});
    // The bar is heard as a heading carrying its item's title.
    page->addSubview(bar);

    auto titled = std::make_shared<Button>(Rect(0, 50, 80, 40));
    titled->setTitle("退出登录");
    auto row = std::make_shared<Button>(Rect(0, 100, 320, 46));  // a list row: an icon and texts inside
    row->addSubview(label("我的消息", {50, 0, 200, 46}));
    // The row's visible labels are joined with a space into its single button label; the hidden
    // third label adds nothing.
    row->addSubview(label("3", {258, 14, 30, 18}));
    auto hiddenCount = label("9", {280, 14, 30, 18});
    hiddenCount->setHidden(true);
    row->addSubview(hiddenCount);
    auto pictured = std::make_shared<Button>(Rect(0, 150, 30, 23));
    pictured->setBackgroundImage(picture("share"));
    auto named = std::make_shared<Button>(Rect(40, 150, 30, 23));
    named->setBackgroundImage(picture("search"));
    // An explicit label wins over the one from the background image.
    named->setAccessibilityLabel("搜索");
    auto disabled = std::make_shared<Button>(Rect(80, 150, 60, 23));
    disabled->setTitle("检查更新");
    disabled->setEnabled(false);
    for (const auto& v : {titled, row, pictured, named, disabled}) page->addSubview(v);
    // Elements follow the order in which the views were added.
    EXPECT_EQ(tree(),
              "heading:游戏礼包, button:退出登录, button:我的消息 3, button:share, button:搜索, "
              "button:检查更新 (disabled)");
}

TEST_F(AccessibilityTest, LeavesOutWhatDoesNotShow) {
    auto shown = label("看得见", {0, 0, 100, 20});
    auto hidden = label("隐藏", {0, 20, 100, 20});
    hidden->setHidden(true);
    auto clear = label("透明", {0, 40, 100, 20});
    clear->setAlpha(0);
    // At x 400 it lies outside the window and is left out.
    auto offScreen = label("屏幕外", {400, 0, 100, 20});
    // An empty label names nothing and is dropped.
    auto empty = label("", {0, 60, 100, 20});
    auto clipper = std::make_shared<View>(Rect(0, 100, 100, 50));
    clipper->setClipsToBounds(true);
    // At y 60 inside a 50-point-tall clipping parent, this label is cut off completely.
    clipper->addSubview(label("剪掉", {0, 60, 100, 20}));
    auto unclipped = std::make_shared<View>(Rect(0, 200, 10, 10));  // its subview shows outside it
    unclipped->addSubview(label("外面", {20, 0, 100, 20}));
    auto unread = label("不读", {0, 300, 100, 20});
    unread->setAccessibilityRole(AccessibilityRole::None);
    for (const auto& v : std::vector<std::shared_ptr<View>>{shown, hidden, clear, offScreen, empty, clipper,
                                                             unclipped, unread})
        page->addSubview(v);
    // Only the plain label and the one outside its unclipped parent remain.
    EXPECT_EQ(tree(), "text:看得见, text:外面");

    // A hidden window hides everything in it.
    window->setHidden(true);
    EXPECT_EQ(tree(), "");
}

TEST_F(AccessibilityTest, AModalOverlayHidesWhatLiesBeneath) {
    auto pageButton = std::make_shared<Button>(Rect(0, 0, 100, 40));
    pageButton->setTitle("页面");
    page->addSubview(pageButton);

    // The copy alert has no title: it is called by its message.
    auto alert = std::make_shared<AlertView>("", "内容已复制到剪切板，请立即激活。", std::weak_ptr<AlertViewDelegate>{},
                                             "确定");
    alert->show();
    // The modal replaces the page in the tree. Its label comes from the message because the title
    // is empty, and its children follow in brackets.
    EXPECT_EQ(tree(), "alert:内容已复制到剪切板，请立即激活。 [text:内容已复制到剪切板，请立即激活。, button:确定]");
    alert->dismiss(false);
    // Once the alert is dismissed without animation, the page's button is heard again.
    EXPECT_EQ(tree(), "button:页面");

    auto titled = std::make_shared<AlertView>("检查完成", "当前版本已经是最新版", std::weak_ptr<AlertViewDelegate>{},
                                              "OK");
    titled->show();
    EXPECT_EQ(tree(), "alert:检查完成 [text:检查完成, text:当前版本已经是最新版, button:OK]");
    titled->dismiss(false);

    auto panel = std::make_shared<SharePanel>("分享到社交平台", std::weak_ptr<SharePanelDelegate>{}, "取消",
                                              std::vector<std::string>{"微信好友", "QQ"},
                                              std::vector<std::string>{"weixin", "qq"});
    panel->showInView(page);
    // The panel is labelled by its title. Captions are missing because their role is None, so each
    // icon button is heard once.
    EXPECT_EQ(tree(), "sheet:分享到社交平台 [text:分享到社交平台, button:微信好友, button:QQ, button:取消]");
}

TEST_F(AccessibilityTest, StateFollowsTheControl) {
    auto tab = std::make_shared<Button>(Rect(0, 0, 64, 49));
    tab->setTitle("首页");
    tab->setAccessibilityRole(AccessibilityRole::Tab);
    page->addSubview(tab);
    EXPECT_EQ(tree(), "tab:首页");
    // Selection shows up as a state mark on the same element.
    tab->setSelected(true);
    EXPECT_EQ(tree(), "tab:首页 (selected)");
}

TEST_F(AccessibilityTest, ActivationIsATapOnTheViewEvenWhenCovered) {
    std::vector<std::string> events;
    auto button = std::make_shared<Button>(Rect(0, 0, 100, 40));
    button->addTarget(ControlEventTouchDown, [&] { events.push_back("down"); });
    button->addTarget(ControlEventTouchUpInside, [&] { events.push_back("up inside"); });
    page->addSubview(button);
    auto cover = std::make_shared<View>(Rect(0, 0, 100, 40));  // takes touches at the button's centre
    page->addSubview(cover);

    // The cover sits on top, yet the button still gets its touch down and touch up inside, and it
    // is not left highlighted.
    EXPECT_TRUE(button->accessibilityActivate());
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up inside"}));
    EXPECT_FALSE(button->isHighlighted());

    // A touch that was under way is cancelled first, as a new finger would.
    events.clear();
    window->beginTouch({50, 20});
    EXPECT_TRUE(window->isTracking());
    EXPECT_TRUE(button->accessibilityActivate());
    // The touch being tracked is ended before the tap, so the window is no longer tracking
    // afterwards.
    EXPECT_FALSE(window->isTracking());
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up inside"}));

    // A disabled control takes no tap, as it takes no touch.
    events.clear();
    button->setEnabled(false);
    EXPECT_FALSE(button->accessibilityActivate());
    EXPECT_TRUE(events.empty());
    button->setEnabled(true);

    auto offWindow = std::make_shared<Button>(Rect(0, 0, 100, 40));
    // A button in no window cannot be activated, nor can one in a hidden window, and neither fires
    // an event.
    EXPECT_FALSE(offWindow->accessibilityActivate());
    window->setHidden(true);
    EXPECT_FALSE(button->accessibilityActivate());
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace kit
