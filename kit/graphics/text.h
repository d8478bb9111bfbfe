#pragma once
// Measuring and drawing text with Pango, in Simplified Chinese forms (zh-cn).
#include <memory>
#include <string_view>
#include "kit/graphics/font.h"
#include "kit/graphics/graphics_context.h"

namespace kit {

enum class LineBreak { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
enum class TextAlignment { Left, Center, Right };

// Stands for "no limit" in a size given to measureText.
inline constexpr float kUnlimited = 3.40282347e+38f;

// The size the text takes when laid out within `within`: lines wrap inside its
// width, truncating modes shorten the last line, and only whole lines that fit its
// height count (at least one). numberOfLines 0 means no limit. Sides are rounded
// up to whole points; empty text measures (0, 0).
Size measureText(std::string_view text, const Font& font, Size within, LineBreak lineBreak = LineBreak::WordWrap,
                 int numberOfLines = 0);

// Draws the lines that measureText(text, font, rect.size, ...) counts, from the
// top of rect, aligned inside its width.
void drawText(GraphicsContext& context, std::string_view text, Rect rect, const Font& font, Color color,
              LineBreak lineBreak = LineBreak::WordWrap, TextAlignment alignment = TextAlignment::Left,
              int numberOfLines = 0);

// One laying out of a text, kept: measure it and draw it as often as needed
// without laying the text out again. Made and used on one thread.
class TextLayout {
public:
    TextLayout(std::string_view text, const Font& font, Size within, LineBreak lineBreak = LineBreak::WordWrap,
               int numberOfLines = 0, TextAlignment alignment = TextAlignment::Left);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // As measureText gives it.
    Size size() const;
    // As drawText draws it into a rect at `origin` (of the width laid out); only
    // the lines inside the current clip are drawn.
    void draw(GraphicsContext& context, Point origin, Color color) const;

    // How many times a text was laid out in this thread (tests).
    static unsigned long layoutCount();

    struct Layout;

private:
    std::unique_ptr<Layout> layout_;
    float overhang_ = 0;
};

}  // namespace kit
