/*
 * Draws a button that keeps its title, title colour, image and background image per state in maps.
 * lookup resolves each one, falling back to the normal state. titleSize measures the current
 * title. imageRect and titleRect place the image and the title side by side, centred together in
 * the bounds inset by contentEdgeInsets; drawRect measures once and passes that size to both.
 * sizeThatFits adds up the same parts and insets, then grows to the background image. With no
 * title, the accessibility label comes from the visible labels inside, then from the images.
 */
#include "kit/ui/button.h"

#include <algorithm>
#include <cmath>
#include "kit/graphics/graphics_context.h"
#include "kit/graphics/text.h"
#include "kit/ui/label.h"

namespace kit {

namespace {
// Highlighted images without their own picture are drawn dimmed.
constexpr float highlightDimming = 0.6f;
// Title colour used when no state, not even normal, has one.
const Color defaultTitleColor = Color::white(1);
}  // namespace

Button::Button() = default;

Button::Button(const Rect& frame) : Control(frame) {}

// The value for the exact state, else the normal state's.
template <class T>
T Button::lookup(const std::map<unsigned, T>& table, unsigned state) {
    // A combined state needs its own key: setting only Highlighted does not cover
    // Highlighted|Selected (5), which falls back to Normal. An entry that exists but holds an
    // empty value also falls back.
    auto it = table.find(state);
    if (it == table.end() || !it->second) it = table.find(ControlStateNormal);
    // If not even Normal is set, the result is an empty optional or null pointer.
    return it == table.end() ? T{} : it->second;
}

void Button::setTitle(const std::optional<std::string>& title, unsigned state) {
    titles_[state] = title;
    setNeedsDisplay();
}

std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(const std::optional<Color>& color, unsigned state) {
    titleColors_[state] = color;
    setNeedsDisplay();
}

std::optional<Color> Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

void Button::setImage(const ImagePtr& image, unsigned state) {
    images_[state] = image;
    setNeedsDisplay();
}

ImagePtr Button::imageForState(unsigned state) const { return lookup(images_, state); }

void Button::setBackgroundImage(const ImagePtr& image, unsigned state) {
    backgroundImages_[state] = image;
    setNeedsDisplay();
}

ImagePtr Button::backgroundImageForState(unsigned state) const { return lookup(backgroundImages_, state); }

void Button::setTitleFont(const Font& font) {
    titleFont_ = font;
    setNeedsDisplay();
}

void Button::setTitleNumberOfLines(int lines) {
    // A negative count becomes 0, the unlimited case.
    titleNumberOfLines_ = lines < 0 ? 0 : lines;
    setNeedsDisplay();
}

void Button::setTitleLineBreakMode(LineBreak mode) {
    titleLineBreak_ = mode;
    setNeedsDisplay();
}

void Button::setTitleShadowColor(const std::optional<Color>& color) {
    titleShadowColor_ = color;
    setNeedsDisplay();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentEdgeInsets_ = insets;
    setNeedsDisplay();
}

Size Button::titleSize() const {
    auto title = currentTitle();
    if (!title || title->empty()) return {};
    // A single clipped line is measured with no width limit, so it reports its natural width;
    // titleRect then cuts it at the content edge.
    if (titleNumberOfLines_ == 1 && titleLineBreak_ == LineBreak::Clip)
        return measureText(*title, titleFont_, {kUnlimited, kUnlimited}, LineBreak::Clip, 1);
    // The width is floored at 0, so insets wider than the bounds never give a negative wrap width.
    float width = std::max(0.0f, bounds().width() - contentEdgeInsets_.left - contentEdgeInsets_.right);
    return measureText(*title, titleFont_, {width, kUnlimited}, titleLineBreak_, titleNumberOfLines_);
}

// Image and title side by side, centred together in the content area.
Rect Button::imageRect() const { return imageRect(titleSize()); }

Rect Button::titleRect() const {
    Size ts = titleSize();
    return titleRect(ts, imageRect(ts));
}

Rect Button::imageRect(Size ts) const {
    Rect content = insetRect(bounds(), contentEdgeInsets_);
    auto image = currentImage();
    Size is = image ? image->size() : Size{};
    float total = is.width + ts.width;
    // Example: content 100 wide with midX 50, a 20-wide image and a 40-wide title give total 60
    // and x = floor(50 - 30) = 20. The title then runs from 40 to 80. Image and title are centred
    // vertically each on its own.
    float x = std::floor(content.midX() - total / 2);
    return {x, std::floor(content.midY() - is.height / 2), is.width, is.height};
}

Rect Button::titleRect(Size ts, const Rect& image) const {
    Rect content = insetRect(bounds(), contentEdgeInsets_);
    // The title is limited to the room between the image's right edge and the content's right
    // edge, and never goes negative.
    float width = std::min(ts.width, std::max(0.0f, content.maxX() - image.maxX()));
    return {image.maxX(), std::floor(content.midY() - ts.height / 2), width, ts.height};
}

Size Button::sizeThatFits(Size) const {
    auto image = currentImage();
    auto background = currentBackgroundImage();
    Size is = image ? image->size() : Size{};
    Size ts = titleSize();
    // Example: a 22x20 image, a 30x19 title and insets {0, 6, 0, 6} give 22 + 30 + 12 = 64 wide
    // and max(20, 19) + 0 = 20 high.
    Size s{is.width + ts.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
           std::max(is.height, ts.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
    if (background) s = {std::max(s.width, background->size().width), std::max(s.height, background->size().height)};
    return s;
}

void Button::drawRect(cairo_t* cr, const Rect&) {
    GraphicsContext gc(cr);
    unsigned s = state();
    bool dim = adjustsImageWhenHighlighted_ && isHighlighted();
    // count checks whether a highlighted key exists, not its value. So an explicit highlighted
    // entry, even an empty one, turns the dimming off.
    float backgroundAlpha = dim && !backgroundImages_.count(ControlStateHighlighted) ? highlightDimming : 1;
    float imageAlpha = dim && !images_.count(ControlStateHighlighted) ? highlightDimming : 1;
    // Disabled overrides any highlight dimming: both layers are drawn at half alpha.
    if (!isEnabled()) backgroundAlpha = imageAlpha = 0.5f;
    if (auto background = currentBackgroundImage()) gc.drawImage(*background, bounds(), backgroundAlpha);
    Size ts = titleSize();  // measured once for both boxes
    Rect imageBox = imageRect(ts);
    if (auto image = currentImage()) gc.drawImage(*image, imageBox, imageAlpha);
    auto title = titleForState(s);
    if (!title || title->empty()) return;
    Rect r = titleRect(ts, imageBox);
    // The shadow is drawn one point lower and first, so the title paints over it.
    if (titleShadowColor_)
        drawText(gc, *title, {r.x(), r.y() + 1, r.width(), r.height()}, titleFont_, *titleShadowColor_, titleLineBreak_,
                 TextAlignment::Center, titleNumberOfLines_);
    drawText(gc, *title, r, titleFont_, titleColorForState(s).value_or(defaultTitleColor), titleLineBreak_,
             TextAlignment::Center, titleNumberOfLines_);
}

namespace {

// The words of the visible labels in the view's subtree, in reading order.
void appendLabelTexts(const View& view, std::string& words) {
    // The walk is depth first, in subview order, so the words follow reading order.
    for (const auto& sub : view.subviews()) {
        // Skipping here also skips the whole subtree of a hidden or nearly transparent view.
        if (sub->isHidden() || sub->alpha() < 0.01f) continue;
        // A label with role None adds no words, but its subviews are still searched.
        if (dynamic_cast<const Label*>(sub.get()) && sub->accessibilityRole() != AccessibilityRole::None) {
            std::string text = sub->accessibilityLabel();
            if (text.empty()) continue;
            if (!words.empty()) words += ' ';
            words += text;
        }
        appendLabelTexts(*sub, words);
    }
}

}  // namespace

std::string Button::defaultAccessibilityLabel() const {
    if (auto title = currentTitle(); title && !title->empty()) return *title;
    std::string words;
    appendLabelTexts(*this, words);
    if (!words.empty()) return words;
    // The current image is checked before the background image; the first one with a label wins.
    for (const auto& image : {currentImage(), currentBackgroundImage()})
        if (image && image->accessibilityLabel()) return *image->accessibilityLabel();
    return {};
}

}  // namespace kit
