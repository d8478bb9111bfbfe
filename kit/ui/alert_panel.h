#pragma once
// What both alert kinds share: a dimmed layer over the whole window with a rounded
// box in the middle holding a title, a message and a row or column of buttons.
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kit/foundation/run_loop.h"
#include "kit/ui/button.h"
#include "kit/ui/label.h"
#include "kit/ui/modal.h"
#include "kit/ui/scroll_view.h"
#include "kit/ui/view.h"

namespace kit {

class Window;

// Adds a rounded rectangle to the current Cairo path.
void addRoundedRect(cairo_t* cr, const Rect& rect, float radius);
// A solid rounded image that stretches between its corners (button backgrounds).
ImagePtr roundedImage(Color color, float radius);
// Where overlays go: the key window, else the newest window.
std::shared_ptr<Window> overlayWindow();

// A rounded box with a soft shadow around it.
class PanelView : public View {
public:
    explicit PanelView(Color fill = Color::white(1));
    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float radius);
    float shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(float radius);
    Color fillColor() const { return fill_; }
    void setFillColor(const Color& color);
    void drawRect(cairo_t* cr, const Rect& rect) override;

private:
    Color fill_;
    float cornerRadius_ = 8;
    float shadowRadius_ = 0;
};

enum class AlertTransitionStyle { Fade, Bounce };

class AlertPanel : public View, public Modal {
public:
    ~AlertPanel() override;

    std::optional<std::string> title() const { return titleLabel_->text(); }
    std::optional<std::string> message() const { return messageLabel_->text(); }
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    std::shared_ptr<PanelView> box() const { return box_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& messageLabel() const { return messageLabel_; }
    // Holds the message; it scrolls when the message does not fit the window.
    const std::shared_ptr<ScrollView>& messageScrollView() const { return messageScroll_; }

    // On screen from show until a button closes it (or dismiss).
    bool isVisible() const { return visible_; }
    // True while the box is still growing in.
    bool isTransitioning() const { return transitioning_; }
    // A button's frame in window coordinates (taps in tests).
    Rect buttonFrameInWindow(int index) const;

    // Input while shown; Escape taps the cancel button (the kind says which that is).
    bool takesInput() const override { return visible_; }
    std::shared_ptr<Control> cancelControl() const override;

    void layoutSubviews() override;
    void drawRect(cairo_t* cr, const Rect& rect) override;
    // The dimmed layer keeps every touch from what lies beneath.
    void touchesBegan(const Touch&) override {}
    void touchesMoved(const Touch&) override {}
    void touchesEnded(const Touch&) override {}
    void touchesCancelled(const Touch&) override {}

protected:
    AlertPanel(const std::optional<std::string>& title, const std::optional<std::string>& message);
    int addPanelButton(const std::string& title, bool cancelLook);
    virtual void buttonTapped(int index) = 0;
    // The cancel button's index, -1 without one.
    virtual int cancelIndex() const = 0;
    // Over everything in the overlay window; false when there is no window.
    bool present(AlertTransitionStyle style);
    void close(bool animated);
    void setButtonFont(const Font& font);
    // Read as the title, or as the message when there is no title.
    AccessibilityRole defaultAccessibilityRole() const override { return AccessibilityRole::Alert; }
    std::string defaultAccessibilityLabel() const override;

private:
    void layoutBox();
    void tick();
    float boxScale() const;

    std::shared_ptr<PanelView> box_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::shared_ptr<ScrollView> messageScroll_;
    std::vector<std::shared_ptr<Button>> buttons_;
    bool visible_ = false;
    bool transitioning_ = false;
    double transitionStart_ = 0;
    std::shared_ptr<Timer> ticker_;
};

}  // namespace kit
