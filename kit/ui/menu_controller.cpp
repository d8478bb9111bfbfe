/*
 * Shows and hides the shared edit menu. Showing asks the weakly held responder which commands
 * apply. It then covers the target view's window with an overlay and puts on it a bar with one
 * button per command, placed by the target rectangle. A button tap, or a touch ending on the
 * overlay, hides the menu, and a button tap then runs its command. Hiding drops the overlay, bar,
 * buttons and command list together and posts the hide notification.
 */
#include "kit/ui/menu_controller.h"

#include <algorithm>

#include "kit/foundation/notification_center.h"
#include "kit/ui/alert_panel.h"
#include "kit/ui/button.h"
#include "kit/ui/window.h"

namespace kit {
namespace {

constexpr float kBarHeight = 36;
constexpr float kItemWidth = 60;
constexpr float kGap = 6;

const char* titleFor(MenuAction action) {
    switch (action) {
    case MenuAction::Copy: return "拷贝";
    }
    return "";
}

// Covers the window while the menu is up: taps outside the bar close the menu.
class MenuOverlay : public View {
public:
    void touchesBegan(const Touch&) override {}
    void touchesMoved(const Touch&) override {}
    void touchesEnded(const Touch&) override { MenuController::sharedMenuController().setMenuVisible(false, true); }
    void touchesCancelled(const Touch&) override {}
};

}  // namespace

MenuController& MenuController::sharedMenuController() {
    static MenuController shared;
    return shared;
}

void MenuController::setTargetRect(const Rect& rect, const std::shared_ptr<View>& view) {
    targetRect_ = rect;
    targetView_ = view;
}

// The frame is an empty rectangle whenever the menu is not shown.
Rect MenuController::menuFrame() const { return bar_ && overlay_ ? bar_->frame() : Rect(); }

std::shared_ptr<Button> MenuController::buttonFor(MenuAction action) const {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i] == action) return buttons_[i];
    return nullptr;
}

void MenuController::setMenuVisible(bool visible, bool) {
    if (!visible) {
        // Hiding a menu that is already hidden returns early, so a hide notification is never
        // posted without a show before it.
        if (!overlay_) return;
        overlay_->removeFromSuperview();
        overlay_.reset();
        bar_.reset();
        buttons_.clear();
        actions_.clear();
        NotificationCenter::defaultCenter().post(kMenuControllerDidHideMenuNotification, this);
        return;
    }
    auto target = targetView_.lock();
    auto responder = responder_.lock();
    Window* window = target ? target->window() : nullptr;
    // With no live target on a window or no live responder, the call does nothing, and a menu
    // already up stays where it was.
    if (!window || !responder) return;
    std::vector<MenuAction> actions;
    for (MenuAction a : {MenuAction::Copy})
        if (responder->canPerformAction(a)) actions.push_back(a);
    // The same holds when the responder can perform no command.
    if (actions.empty()) return;
    // Shown again while up, the menu only moves to its new target: it was never
    // hidden, so nobody hears of a hide or a second show.
    bool wasVisible = static_cast<bool>(overlay_);
    if (overlay_) {
        overlay_->removeFromSuperview();
        overlay_.reset();
        bar_.reset();
        buttons_.clear();
        actions_.clear();
    }

    actions_ = actions;
    overlay_ = std::make_shared<MenuOverlay>();
    overlay_->setFrame(window->bounds());
    window->addSubview(overlay_);
    bar_ = std::make_shared<PanelView>(Color::white(0.1f, 0.9f));
    bar_->setUserInteractionEnabled(true);
    overlay_->addSubview(bar_);
    // The bar is one item width per command, so one command gives 60 points.
    float width = kItemWidth * actions_.size();
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        auto button = std::make_shared<Button>(Rect(kItemWidth * i, 0, kItemWidth, kBarHeight));
        button->setTitle(titleFor(actions_[i]));
        button->setTitleColor(Color::white(1));
        button->setTitleColor(Color::white(0.6f), ControlStateHighlighted);
        button->setTitleFont(Font::systemFont(14));
        MenuAction action = actions_[i];
        button->addTarget(ControlEventTouchUpInside, [this, action] { perform(action); });
        bar_->addSubview(button);
        buttons_.push_back(button);
    }
    Rect t = target->convertRectTo(targetRect_, nullptr);
    Rect w = window->bounds();
    // The bar is centred on the target and kept 6 points from each window edge. The max keeps the
    // upper bound from dropping below 6. With a window 320 wide and a bar 60 wide, a target centre
    // at 10 gives -20, which becomes 6. A centre at 310 gives 280, which becomes 254.
    float x = std::clamp(t.midX() - width / 2, kGap, std::max(kGap, w.width() - width - kGap));
    float y = t.minY() - kBarHeight - kGap;
    // For example, a target top of 20 gives 20 - 36 - 6 = -22, which is too high, so the bar goes
    // 6 points below the target's bottom instead.
    if (y < kGap) y = t.maxY() + kGap;
    bar_->setFrame(Rect(x, y, width, kBarHeight));
    if (!wasVisible) NotificationCenter::defaultCenter().post(kMenuControllerDidShowMenuNotification, this);
}

void MenuController::perform(MenuAction action) {
    // The responder is taken before hiding, and the command is checked again afterwards, so a
    // command the responder no longer allows is not run.
    auto responder = responder_.lock();
    setMenuVisible(false, true);
    if (responder && responder->canPerformAction(action)) responder->performAction(action);
}

}  // namespace kit
