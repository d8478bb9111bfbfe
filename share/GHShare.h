#pragma once
// The share manager: keeps the share content a screen handed over last, shows the
// six-target share panel and sends the chosen content through the sharing client.
// Three further entries serve the page bridge: they send what a page passes
// straight to the WeChat timeline or to QZone, without the panel and without
// filling defaults. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "kit/services/sharing_client.h"
#include "kit/ui/share_panel.h"
#include "kit/ui/view.h"

class GHShare : public kit::SharePanelDelegate, public std::enable_shared_from_this<GHShare> {
public:
    using OptString = std::optional<std::string>;

    // The one share manager of the process, made on first use.
    static std::shared_ptr<GHShare> sharedHandler();

    // Holds the default share content.
    GHShare();

    // The default share content (what a screen starts its own four fields with).
    static std::string defaultShareImg();  // path of the resource picture "weixin_thumb@2x.png"
    static std::string defaultShareText();
    static std::string defaultShareLink();  // http://<www host>/app/
    static std::string defaultShareTitle();

    const OptString& strShareImg() const { return strShareImg_; }
    void setStrShareImg(const OptString& value) { strShareImg_ = value; }
    const OptString& strShareText() const { return strShareText_; }
    void setStrShareText(const OptString& value) { strShareText_ = value; }
    const OptString& strShareLink() const { return strShareLink_; }
    void setStrShareLink(const OptString& value) { strShareLink_ = value; }
    const OptString& strShareTitle() const { return strShareTitle_; }
    void setStrShareTitle(const OptString& value) { strShareTitle_ = value; }

    // Replaces all four values as given (absent stays absent).
    void setShareInfo(const OptString& img, const OptString& text, const OptString& link, const OptString& title);
    // A new panel each time; it covers the window's root view whatever view is passed.
    void showSharePannel(const std::shared_ptr<kit::View>& view);

    // Page bridge entries: text first, picture second. No defaults, fields untouched.
    void shareToFriends(const OptString& text, const OptString& img, const OptString& link, const OptString& title);
    void shareToWeixin(const OptString& text, const OptString& img, const OptString& link, const OptString& title);
    void shareToQZone(const OptString& text, const OptString& img, const OptString& link, const OptString& title);

    // The panel's choice and cancel callbacks.
    void didSelectItemAtIndex(kit::SharePanel& panel, int index) override;
    void didCancel(kit::SharePanel& panel) override;

    // The picture of a share: the page-given address fetched (http and https only)
    // and written as "temp.png" in the temporary folder, else the resource picture;
    // no attachment when no file is at the chosen path.
    std::optional<kit::ShareAttachment> preparePicture(const OptString& img) const;
    // How long the picture fetch may block the caller.
    double pictureTimeoutSeconds() const { return pictureTimeoutSeconds_; }
    void setPictureTimeoutSeconds(double seconds) { pictureTimeoutSeconds_ = seconds; }

    // The panel on screen, if any (the last one shown).
    std::shared_ptr<kit::SharePanel> currentPanel() const { return panel_.lock(); }

private:
    void send(const kit::ShareContent& content, kit::ShareTarget target);

    OptString strShareImg_;
    OptString strShareText_;
    OptString strShareLink_;
    OptString strShareTitle_;
    std::weak_ptr<kit::SharePanel> panel_;
    double pictureTimeoutSeconds_ = 15;
};
