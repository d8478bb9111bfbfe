#pragma once
// One tab of the strip: an icon with an optional title under it and, while
// selected, a background picture and the highlighted ("_h.png") icon. Redraws
// whenever its selected flag changes; after a touch its new picture fades in.
#include <memory>
#include <optional>
#include <string>
#include "kit/graphics/graphics_context.h"
#include "kit/graphics/image.h"
#include "kit/ui/button.h"

class TabButton : public kit::Button {
public:
    TabButton();

    const std::optional<std::string>& tabImageWithName() const { return tabImageWithName_; }
    void setTabImageWithName(const std::optional<std::string>& name);
    const std::optional<kit::Color>& textColor() const { return textColor_; }
    void setTextColor(const std::optional<kit::Color>& color);
    const std::optional<kit::Color>& selectedTextColor() const { return selectedTextColor_; }
    void setSelectedTextColor(const std::optional<kit::Color>& color);
    const std::optional<std::string>& tabTitle() const { return tabTitle_; }
    void setTabTitle(const std::optional<std::string>& title);
    float tabBarHeight() const { return tabBarHeight_; }
    void setTabBarHeight(float height);
    // 0 until set; the first drawing makes it tabBarHeight - 1.
    float minimumHeightToDisplayTitle() const { return minimumHeightToDisplayTitle_; }
    void setMinimumHeightToDisplayTitle(float height);
    bool titleIsHidden() const { return titleIsHidden_; }
    void setTitleIsHidden(bool hidden);

    // The button's own handling first (it fires the selection), then the fade.
    void touchesEnded(const kit::Touch& touch) override;
    // Redraws, the new picture replacing the present one over `duration` seconds.
    void animateContentWithDuration(double duration);
    bool isFading() const;

    void drawRect(cairo_t* cr, const kit::Rect& rect) override;

protected:
    // A screen reader hears a tab by its title.
    kit::AccessibilityRole defaultAccessibilityRole() const override { return kit::AccessibilityRole::Tab; }
    std::string defaultAccessibilityLabel() const override;

private:
    // Whether the title shows; fills in the minimum height on first use.
    bool titleShown();
    void drawPicture(kit::GraphicsContext& context, bool selected);
    kit::ImagePtr pictureImage(bool selected);
    void scheduleFadeFrame();

    std::optional<std::string> tabImageWithName_;
    std::optional<kit::Color> textColor_;
    std::optional<kit::Color> selectedTextColor_;
    std::optional<std::string> tabTitle_;
    float tabBarHeight_ = 0;
    float minimumHeightToDisplayTitle_ = 0;
    bool titleIsHidden_ = false;

    // The cross-fade: the picture being replaced and when its fade began.
    kit::ImagePtr fadeFrom_;
    double fadeStart_ = 0;
    double fadeDuration_ = 0;
    bool fadeFrameScheduled_ = false;
    std::optional<bool> drawnSelected_;  // the state last drawn, none before the first drawing
};
