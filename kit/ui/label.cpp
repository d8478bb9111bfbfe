/*
 * Draws a text, possibly over several lines, inside the view's bounds, and measures it for sizing.
 * Setters that change how the text lays out go through textSettingsChanged, which drops both
 * cached layouts. The colour, highlight and shadow setters only ask for a redraw. sizeThatFits
 * fills measured_ and drawRect fills drawn_, both through layoutWithin, and drawRect may take over
 * the measured layout instead of laying the text out again.
 */
#include "kit/ui/label.h"

#include <cmath>
#include "kit/graphics/graphics_context.h"

namespace kit {

// A label does not take touches unless a caller turns interaction back on.
Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(const std::optional<std::string>& text) {
    // Setting the same text, or no text twice, keeps both caches and skips the redraw. An empty
    // string and no text still count as different.
    if (text == text_) return;
    text_ = text;
    textSettingsChanged();
}

void Label::setFont(const Font& font) {
    font_ = font;
    textSettingsChanged();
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
    textSettingsChanged();
}

void Label::setNumberOfLines(int lines) {
    numberOfLines_ = lines;
    textSettingsChanged();
}

void Label::setLineBreakMode(LineBreak mode) {
    lineBreak_ = mode;
    textSettingsChanged();
}

void Label::setShadowColor(const std::optional<Color>& color) {
    shadowColor_ = color;
    setNeedsDisplay();
}

void Label::setShadowOffset(Size offset) {
    shadowOffset_ = offset;
    setNeedsDisplay();
}

void Label::textSettingsChanged() {
    // Resetting both caches makes the next measure and the next draw lay the text out again, even
    // at an unchanged size.
    measured_ = {};
    drawn_ = {};
    setNeedsDisplay();
}

const TextLayout& Label::layoutWithin(CachedLayout& cache, Size within) const {
    // A cache is reused only for exactly the same size. Any other size, or no layout yet, replaces
    // it. The layout is shared so that drawn_ can hold the same object as measured_.
    if (!cache.layout || cache.within != within) {
        cache.within = within;
        cache.layout =
            std::make_shared<TextLayout>(text_.value_or(""), font_, within, lineBreak_, numberOfLines_, alignment_);
    }
    return *cache.layout;
}

Size Label::sizeThatFits(Size size) const {
    if (!text_ || text_->empty()) return {};
    // The width is the first positive value of the given width and the preferred maximum width,
    // otherwise kUnlimited. For example, size {0,0} with preferredMaxLayoutWidth 200 measures
    // within {200, kUnlimited}.
    float width = size.width > 0 ? size.width : preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : kUnlimited;
    Size within{width, size.height > 0 ? size.height : kUnlimited};
    return layoutWithin(measured_, within).size();
}

// The text is centred vertically in the bounds, as a label shows it.
void Label::drawRect(cairo_t* cr, const Rect&) {
    if (!text_ || text_->empty() || bounds().width() <= 0) return;
    Rect b = bounds();
    // A label sized to its measured text draws from that layout: without a line
    // limit or shortening, a taller box gives the same lines.
    bool sameLines = numberOfLines_ == 0 && (lineBreak_ == LineBreak::WordWrap || lineBreak_ == LineBreak::CharWrap ||
                                             lineBreak_ == LineBreak::Clip);
    // drawn_ takes the measured layout only when drawn_ is empty, the widths match and the
    // measured height fits. drawn_ records the bounds size, so layoutWithin on the next line finds
    // a match.
    if (sameLines && measured_.layout && !drawn_.layout && measured_.within.width == b.width() &&
        measured_.layout->size().height <= b.height())
        drawn_ = {b.size, measured_.layout};
    const TextLayout& layout = layoutWithin(drawn_, b.size);
    // For example, bounds 44 high and text 20 high give floor(12) = 12. Bounds 10 high give -5, so
    // the text spills above and below.
    Point origin{b.x(), b.y() + std::floor((b.height() - layout.size().height) / 2)};
    GraphicsContext gc(cr);
    // The shadow is drawn first so the text lies over it, and only when a colour is set and the
    // offset is not zero.
    if (shadowColor_ && (shadowOffset_.width != 0 || shadowOffset_.height != 0))
        layout.draw(gc, {origin.x + shadowOffset_.width, origin.y + shadowOffset_.height}, *shadowColor_);
    Color color = highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
    layout.draw(gc, origin, color);
}

}  // namespace kit
