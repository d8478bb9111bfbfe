#pragma once
// A view that draws a text: font, colour, alignment, number of lines, line
// breaking and an optional shadow.
#include <memory>
#include <optional>
#include <string>
#include "kit/graphics/font.h"
#include "kit/graphics/text.h"
#include "kit/ui/view.h"

namespace kit {

class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);

    std::optional<std::string> text() const { return text_; }
    void setText(const std::optional<std::string>& text);
    Font font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(const std::optional<Color>& color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as fit.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreak lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreak mode);
    std::optional<Color> shadowColor() const { return shadowColor_; }
    void setShadowColor(const std::optional<Color>& color);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset);

    // The widest the label wants to be when it sizes itself to its text; 0: no limit.
    float preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(float width) { preferredMaxLayoutWidth_ = width; }
    // The text's size within `size` (its width wraps, its height limits the lines;
    // without a width, the preferred maximum width wraps).
    Size sizeThatFits(Size size) const override;
    void drawRect(cairo_t* cr, const Rect& rect) override;

protected:
    AccessibilityRole defaultAccessibilityRole() const override { return AccessibilityRole::Text; }
    std::string defaultAccessibilityLabel() const override { return text_.value_or(""); }

private:
    // Laying out a long text costs; it is done once per text, font, settings and
    // size, and every frame draws from it.
    struct CachedLayout {
        Size within;
        std::shared_ptr<TextLayout> layout;
    };
    const TextLayout& layoutWithin(CachedLayout& cache, Size within) const;
    void textSettingsChanged();

    mutable CachedLayout measured_;
    mutable CachedLayout drawn_;
    std::optional<std::string> text_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::white(0);
    std::optional<Color> highlightedTextColor_;
    bool highlighted_ = false;
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreak lineBreak_ = LineBreak::TruncateTail;
    std::optional<Color> shadowColor_;
    Size shadowOffset_{0, -1};
    float preferredMaxLayoutWidth_ = 0;
};

}  // namespace kit
