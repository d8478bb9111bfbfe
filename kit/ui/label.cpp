#include "kit/ui/label.h"

#include <cmath>
#include "kit/graphics/graphics_context.h"

namespace kit {

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(const std::optional<std::string>& text) {
    if (text == text_) return;
    text_ = text;
    setNeedsDisplay();
}

void Label::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void Label::setTextColor(const Color& color) {
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(const std::optional<Color>& color) {
    highlightedTextColor_ = color;
    setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    numberOfLines_ = lines;
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreak mode) {
    lineBreak_ = mode;
    setNeedsDisplay();
}

void Label::setShadowColor(const std::optional<Color>& color) {
    shadowColor_ = color;
    setNeedsDisplay();
}

void Label::setShadowOffset(Size offset) {
    shadowOffset_ = offset;
    setNeedsDisplay();
}

Size Label::sizeThatFits(Size size) const {
    if (!text_ || text_->empty()) return {};
    float width = size.width > 0 ? size.width : preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : kUnlimited;
    Size within{width, size.height > 0 ? size.height : kUnlimited};
    return measureText(*text_, font_, within, lineBreak_, numberOfLines_);
}

// The text is centred vertically in the bounds, as a label shows it.
void Label::drawRect(cairo_t* cr, const Rect&) {
    if (!text_ || text_->empty()) return;
    Rect b = bounds();
    Size used = measureText(*text_, font_, b.size, lineBreak_, numberOfLines_);
    Rect r{b.x(), b.y() + std::floor((b.height() - used.height) / 2), b.width(), used.height};
    GraphicsContext gc(cr);
    if (shadowColor_ && (shadowOffset_.width != 0 || shadowOffset_.height != 0)) {
        Rect s{r.x() + shadowOffset_.width, r.y() + shadowOffset_.height, r.width(), r.height()};
        drawText(gc, *text_, s, font_, *shadowColor_, lineBreak_, alignment_, numberOfLines_);
    }
    Color color = highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
    drawText(gc, *text_, r, font_, color, lineBreak_, alignment_, numberOfLines_);
}

}  // namespace kit
