#pragma once
// The plain alert: a title, a message and buttons; the delegate hears which
// button closed it. The cancel button, when given, has index 0.
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kit/ui/alert_panel.h"

namespace kit {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView& alert, int buttonIndex) = 0;
};

class AlertView : public AlertPanel {
public:
    AlertView(const std::optional<std::string>& title, const std::optional<std::string>& message,
              std::weak_ptr<AlertViewDelegate> delegate = {},
              const std::optional<std::string>& cancelButtonTitle = std::nullopt,
              const std::vector<std::string>& otherButtonTitles = {});

    int addButtonWithTitle(const std::string& title);
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return cancelIndex_; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Over everything in the key window; it stays there until a button is tapped.
    void show();
    // Closes it without telling the delegate.
    void dismiss(bool animated) { close(animated); }

protected:
    void buttonTapped(int index) override;
    int cancelIndex() const override { return cancelIndex_; }

private:
    std::weak_ptr<AlertViewDelegate> delegate_;
    int cancelIndex_ = -1;
};

}  // namespace kit
