/*
 * Stores the page count, the current page and the two dot colors, keeps the current page inside
 * the count, and draws one dot per page centered in the bounds. Every setter asks for a redraw.
 */
#include "kit/ui/page_control.h"

#include <algorithm>
#include <numbers>

namespace kit {
namespace {
constexpr float kDot = 7;
constexpr float kSpacing = 9;
}  // namespace

PageControl::PageControl() = default;
PageControl::PageControl(const Rect& frame) : View(frame) {}

void PageControl::setNumberOfPages(int pages) {
    pages_ = std::max(0, pages);
    // Clamps the current page again against the new count. With 5 pages on page 4, setting 3 pages
    // moves it to page 2. A negative count becomes 0, and the current page becomes 0.
    setCurrentPage(current_);
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    current_ = pages_ > 0 ? std::clamp(page, 0, pages_ - 1) : 0;
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    setNeedsDisplay();
}

void PageControl::setPageIndicatorColor(const Color& color) {
    dot_ = color;
    setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorColor(const Color& color) {
    currentDot_ = color;
    setNeedsDisplay();
}

// Width of the dot row: 4 pages give 4*7 + 3*9 = 55 points, and 0 pages give 0. The height is
// fixed, and the offered size is ignored.
Size PageControl::sizeThatFits(Size) const { return {pages_ * kDot + std::max(0, pages_ - 1) * kSpacing, 36}; }

void PageControl::drawRect(cairo_t* cr, const Rect&) {
    if (pages_ == 0 || (pages_ == 1 && hidesForSinglePage_)) return;
    Rect b = bounds();
    float width = sizeThatFits({}).width;
    // Centre of the first dot: half the row's width left of the bounds' middle, plus one radius.
    float x = b.midX() - width / 2 + kDot / 2;
    for (int i = 0; i < pages_; ++i, x += kDot + kSpacing) {
        const Color& c = i == current_ ? currentDot_ : dot_;
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_arc(cr, x, b.midY(), kDot / 2, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }
}

}  // namespace kit
