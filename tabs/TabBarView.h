#pragma once
// The tab bar controller's view: the selected child's view above, the strip along
// the bottom. While the strip hides (and until it has shown again) the content
// takes the full height.
#include <memory>
#include "kit/ui/view.h"
#include "tabs/TabBar.h"

class TabBarView : public kit::View {
public:
    explicit TabBarView(const kit::Rect& frame);

    const std::shared_ptr<TabBar>& tabBar() const { return tabBar_; }
    void setTabBar(const std::shared_ptr<TabBar>& tabBar);
    const std::shared_ptr<kit::View>& contentView() const { return contentView_; }
    // A new content view goes behind everything else, with an empty frame until the next layout.
    void setContentView(const std::shared_ptr<kit::View>& view);
    bool isTabBarHidding() const { return isTabBarHidding_; }
    void setIsTabBarHidding(bool hidding) { isTabBarHidding_ = hidding; }

    void layoutSubviews() override;

private:
    std::shared_ptr<TabBar> tabBar_;
    std::shared_ptr<kit::View> contentView_;
    bool isTabBarHidding_ = false;
};
