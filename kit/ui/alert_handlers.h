#pragma once
// The alert whose buttons carry handlers: each tap runs its button's handler, then
// the alert closes itself. Fonts, colours, corner radius and transition per alert;
// shadow radius and box colour kind-wide (each alert takes them when shown).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/alert_panel.h"

namespace kit {

enum class AlertButtonType { Default, Cancel };

class HandlerAlertView : public AlertPanel {
public:
    using Handler = std::function<void(HandlerAlertView&)>;
    HandlerAlertView(const std::optional<std::string>& title, const std::optional<std::string>& message);

    void addButton(const std::string& title, AlertButtonType type, Handler handler);
    AlertButtonType buttonTypeAtIndex(int index) const { return types_.at(index); }

    Color titleColor() const { return titleLabel()->textColor(); }
    void setTitleColor(const Color& color) { titleLabel()->setTextColor(color); }
    Font titleFont() const { return titleLabel()->font(); }
    void setTitleFont(const Font& font);
    Color messageColor() const { return messageLabel()->textColor(); }
    void setMessageColor(const Color& color) { messageLabel()->setTextColor(color); }
    Font messageFont() const { return messageLabel()->font(); }
    void setMessageFont(const Font& font);
    Font buttonFont() const { return buttonFont_; }
    void setButtonFont(const Font& font);
    float cornerRadius() const { return box()->cornerRadius(); }
    void setCornerRadius(float radius) { box()->setCornerRadius(radius); }
    AlertTransitionStyle transitionStyle() const { return transition_; }
    void setTransitionStyle(AlertTransitionStyle style) { transition_ = style; }

    // Kind-wide appearance.
    static float defaultShadowRadius();
    static void setDefaultShadowRadius(float radius);
    static Color defaultViewBackgroundColor();
    static void setDefaultViewBackgroundColor(const Color& color);

    void show();
    void dismiss(bool animated) { close(animated); }

protected:
    void buttonTapped(int index) override;
    // The first button of the cancel type.
    int cancelIndex() const override;

private:
    std::vector<Handler> handlers_;
    std::vector<AlertButtonType> types_;
    Font buttonFont_ = Font::systemFont(16);
    AlertTransitionStyle transition_ = AlertTransitionStyle::Fade;
};

}  // namespace kit
