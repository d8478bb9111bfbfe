// The page's navigation bar and the unread-count bubble: each time a page comes on
// screen it builds its bar from its title layout and places the one bubble all
// pages share; the bar's buttons go back, open the account screen, the search page
// and the share panel.
#include <charconv>
#include <functional>
#include "kit/graphics/text.h"
#include "kit/ui/bar_button_item.h"
#include "kit/ui/button.h"
#include "kit/ui/navigation_controller.h"
#include "member/session_values.h"
#include "net/site_address.h"
#include "share/GHShare.h"
#include "web/RVQWebViewController.h"
#include "widgets/TextMessageBubbleViewButton.h"

namespace {

constexpr float kBubbleWidth = 240.0f / 11.0f;  // 21.818182
constexpr float kBubbleHeight = 15;

// The binding of the bubble's tap to the page that placed it last.
int gMessageBubbleTapToken = 0;

// Every bar button: a custom button over its picture, the bar's title font and colour.
// `name` says for a screen reader what the picture shows.
std::shared_ptr<kit::Button> barButton(const char* image, const char* name, kit::Rect frame,
                                       std::function<void()> action) {
    auto button = std::make_shared<kit::Button>(frame);
    button->setAccessibilityLabel(name);
    button->setBackgroundImage(kit::Image::named(image), kit::ControlStateNormal);
    button->setTitleFont(kit::Font::systemFont(14));
    button->setTitleColor(kit::Color::rgb(243 / 255.0f, 173 / 255.0f, 127 / 255.0f, 1), kit::ControlStateNormal);
    button->addTarget(kit::ControlEventTouchUpInside, std::move(action));
    return button;
}

// The float value of a version text: its leading decimal number ("6.1.3" gives 6.1,
// no number gives 0), as the system's version string reads.
float leadingFloat(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false, dot = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') digits = true;
        else if (text[i] == '.' && !dot) dot = true;
        else break;
    }
    if (!digits) return 0;
    std::string number = text.substr(start, i - start);
    if (number[0] == '+') number.erase(0, 1);
    float value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

}  // namespace

void RVQWebViewController::viewDidAppear(bool animated) {
    kit::ViewController::viewDidAppear(animated);
    rebuildNavigationBar();
    showTipMessage();
}

void RVQWebViewController::rebuildNavigationBar() {
    const auto& item = navigationItem();
    item->setHidesBackButton(true);
    if (nTitlePos_ < 0 || nTitlePos_ > 2) return;

    std::weak_ptr<RVQWebViewController> weak = self();
    auto call = [weak](void (RVQWebViewController::*action)()) {
        return [weak, action] {
            if (auto page = weak.lock()) (page.get()->*action)();
        };
    };
    auto item_ = [](const std::shared_ptr<kit::Button>& button) { return kit::BarButtonItem::withCustomView(button); };
    const kit::Rect barFrame(10, 5, 30, 23);
    auto share = item_(barButton("share.png", "分享", barFrame, call(&RVQWebViewController::handleTuiguang)));

    if (nTitlePos_ == 0) {
        // The page title at the left of the bar; the centre stays empty.
        kit::Font font = kit::Font::named("STHeitiSC-Medium", 20);
        kit::Size size = strTitle_
                             ? kit::measureText(*strTitle_, font, {320, kit::kUnlimited}, kit::LineBreak::WordWrap)
                             : kit::Size{0, 0};
        auto title = std::make_shared<kit::Button>(kit::Rect(0, 0, size.width, size.height));
        title->setTitle(strTitle_, kit::ControlStateNormal);
        title->setTitleFont(font);
        title->setTitleColor(kit::Color::white(1), kit::ControlStateNormal);
        // One line: a title longer than the bar's room ends in an ellipsis.
        title->setTitleLineBreakMode(kit::LineBreak::TruncateTail);
        title->setAccessibilityRole(kit::AccessibilityRole::Heading);  // it carries no action
        item->setLeftBarButtonItem(item_(title));
        item->setLeftItemGoesBack(false);
        item->setTitleView(nullptr);
        item->setTitle(std::string());
        auto search = item_(barButton("search.png", "搜索", barFrame, call(&RVQWebViewController::handleSearch)));
        auto myInfo = item_(barButton("myinfo.png", "我的账号", barFrame, call(&RVQWebViewController::handleMyInfo)));
        item->setRightBarButtonItems({share, search, myInfo});
        return;
    }
    auto back = item_(barButton("back.png", "返回", kit::Rect(0, 0, 22, 19.5f), call(&RVQWebViewController::handleBack)));
    item->setLeftBarButtonItem(back);
    item->setLeftItemGoesBack(true);
    item->setTitleView(titleLabel_);
    if (nTitlePos_ == 1) {
        auto myInfo = item_(barButton("myinfo.png", "我的账号", barFrame, call(&RVQWebViewController::handleMyInfo)));
        item->setRightBarButtonItems({share, myInfo});
    } else {
        item->setRightBarButtonItems({share});
    }
}

