#pragma once
// What a controller shows in the navigation bar while it is on top.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kit/ui/bar_button_item.h"

namespace kit {

class View;

class NavigationItem {
public:
    std::optional<std::string> title() const { return title_; }
    void setTitle(const std::optional<std::string>& title) {
        title_ = title;
        changed();
    }
    std::shared_ptr<View> titleView() const { return titleView_; }
    void setTitleView(const std::shared_ptr<View>& view) {
        titleView_ = view;
        changed();
    }

    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(const std::shared_ptr<BarButtonItem>& item) {
        left_ = item;
        changed();
    }
    // Right items, from the right edge inward.
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(const std::vector<std::shared_ptr<BarButtonItem>>& items) {
        right_ = items;
        changed();
    }
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(const std::shared_ptr<BarButtonItem>& item) {
        right_.clear();
        if (item) right_.push_back(item);
        changed();
    }

    // A left item that goes back (a custom back button): the desktop's back key and
    // the mouse's back button tap it, as they tap the bar's own back button.
    bool leftItemGoesBack() const { return leftItemGoesBack_; }
    void setLeftItemGoesBack(bool goesBack) { leftItemGoesBack_ = goesBack; }

    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides) {
        hidesBackButton_ = hides;
        changed();
    }

    // The bar showing this item listens here.
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

private:
    void changed() {
        if (onChange_) onChange_();
    }
    std::optional<std::string> title_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<BarButtonItem> left_;
    std::vector<std::shared_ptr<BarButtonItem>> right_;
    bool hidesBackButton_ = false;
    bool leftItemGoesBack_ = false;
    std::function<void()> onChange_;
};

}  // namespace kit
