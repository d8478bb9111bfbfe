#pragma once
// The share manager: keeps the share content a screen handed over last, shows the
// six-target share panel and sends the chosen content through the sharing client.
// Three further entries serve the page bridge: they send what a page passes
// straight to the WeChat timeline or to QZone, without the panel and without
// filling defaults. Main thread only.
#include <functional>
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
    // A new panel, unless one is up; it covers the window's root view whatever view is passed.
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
    // no attachment when no file is at the chosen path. Waits for the fetch.
    std::optional<kit::ShareAttachment> preparePicture(const OptString& img) const;
    // Whether a share's picture is being fetched; no other share starts meanwhile.
    bool pictureUnderWay() const { return pictureOut_; }
    // How long the picture fetch may take.
    double pictureTimeoutSeconds() const { return pictureTimeoutSeconds_; }
    void setPictureTimeoutSeconds(double seconds) { pictureTimeoutSeconds_ = seconds; }

    // The panel on screen, if any (the last one shown).
    std::shared_ptr<kit::SharePanel> currentPanel() const { return panel_.lock(); }

private:
    using PictureContinuation = std::function<void(const std::optional<kit::ShareAttachment>&)>;
    static bool needsFetch(const OptString& img);
    // preparePicture with everything it reads handed in: runs on any thread.
    static std::optional<kit::ShareAttachment> pictureFor(const OptString& img, const std::string& temporaryDir,
                                                          const std::string& fallback, double timeoutSeconds);
    // Runs then with the share's picture: at once when nothing is fetched, else on
    // the main thread once the fetch (off the main thread) has ended. False, and
    // nothing runs, while an earlier fetch is under way.
    bool withPicture(const OptString& img, PictureContinuation then);
    void send(const kit::ShareContent& content, kit::ShareTarget target);

    OptString strShareImg_;
    OptString strShareText_;
    OptString strShareLink_;
    OptString strShareTitle_;
    std::weak_ptr<kit::SharePanel> panel_;
    double pictureTimeoutSeconds_ = 15;
    bool pictureOut_ = false;
};
