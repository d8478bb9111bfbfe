#pragma once
// A custom-type button: per state a title, title colour, image and background
// image; one title font. States fall back to normal when a value is not set.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "kit/graphics/font.h"
#include "kit/graphics/image.h"
#include "kit/graphics/text.h"
#include "kit/ui/control.h"

namespace kit {

class Button : public Control {
public:
    Button();
    explicit Button(const Rect& frame);

    void setTitle(const std::optional<std::string>& title, unsigned state = ControlStateNormal);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(const std::optional<Color>& color, unsigned state = ControlStateNormal);
    std::optional<Color> titleColorForState(unsigned state) const;
    void setImage(const ImagePtr& image, unsigned state = ControlStateNormal);
    ImagePtr imageForState(unsigned state) const;
    void setBackgroundImage(const ImagePtr& image, unsigned state = ControlStateNormal);
    ImagePtr backgroundImageForState(unsigned state) const;

    // What the current state shows.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::optional<Color> currentTitleColor() const { return titleColorForState(state()); }
    ImagePtr currentImage() const { return imageForState(state()); }
    ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

    Font titleFont() const { return titleFont_; }
    void setTitleFont(const Font& font);
    // The title's lines: one clipped line by default; 0 lines means as many as the
    // text needs, wrapped inside the content width by the line break mode.
    int titleNumberOfLines() const { return titleNumberOfLines_; }
    void setTitleNumberOfLines(int lines);
    LineBreak titleLineBreakMode() const { return titleLineBreak_; }
    void setTitleLineBreakMode(LineBreak mode);
    std::optional<Color> titleShadowColor() const { return titleShadowColor_; }
    void setTitleShadowColor(const std::optional<Color>& color);
    EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    // Draws the image and background darker while highlighted (when no highlighted image is set).
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }

    // Where the current image and title are drawn, in bounds coordinates.
    Rect imageRect() const;
    Rect titleRect() const;

    Size sizeThatFits(Size size) const override;
    void drawRect(cairo_t* cr, const Rect& rect) override;

protected:
    AccessibilityRole defaultAccessibilityRole() const override { return AccessibilityRole::Button; }
    // The title shown; else the words of the labels inside it (a list row); else
    // what its picture means.
    std::string defaultAccessibilityLabel() const override;

private:
    template <class T>
    static T lookup(const std::map<unsigned, T>& table, unsigned state);
    Size titleSize() const;
    Rect imageRect(Size titleSize) const;
    Rect titleRect(Size titleSize, const Rect& imageRect) const;

    std::map<unsigned, std::optional<std::string>> titles_;
    std::map<unsigned, std::optional<Color>> titleColors_;
    std::map<unsigned, ImagePtr> images_;
    std::map<unsigned, ImagePtr> backgroundImages_;
    Font titleFont_ = Font::systemFont(15);
    int titleNumberOfLines_ = 1;
    LineBreak titleLineBreak_ = LineBreak::Clip;
    std::optional<Color> titleShadowColor_;
    EdgeInsets contentEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
};

}  // namespace kit
