#pragma once
// The share panel: an action sheet that slides up over the dimmed window with a
// title, a grid of icon buttons with captions and a cancel button. It reports the
// tapped item's index or the cancel to its delegate, then closes itself.
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kit/ui/button.h"
#include "kit/ui/label.h"
#include "kit/ui/modal.h"
#include "kit/ui/view.h"

namespace kit {

class SharePanel;

class SharePanelDelegate {
public:
    virtual ~SharePanelDelegate() = default;
    virtual void didSelectItemAtIndex(SharePanel& panel, int index) = 0;
    virtual void didCancel(SharePanel& panel) = 0;
};

class SharePanel : public View, public Modal {
public:
    static constexpr int columns = 3;

    SharePanel(const std::optional<std::string>& title, std::weak_ptr<SharePanelDelegate> delegate,
               const std::string& cancelTitle, const std::vector<std::string>& captions,
               const std::vector<std::string>& iconNames);

    // Attaches to the root view of the key window, whichever view is passed: the
    // sheet covers the bars too. `view` is only the caller's context.
    void showInView(const std::shared_ptr<View>& view);
    void dismiss(bool animated);
    bool isVisible() const { return visible_; }
    // Input while shown; Escape taps the cancel button.
    bool takesInput() const override { return visible_; }
    std::shared_ptr<Control> cancelControl() const override { return cancel_; }

    std::shared_ptr<SharePanelDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::vector<std::shared_ptr<Button>>& itemButtons() const { return items_; }
    const std::vector<std::shared_ptr<Label>>& captionLabels() const { return captions_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancel_; }
    const std::shared_ptr<View>& sheet() const { return sheet_; }

    void layoutSubviews() override;
    void touchesBegan(const Touch&) override {}
    void touchesMoved(const Touch&) override {}
    void touchesEnded(const Touch&) override {}
    void touchesCancelled(const Touch&) override {}

protected:
    AccessibilityRole defaultAccessibilityRole() const override { return AccessibilityRole::Sheet; }
    std::string defaultAccessibilityLabel() const override { return titleLabel_->text().value_or(""); }

private:
    void chosen(int index);
    float sheetHeight() const;

    std::weak_ptr<SharePanelDelegate> delegate_;
    std::shared_ptr<View> sheet_;
    std::shared_ptr<Label> titleLabel_;
    std::vector<std::shared_ptr<Button>> items_;
    std::vector<std::shared_ptr<Label>> captions_;
    std::shared_ptr<Button> cancel_;
    bool visible_ = false;
};

}  // namespace kit
