/*
 * Holds what the member screens share. Load sets up the title label and default share content, and
 * each appearance rebuilds the custom back and share bar buttons. Also here: the share panel and
 * pushing site pages. Bar buttons capture the screen weakly, so a button that outlives its screen
 * does nothing. Every site page pushed gets this screen's page host.
 */
#include "screens/MemberScreen.h"

#include "kit/graphics/image.h"
#include "kit/ui/bar_button_item.h"
#include "kit/ui/button.h"
#include "kit/ui/navigation_controller.h"
#include "net/site_address.h"
#include "share/GHShare.h"
#include "web/RVQWebViewController.h"

void MemberScreen::setUpTitleAndShare(const std::string& title) {
    // Kept in a member so titleLabel() returns the very label set as the bar's title view.
    titleLabel_ = RVQWebViewController::makeTitleLabel(320, title);
    navigationItem()->setTitleView(titleLabel_);

    // Until this runs the share values stay unset, and handleTuiguang would pass them unset to the
    // share manager.
    strShareImg_ = GHShare::defaultShareImg();
    strShareText_ = GHShare::defaultShareText();
    strShareLink_ = GHShare::defaultShareLink();
    strShareTitle_ = GHShare::defaultShareTitle();
}

void MemberScreen::viewDidAppear(bool animated) {
    kit::ViewController::viewDidAppear(animated);
    // shared_from_this requires the screen to be owned by a shared_ptr.
    std::weak_ptr<MemberScreen> weak = std::static_pointer_cast<MemberScreen>(shared_from_this());
    auto& item = *navigationItem();
    // The system back button is hidden so only the custom left item shows.
    item.setHidesBackButton(true);

    // New buttons at each appearance replace the previous ones instead of reusing them.
    auto backButton = std::make_shared<kit::Button>();
    backButton->setBackgroundImage(kit::Image::named("back.png"));
    backButton->setAccessibilityLabel("返回");
    backButton->setFrame({{0, 0}, {22, 19.5f}});
    backButton->addTarget(kit::ControlEventTouchUpInside, [weak](kit::Control&) {
        if (auto screen = weak.lock()) screen->handleBack();
    });
    item.setLeftBarButtonItem(kit::BarButtonItem::withCustomView(backButton));
    item.setLeftItemGoesBack(true);

    auto shareButton = std::make_shared<kit::Button>();
    shareButton->setTitleFont(kit::Font::systemFont(14));
    // The colour channels are given as fractions of 255 (243, 173, 127), fully opaque.
    shareButton->setTitleColor(kit::Color::rgb(243 / 255.0f, 173 / 255.0f, 127 / 255.0f, 1));
    shareButton->setBackgroundImage(kit::Image::named("share.png"));
    shareButton->setAccessibilityLabel("分享");
    shareButton->setFrame({{10, 5}, {30, 23}});
    shareButton->addTarget(kit::ControlEventTouchUpInside, [weak](kit::Control&) {
        if (auto screen = weak.lock()) screen->handleTuiguang();
    });
    item.setRightBarButtonItems({kit::BarButtonItem::withCustomView(shareButton)});
}

void MemberScreen::handleBack() {
    // Pops without animation; outside a navigation controller nothing happens.
    if (auto nav = navigationController()) nav->popViewController(false);
}

void MemberScreen::handleTuiguang() {
    auto handler = GHShare::sharedHandler();
    handler->setShareInfo(strShareImg_, strShareText_, strShareLink_, strShareTitle_);
    handler->showSharePannel(view());
}

void MemberScreen::openSitePage(const std::string& pathAndQuery, const std::string& title) {
    auto nav = navigationController();
    if (!nav) return;
    auto page = std::make_shared<RVQWebViewController>();
    page->setPageHost(pageHost_);
    // The path and query are joined to the mobile site address, e.g. "/member/faq.php?from=1"
    // becomes that path on the mobile host.
    page->setUrl(mobileSiteAddress(pathAndQuery));
    page->setStrTitle(title);
    page->setWantNavigationBar(true);
    page->setWantRefreshButton(true);
    page->setOpenNewViewOnLink(true);
    page->setNTitlePos(2);
    page->setHidesBottomBarWhenPushed(false);
    nav->pushViewController(page, false);
}
