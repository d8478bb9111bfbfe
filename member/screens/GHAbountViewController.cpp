/*
 * Builds the about screen's bar and share action. At load it sets the title label and copies the
 * default share content into its four fields. At each appearance it installs the back and share
 * buttons, which pop the screen or share those fields.
 */
#include "member/screens/GHAbountViewController.h"

#include "kit/ui/navigation_controller.h"
#include "member/screens/member_screen_bar.h"
#include "member/screens/member_screen_share.h"

GHAbountViewController::GHAbountViewController(const std::string& nibName) : kit::ViewController(nibName) {}

void GHAbountViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    titleLabel_ = member_screens::makeTitleLabel("关于我们");
    navigationItem()->setTitleView(titleLabel_);
    auto share = member_screens::defaultShareContent();
    strShareImg_ = share.img;
    strShareText_ = share.text;
    strShareLink_ = share.link;
    strShareTitle_ = share.title;
}

void GHAbountViewController::viewDidAppear(bool animated) {
    kit::ViewController::viewDidAppear(animated);
    // shared_from_this needs the screen to be owned by a shared_ptr. The closures hold it weakly,
    // so the bar never keeps the screen alive, and a tap after it is gone does nothing.
    std::weak_ptr<GHAbountViewController> weak = std::static_pointer_cast<GHAbountViewController>(shared_from_this());
    member_screens::setBarButtons(
        *this, [weak] { if (auto s = weak.lock()) s->handleBack(); },
        [weak] { if (auto s = weak.lock()) s->handleTuiguang(); });
}

void GHAbountViewController::handleBack() {
    // Pops without animation. Does nothing when the screen is not in a navigation stack.
    if (auto nav = navigationController()) nav->popViewController(false);
}

void GHAbountViewController::handleTuiguang() {
    member_screens::share({strShareImg_, strShareText_, strShareLink_, strShareTitle_}, view());
}
