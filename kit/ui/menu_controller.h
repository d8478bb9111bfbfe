#pragma once
// The edit menu: a small dark bar of commands (here only copying) pointing at a
// target rectangle. The responder set with setResponder answers which commands
// apply and carries them out. A tap anywhere else closes the menu.
#include <memory>
#include <vector>
#include "kit/ui/view.h"

namespace kit {

class Button;

enum class MenuAction { Copy };

class MenuResponder {
public:
    virtual ~MenuResponder() = default;
    virtual bool canPerformAction(MenuAction action) const = 0;
    virtual void performAction(MenuAction action) = 0;
};

// Posted on the default notification centre with the shared controller as sender.
inline constexpr const char* kMenuControllerDidShowMenuNotification = "MenuControllerDidShowMenuNotification";
inline constexpr const char* kMenuControllerDidHideMenuNotification = "MenuControllerDidHideMenuNotification";

class MenuController {
public:
    static MenuController& sharedMenuController();

    // `rect` in `view`'s bounds coordinates; the menu sits above it (below when
    // there is no room).
    void setTargetRect(const Rect& rect, const std::shared_ptr<View>& view);
    void setResponder(std::weak_ptr<MenuResponder> responder) { responder_ = std::move(responder); }

    // Showing needs a target view on a window and at least one command the responder
    // can perform; otherwise nothing is shown.
    void setMenuVisible(bool visible, bool animated);
    bool isMenuVisible() const { return static_cast<bool>(overlay_); }
    // The commands on show, and where the bar is (window coordinates).
    const std::vector<MenuAction>& visibleActions() const { return actions_; }
    Rect menuFrame() const;
    std::shared_ptr<Button> buttonFor(MenuAction action) const;

private:
    MenuController() = default;
    void perform(MenuAction action);

    Rect targetRect_;
    std::weak_ptr<View> targetView_;
    std::weak_ptr<MenuResponder> responder_;
    std::vector<MenuAction> actions_;
    std::shared_ptr<View> overlay_;
    std::shared_ptr<View> bar_;
    std::vector<std::shared_ptr<Button>> buttons_;
};

}  // namespace kit
