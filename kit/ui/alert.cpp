/*
 * Builds a plain alert on AlertPanel. A given cancel button is added first and so takes index 0,
 * and the other buttons follow in order. A tapped button closes the alert before its delegate is
 * told which one it was.
 */
#include "kit/ui/alert.h"

namespace kit {

AlertView::AlertView(const std::optional<std::string>& title, const std::optional<std::string>& message,
                     std::weak_ptr<AlertViewDelegate> delegate, const std::optional<std::string>& cancelButtonTitle,
                     const std::vector<std::string>& otherButtonTitles)
    : AlertPanel(title, message), delegate_(std::move(delegate)) {
    if (cancelButtonTitle) cancelIndex_ = addPanelButton(*cancelButtonTitle, true);
    for (const auto& other : otherButtonTitles) addButtonWithTitle(other);
}

int AlertView::addButtonWithTitle(const std::string& title) { return addPanelButton(title, false); }

void AlertView::show() { present(AlertTransitionStyle::Fade); }

void AlertView::buttonTapped(int index) {
    // Closed first, so a delegate that shows another alert puts it on top.
    auto self = shared_from_this();
    close(true);
    if (auto delegate = delegate_.lock()) delegate->clickedButtonAtIndex(*this, index);
}

}  // namespace kit
