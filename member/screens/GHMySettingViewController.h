#pragma once
// The settings screen: clear the cookies and caches, check for a new version (with
// its tip), the three help pages and the about screen. Its view comes from the
// interface file it is made with ("GHMySettingViewController").
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/image_view.h"
#include "kit/ui/label.h"
#include "kit/ui/view_controller.h"

class PageHost;

class GHMySettingViewController : public kit::ViewController {
public:
    explicit GHMySettingViewController(const std::string& nibName);

    void setPageHost(std::weak_ptr<PageHost> host) { pageHost_ = std::move(host); }
    std::weak_ptr<PageHost> pageHost() const { return pageHost_; }

    const std::optional<std::string>& strShareImg() const { return strShareImg_; }
    const std::optional<std::string>& strShareText() const { return strShareText_; }
    const std::optional<std::string>& strShareLink() const { return strShareLink_; }
    const std::optional<std::string>& strShareTitle() const { return strShareTitle_; }
    const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
    // The new-version tip (an outlet of the interface file).
    std::shared_ptr<kit::ImageView> updateTip() const { return outlet<kit::ImageView>("updateTip"); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void handleBack();
    void handleTuiguang();
    // Clears in the background, then clearCacheSuccess on the main thread.
    void clearTapped(kit::Control& sender);
    void clearCacheSuccess();
    // Checks in the background, then checkSuccess on the main thread.
    void checkupdageTapped(kit::Control& sender);
    void checkSuccess();
    void questionTapped(kit::Control& sender);
    void levelTapped(kit::Control& sender);
    void feedbackTapped(kit::Control& sender);
    void aboutTapped(kit::Control& sender);

    Action actionFor(const std::string& name) override;

private:
    void showUpdateTip();
    void openHelpPage(const std::string& pathAndQuery, const std::string& title);

    std::optional<std::string> strShareImg_;
    std::optional<std::string> strShareText_;
    std::optional<std::string> strShareLink_;
    std::optional<std::string> strShareTitle_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::weak_ptr<PageHost> pageHost_;
};
