#pragma once
// The pull-to-refresh header of a page without the system refresh control. It
// sits above a scroll view's content, follows the content offset, and asks its
// delegate to refresh once the user lets go past the threshold; it then stays
// open with a spinner until finishedLoading.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/activity_indicator.h"
#include "kit/ui/image_view.h"
#include "kit/ui/label.h"
#include "kit/ui/scroll_view.h"
#include "kit/ui/system_sound.h"
#include "kit/ui/view.h"

class PullToRefreshView;

// Both operations are optional: the defaults do nothing and give no date.
class PullToRefreshViewDelegate {
public:
    virtual ~PullToRefreshViewDelegate() = default;
    // The user let go in the ready state; the header is already loading.
    virtual void pullToRefreshViewShouldRefresh(PullToRefreshView&) {}
    // The date of the last-updated line; absent: now.
    virtual std::optional<std::chrono::system_clock::time_point> pullToRefreshViewLastUpdated(PullToRefreshView&) {
        return std::nullopt;
    }
};

class PullToRefreshView : public kit::View {
public:
    enum State : int { Normal = 0, Ready = 1, Loading = 2 };

    // How far past the top the content must be pulled, and the room kept open
    // while loading.
    static constexpr float kPullThreshold = 65;
    static constexpr float kLoadingInset = 60;

    // Placed above the content with the scroll view's size, observing its offset.
    // The caller adds it to the scroll view.
    static std::shared_ptr<PullToRefreshView> initWithScrollView(const std::shared_ptr<kit::ScrollView>& scrollView);
    ~PullToRefreshView() override;

    void showActivity(bool show, bool animated);
    void setImageFlipped(bool flipped);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    void refreshLastUpdatedDate();
    int state() const { return state_; }
    void setState(int state);
    // The observation of the scroll view: every change of its content offset.
    void observeValueForKeyPath(const std::string& keyPath);
    void finishedLoading();
    void playSound(const std::string& name, const std::string& extension);

    std::shared_ptr<PullToRefreshViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PullToRefreshViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<kit::ScrollView> scrollView() const { return scrollView_.lock(); }
    // Moves the observation to another scroll view.
    void setScrollView(const std::shared_ptr<kit::ScrollView>& scrollView);
    kit::EdgeInsets startingContentInset() const { return startingContentInset_; }
    void setStartingContentInset(const kit::EdgeInsets& inset) { startingContentInset_ = inset; }

    const std::shared_ptr<kit::Label>& lastUpdatedLabel() const { return lastUpdatedLabel_; }
    const std::shared_ptr<kit::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<kit::ImageView>& arrowImage() const { return arrowImage_; }
    const std::shared_ptr<kit::ActivityIndicatorView>& activityView() const { return activityView_; }

    struct Key {};
    explicit PullToRefreshView(Key, const kit::Rect& frame);

private:
    void observe(const std::shared_ptr<kit::ScrollView>& scrollView);
    void stopObserving();
    void setScrollInset(const kit::EdgeInsets& inset);

    int state_ = Normal;
    std::shared_ptr<kit::Label> lastUpdatedLabel_;
    std::shared_ptr<kit::Label> statusLabel_;
    // The arrow picture, turned by its transform.
    std::shared_ptr<kit::ImageView> arrowImage_;
    std::shared_ptr<kit::ActivityIndicatorView> activityView_;
    bool enabled_ = false;
    std::weak_ptr<PullToRefreshViewDelegate> delegate_;
    // The scroll view owns the header as a subview; the header must not own it back.
    std::weak_ptr<kit::ScrollView> scrollView_;
    int observerToken_ = 0;
    kit::EdgeInsets startingContentInset_;
    // Sounds registered once, by resource name and extension.
    std::map<std::string, kit::SystemSoundID> sounds_;
};
