/*
 * Makes a label answer a long press with the shared edit menu offering only copy, and tells its
 * delegate when that menu opens and closes. A long press makes the label the menu's responder,
 * shows the menu over its frame and registers for the menu-hidden notification, whose handler
 * calls didHideMenu. The recognizer and the notification closures hold weak pointers, so neither
 * keeps the label alive.
 */
#include "widgets/CopyLabel.h"

#include "kit/foundation/notification_center.h"
#include "kit/ui/pasteboard.h"

std::shared_ptr<CopyLabel> CopyLabel::initWithFrame(const kit::Rect& frame) {
    // Built through make_shared before the handler is attached, because attachTapHandler calls
    // shared_from_this, which needs an owning shared_ptr.
    auto label = std::make_shared<CopyLabel>(Key{}, frame);
    label->attachTapHandler();
    return label;
}

CopyLabel::~CopyLabel() {
    // A hide after the label is gone must not reach it.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

void CopyLabel::attachTapHandler() {
    setUserInteractionEnabled(true);
    // Weak, because the label owns its recognizer; a strong capture would keep the label alive
    // forever.
    std::weak_ptr<CopyLabel> weak = std::static_pointer_cast<CopyLabel>(shared_from_this());
    addGestureRecognizer(std::make_shared<kit::LongPressGestureRecognizer>([weak](kit::LongPressGestureRecognizer& r) {
        if (auto label = weak.lock()) label->handleLongPress(r);
    }));
}

// The loader must already hold the label in a shared_ptr, for the same shared_from_this reason.
void CopyLabel::awakeFromNib() { attachTapHandler(); }

void CopyLabel::copy() {
    auto content = text();
    // A missing or empty text leaves the pasteboard as it was.
    if (content && !content->empty()) kit::Pasteboard::generalPasteboard().setString(*content);
}

void CopyLabel::performAction(kit::MenuAction action) {
    if (action == kit::MenuAction::Copy) copy();
}

void CopyLabel::didHideMenu() {
    auto keep = shared_from_this();  // the delegate may let go of the label
    if (auto d = delegate()) d->didEndSelect();
    // Removes every registration this label made, however many long presses added them.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

void CopyLabel::handleLongPress(kit::LongPressGestureRecognizer&) {
    auto self = std::static_pointer_cast<CopyLabel>(shared_from_this());
    auto& menu = kit::MenuController::sharedMenuController();
    // Weak, so the shared menu does not keep the label alive.
    menu.setResponder(std::weak_ptr<kit::MenuResponder>(self));
    menu.setTargetRect(frame(), superview());
    menu.setMenuVisible(true, true);
    // The delegate hears the start before the hide registration exists.
    if (auto d = delegate()) d->didStartSelect();
    std::weak_ptr<CopyLabel> weak = self;
    kit::NotificationCenter::defaultCenter().addObserver(this, kit::kMenuControllerDidHideMenuNotification,
                                                         [weak](const kit::Notification&) {
                                                             if (auto label = weak.lock()) label->didHideMenu();
                                                         });
}
