/*
 * Declares a view that holds a page count, a current page and colors for the plain and current
 * dots, and redraws whenever any of them is set.
 */
#pragma once
// A row of dots, one per page, the current one brighter.
#include "kit/ui/view.h"

namespace kit {

class PageControl : public View {
public:
    PageControl();
    explicit PageControl(const Rect& frame);

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);  // clamped to the pages
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    Color pageIndicatorColor() const { return dot_; }
    void setPageIndicatorColor(const Color& color);
    Color currentPageIndicatorColor() const { return currentDot_; }
    void setCurrentPageIndicatorColor(const Color& color);

    Size sizeThatFits(Size size) const override;
    void drawRect(cairo_t* cr, const Rect& rect) override;

private:
    // Never negative. The setters keep current_ within 0..pages_-1, or at 0 when there are no
    // pages.
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
    Color dot_ = Color::white(1, 0.35f);
    Color currentDot_ = Color::white(1);
};

}  // namespace kit
