#pragma once
// What the three member screens share: the page host they hand on, the share
// content (the client's default), the bar's title label, the back and share buttons
// made anew at each appearance, the lookup of their interface file's actions and the
// site pages they open.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include "kit/ui/label.h"
#include "kit/ui/view_controller.h"

class PageHost;

class MemberScreen : public kit::ViewController {
public:
    explicit MemberScreen(const std::string& nibName) : kit::ViewController(nibName) {}

    // The page host is handed on to every page and screen this one opens.
    void setPageHost(std::weak_ptr<PageHost> host) { pageHost_ = std::move(host); }
    std::weak_ptr<PageHost> pageHost() const { return pageHost_; }

    const std::optional<std::string>& strShareImg() const { return strShareImg_; }
    const std::optional<std::string>& strShareText() const { return strShareText_; }
    const std::optional<std::string>& strShareLink() const { return strShareLink_; }
    const std::optional<std::string>& strShareTitle() const { return strShareTitle_; }
    const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }

    // Hides the system back button; the left item is "back.png" at (0, 0, 22, 19.5),
    // the one right item "share.png" at (10, 5, 30, 23), sending handleBack and
    // handleTuiguang on touch-up inside. Both buttons hold the screen weakly.
    void viewDidAppear(bool animated) override;

    // Pops this screen.
    virtual void handleBack();
    // Hands the share content to the share manager and opens its panel.
    void handleTuiguang();

protected:
    // The title label (frame (-10, -2, 320, 44), clear, system font 20, white,
    // left-aligned) as the bar's title view, and the default share content: the
    // picture "weixin_thumb@2x.png", the recommendation text, the site's "/app/"
    // page on the www host and the client's name.
    void setUpTitleAndShare(const std::string& title);

    // Pushes a site page on the mobile host with its bar, refresh button and links
    // opening new pages.
    void openSitePage(const std::string& pathAndQuery, const std::string& title);

    // The interface file's actions: the handler named in the table, holding the
    // screen weakly; other names go to kit::ViewController.
    template <class Screen, std::size_t N>
    Action actionFrom(const std::string& name,
                      const std::pair<const char*, void (Screen::*)(kit::Control&)> (&actions)[N]) {
        for (const auto& [actionName, handler] : actions) {
            if (name != actionName) continue;
            std::weak_ptr<Screen> weak = std::static_pointer_cast<Screen>(shared_from_this());
            return [weak, handler = handler](kit::Control& sender) {
                if (auto screen = weak.lock()) ((*screen).*handler)(sender);
            };
        }
        return kit::ViewController::actionFor(name);
    }

    std::weak_ptr<PageHost> pageHost_;

private:
    std::optional<std::string> strShareImg_;
    std::optional<std::string> strShareText_;
    std::optional<std::string> strShareLink_;
    std::optional<std::string> strShareTitle_;
    std::shared_ptr<kit::Label> titleLabel_;
};
