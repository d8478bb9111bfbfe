#pragma once
// Pull to refresh for a scroll view: added as a subview of the scroll view, it sits
// above the content. Pulled far enough while dragging, it starts refreshing (spinner,
// room kept at the top) and sends its value-changed event, once per drag;
// endRefreshing puts the content back.
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/activity_indicator.h"
#include "kit/ui/control.h"
#include "kit/ui/label.h"

namespace kit {

class ScrollView;

class RefreshControl : public Control {
public:
    static constexpr float height = 60;
    // How far past the top the content must be pulled.
    static constexpr float triggerDistance = 80;

    RefreshControl();
    ~RefreshControl() override;

    std::optional<std::string> title() const { return label_->text(); }
    void setTitle(const std::optional<std::string>& title);
    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing();
    void endRefreshing();

    const std::shared_ptr<Label>& titleLabel() const { return label_; }
    const std::shared_ptr<ActivityIndicatorView>& spinner() const { return spinner_; }

    void didMoveToSuperview() override;
    void layoutSubviews() override;

private:
    void offsetChanged(Point offset);
    void detach();

    std::shared_ptr<Label> label_;
    std::shared_ptr<ActivityIndicatorView> spinner_;
    std::weak_ptr<ScrollView> scrollView_;
    int observerToken_ = 0;
    bool refreshing_ = false;
    bool pulledThisDrag_ = false;  // this drag has started a refresh
    EdgeInsets restingInset_;
};

}  // namespace kit