void RVQWebViewController::showTipMessage() {
    if (gMsgCount < 1) {
        if (gMessageBubble) gMessageBubble->setHidden(true);
        return;
    }
    if (nTitlePos_ == 2) {
        if (gMessageBubble) gMessageBubble->setHidden(true);
        return;
    }
    float x = bubbleX();
    std::string text = std::to_string(gMsgCount);
    if (gMessageBubble) {
        gMessageBubble->setTitle(text, kit::ControlStateNormal);
        gMessageBubble->setHidden(false);
    } else {
        gMessageBubble = std::make_shared<TextMessageBubbleViewButton>(
            text, kit::Color::rgb(1, 1, 1, 1), kit::Color::rgb(0.270588f, 0.545098f, 1.0f, 1.0f), 0, 100.0f);
    }
    // The tap opens the account screen of the page that placed the bubble last,
    // without keeping that page alive.
    if (gMessageBubbleTapToken) gMessageBubble->removeTarget(gMessageBubbleTapToken);
    std::weak_ptr<RVQWebViewController> weak = self();
    gMessageBubbleTapToken = gMessageBubble->addTarget(kit::ControlEventTouchUpInside, [weak] {
        if (auto page = weak.lock()) page->handleMyInfo();
    });
    gMessageBubble->sizeToFit();

    auto navigation = navigationController();
    if (navigation) navigation->view()->addSubview(gMessageBubble);
    placeMessageBubble(x);
}

// A fixed frame whatever the number of digits.
void RVQWebViewController::placeMessageBubble(float x) {
    if (leadingFloat(gSystemVersion) < 7.0f) gMessageBubble->setFrame({x, 10, kBubbleWidth, kBubbleHeight});
    else gMessageBubble->setFrame({x - 10, 25, kBubbleWidth, kBubbleHeight});
}

void RVQWebViewController::viewDidLayoutSubviews() {
    auto navigation = navigationController();
    if (!isVisible() || !gMessageBubble || gMessageBubble->isHidden() || !navigation ||
        gMessageBubble->superview() != navigation->view() || nTitlePos_ == 2)
        return;
    placeMessageBubble(bubbleX());
}

// The bubble's x by the layout's right buttons, from the page's width.
float RVQWebViewController::bubbleX() {
    float w = view()->frame().width();
    switch (nTitlePos_) {
    case 0: return w - 98;
    case 1: return w - 58;
    default: return w;
    }
}

void RVQWebViewController::handleBack() {
    if (auto navigation = navigationController()) navigation->popViewController(false);
}

void RVQWebViewController::handleQuit() {
    if (auto navigation = navigationController()) navigation->popToRootViewController(false);
}

void RVQWebViewController::handleMyInfo() {
    if (gMessageBubble) gMessageBubble->setHidden(true);
    setTabBarHidden(true);
    auto navigation = navigationController();
    auto host = pageHost_.lock();
    if (navigation && host) host->openAccountScreen(*navigation);
}

void RVQWebViewController::handleSearch() {
    auto page = std::make_shared<RVQWebViewController>();
    page->setHidesBottomBarWhenPushed(true);
    page->setUrl(mobileSiteAddress("/search.php?from=1"));
    page->setStrTitle("咔咔玩家圈");
    page->setWantNavigationBar(true);
    page->setWantRefreshButton(true);
    page->setOpenNewViewOnLink(true);
    page->setNTitlePos(1);
    page->setPageHost(pageHost_);
    if (auto navigation = navigationController()) navigation->pushViewController(page, false);
}

void RVQWebViewController::handleTuiguang() {
    auto share = GHShare::sharedHandler();
    share->setShareInfo(strShareImg_, strShareText_, strShareLink_, strShareTitle_);
    share->showSharePannel(view());
}
