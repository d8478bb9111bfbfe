#pragma once
// The settings screen: clear the cookies and caches, check for a new version (with
// its tip), the three help pages and the about screen. Its view comes from the
// interface file it is made with ("GHMySettingViewController").
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/image_view.h"
#include "screens/MemberScreen.h"

class GHMySettingViewController : public MemberScreen {
public:
    explicit GHMySettingViewController(const std::string& nibName);

    // The new-version tip (an outlet of the interface file).
    std::shared_ptr<kit::ImageView> updateTip() const { return outlet<kit::ImageView>("updateTip"); }

    void viewDidLoad() override;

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
    bool checking_ = false;  // a check is out: the button starts no second one
};
