#pragma once
// The bar at the top of a navigation controller: the top item's title (or title
// view) in the middle, its left item (or the back button) and right items at the
// sides, over a background image or colour.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include "kit/graphics/image.h"
#include "kit/ui/button.h"
#include "kit/ui/label.h"
#include "kit/ui/navigation_item.h"
#include "kit/ui/text_attributes.h"
#include "kit/ui/view.h"

namespace kit {

class NavigationBar : public View {
public:
    static constexpr float defaultHeight = 44;
    NavigationBar();
    ~NavigationBar() override;

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    void setItems(const std::vector<std::shared_ptr<NavigationItem>>& items);
    std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }

    TextAttributes titleTextAttributes() const { return titleTextAttributes_; }
    void setTitleTextAttributes(const TextAttributes& attributes);
    std::shared_ptr<Image> backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(const std::shared_ptr<Image>& image);
    Color barTintColor() const { return barTintColor_; }
    void setBarTintColor(const Color& color);

    // The system back button shown when the top item has one below it and does
    // not hide it; tapping it runs the back handler (the controller pops).
    std::shared_ptr<Button> backButton() const { return backButton_; }
    void setBackHandler(std::function<void()> handler) { backHandler_ = std::move(handler); }
    // The label that shows a text title (when the top item has no title view).
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }

    void layoutSubviews() override;
    void drawRect(cairo_t* cr, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;

private:
    void rebuild();
    std::vector<std::shared_ptr<NavigationItem>> items_;
    std::vector<std::shared_ptr<View>> itemViews_;
    // The sizes the item views came with: a view narrowed to fit one width gets its
    // own size back when the bar grows.
    std::map<const View*, Size> itemSizes_;
    TextAttributes titleTextAttributes_;
    std::shared_ptr<Image> backgroundImage_;
    Color barTintColor_ = Color::rgb(0.97f, 0.97f, 0.97f);
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<Label> titleLabel_;
    std::function<void()> backHandler_;
};

}  // namespace kit
