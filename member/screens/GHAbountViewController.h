/*
 * Declares the about screen. It keeps its own copy of the default share content, the title label
 * it puts in the bar, and a non-owning link to the page host that the settings screen passes on.
 */
#pragma once
// The about screen: only the content of its interface file ("GHAbountViewController"),
// with the member screens' bar.
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/label.h"
#include "kit/ui/view_controller.h"

class PageHost;

class GHAbountViewController : public kit::ViewController {
public:
    explicit GHAbountViewController(const std::string& nibName);

    // Held as weak_ptr, so the screen never extends the host's lifetime.
    void setPageHost(std::weak_ptr<PageHost> host) { pageHost_ = std::move(host); }

    // Filled in viewDidLoad; before then all four are empty optionals.
    const std::optional<std::string>& strShareImg() const { return strShareImg_; }
    const std::optional<std::string>& strShareText() const { return strShareText_; }
    const std::optional<std::string>& strShareLink() const { return strShareLink_; }
    const std::optional<std::string>& strShareTitle() const { return strShareTitle_; }
    const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void handleBack();
    void handleTuiguang();

private:
    std::optional<std::string> strShareImg_;
    std::optional<std::string> strShareText_;
    std::optional<std::string> strShareLink_;
    std::optional<std::string> strShareTitle_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::weak_ptr<PageHost> pageHost_;
};
