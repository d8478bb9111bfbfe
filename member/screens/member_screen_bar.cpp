/*
 * Builds the pieces the member screens share: the default share content, the bar's title label,
 * and the custom back and share buttons.
 */
#include "member/screens/member_screen_bar.h"

#include "kit/graphics/image.h"
#include "kit/ui/bar_button_item.h"
#include "kit/ui/button.h"
#include "share/GHShare.h"

namespace member_screens {

ShareContent defaultShareContent() {
    // The braces fill ShareContent's fields in declaration order (img, text, link, title), so the
    // four calls must stay in that order.
    return {GHShare::defaultShareImg(), GHShare::defaultShareText(), GHShare::defaultShareLink(),
            GHShare::defaultShareTitle()};
}

std::shared_ptr<kit::Label> makeTitleLabel(const std::string& text) {
    auto label = std::make_shared<kit::Label>(kit::Rect{{-10, -2}, {320, 44}});
    label->setBackgroundColor(kit::Color::clear());
    label->setFont(kit::Font::systemFont(20));
    label->setTextColor(kit::Color::rgb(1, 1, 1, 1));
    label->setTextAlignment(kit::TextAlignment::Left);
    label->setText(text);
    return label;
}

void setBarButtons(kit::ViewController& screen, std::function<void()> back, std::function<void()> share) {
    auto& item = *screen.navigationItem();
    // Each call replaces the bar's items, so calling it at every appearance leaves one set of
    // buttons.
    item.setHidesBackButton(true);

    auto backButton = std::make_shared<kit::Button>();
    backButton->setBackgroundImage(kit::Image::named("back.png"));
    backButton->setFrame({{0, 0}, {22, 19.5f}});
    // The callback is moved into the button's target, so the button owns it for as long as the
    // button lives.
    backButton->addTarget(kit::ControlEventTouchUpInside, [back = std::move(back)](kit::Control&) { back(); });
    item.setLeftBarButtonItem(kit::BarButtonItem::withCustomView(backButton));

    auto shareButton = std::make_shared<kit::Button>();
    shareButton->setTitleFont(kit::Font::systemFont(14));
    shareButton->setTitleColor(kit::Color::rgb(243 / 255.0f, 173 / 255.0f, 127 / 255.0f, 1));
    shareButton->setBackgroundImage(kit::Image::named("share.png"));
    shareButton->setFrame({{10, 5}, {30, 23}});
    shareButton->addTarget(kit::ControlEventTouchUpInside, [share = std::move(share)](kit::Control&) { share(); });
    item.setRightBarButtonItems({kit::BarButtonItem::withCustomView(shareButton)});
}

}  // namespace member_screens
