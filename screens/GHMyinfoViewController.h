#pragma once
// The member's account screen: the header (avatar, nickname, level, unread count)
// while logged in, a log-in prompt while not; the member pages, settings, share,
// QQ login from the header and log-out. Its view comes from the interface file it
// is made with ("GHMyinfoViewController").
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/button.h"
#include "kit/ui/image_view.h"
#include "kit/ui/label.h"
#include "member/LoginData.h"
#include "screens/MemberScreen.h"

class GHMyinfoViewController : public MemberScreen {
public:
    explicit GHMyinfoViewController(const std::string& nibName);

    // Outlets of the interface file (null before the view loads).
    std::shared_ptr<kit::Button> levelBtn() const { return outlet<kit::Button>("levelBtn"); }
    std::shared_ptr<kit::Button> packageBtn() const { return outlet<kit::Button>("packageBtn"); }
    std::shared_ptr<kit::Button> messageBtn() const { return outlet<kit::Button>("messageBtn"); }
    std::shared_ptr<kit::Button> coinBtn() const { return outlet<kit::Button>("coinBtn"); }
    std::shared_ptr<kit::Button> settingBtn() const { return outlet<kit::Button>("settingBtn"); }
    std::shared_ptr<kit::Button> quitBtn() const { return outlet<kit::Button>("quitBtn"); }
    std::shared_ptr<kit::ImageView> bgImage() const { return outlet<kit::ImageView>("bgImage"); }
    std::shared_ptr<kit::ImageView> messagecountImg() const { return outlet<kit::ImageView>("messagecountImg"); }
    std::shared_ptr<kit::Label> messagecountLbl() const { return outlet<kit::Label>("messagecountLbl"); }
    std::shared_ptr<kit::ImageView> userImage() const { return outlet<kit::ImageView>("userImage"); }
    std::shared_ptr<kit::Label> loninLbl() const { return outlet<kit::Label>("loninLbl"); }
    std::shared_ptr<kit::Label> mylevelLbl() const { return outlet<kit::Label>("mylevelLbl"); }
    std::shared_ptr<kit::Label> mynicknameLbl() const { return outlet<kit::Label>("mynicknameLbl"); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Fills the header from the session values.
    void showUserInfo();
    // Shows the tab strip again, then pops.
    void handleBack() override;
    void messageTapped(kit::Control& sender);
    void packageTapped(kit::Control& sender);
    void coinTapped(kit::Control& sender);
    void levelTapped(kit::Control& sender);
    void settingTapped(kit::Control& sender);
    void quitTapped(kit::Control& sender);
    // The end of a QQ login started from this screen.
    void qqLoginCompleteStatus(bool status, const std::optional<LoginData>& loginData);

    // The interface file's actions, held weakly by its controls.
    Action actionFor(const std::string& name) override;
};
