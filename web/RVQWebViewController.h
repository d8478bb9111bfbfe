#pragma once
// One site page: a controller whose whole view is a web view. Tab roots, the
// search page, pages opened by the page bridge and the member pages are all
// this class, told apart by the settings their creator makes before the view
// loads.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include "kit/graphics/image.h"
#include "kit/net/url_request.h"
#include "kit/ui/image_picker.h"
#include "kit/ui/label.h"
#include "kit/ui/scroll_view.h"
#include "kit/ui/view_controller.h"
#include "kit/ui/web_view.h"
#include "member/LoginData.h"
#include "tabs/TabAnswering.h"
#include "web/PageHost.h"
#include "widgets/PullToRefreshView.h"

namespace kit {
class RefreshControl;
class ProgressHUD;
}  // namespace kit

enum class SwipeDirection { Right, Left };

class RVQWebViewController : public kit::ViewController,
                             public kit::WebViewDelegate,
                             public kit::ScrollViewDelegate,
                             public kit::ImagePickerControllerDelegate,
                             public PullToRefreshViewDelegate,
                             public TabAnswering {
public:
    // The tag of the pull-to-refresh header in the web view, while it has one.
    static constexpr int kPullToRefreshTag = 998;

    RVQWebViewController();
    ~RVQWebViewController() override;

    // Creation settings, made before the view loads.
    bool bIsHomepage() const { return bIsHomepage_; }
    void setBIsHomepage(bool value) { bIsHomepage_ = value; }
    bool wantNavigationBar() const { return wantNavigationBar_; }
    void setWantNavigationBar(bool value) { wantNavigationBar_ = value; }
    bool wantRefreshButton() const { return wantRefreshButton_; }
    void setWantRefreshButton(bool value) { wantRefreshButton_ = value; }
    bool openNewViewOnLink() const { return openNewViewOnLink_; }
    void setOpenNewViewOnLink(bool value) { openNewViewOnLink_ = value; }
    const std::optional<std::string>& url() const { return url_; }
    void setUrl(const std::optional<std::string>& value) { url_ = value; }
    int nTitlePos() const { return nTitlePos_; }
    void setNTitlePos(int value) { nTitlePos_ = value; }
    const std::optional<std::string>& strTitle() const { return strTitle_; }
    void setStrTitle(const std::optional<std::string>& value) { strTitle_ = value; }
    const std::optional<std::string>& pageTabImageName() const { return pageTabImageName_; }
    void setPageTabImageName(const std::optional<std::string>& value) { pageTabImageName_ = value; }
    const std::optional<std::string>& pageTabTitle() const { return pageTabTitle_; }
    void setPageTabTitle(const std::optional<std::string>& value) { pageTabTitle_ = value; }
    // The application around the page; passed on to every page or screen it opens.
    const std::weak_ptr<PageHost>& pageHost() const { return pageHost_; }
    void setPageHost(std::weak_ptr<PageHost> host) { pageHost_ = std::move(host); }

    // The page's share content.
    const std::optional<std::string>& strShareImg() const { return strShareImg_; }
    void setStrShareImg(const std::optional<std::string>& value) { strShareImg_ = value; }
    const std::optional<std::string>& strShareText() const { return strShareText_; }
    void setStrShareText(const std::optional<std::string>& value) { strShareText_ = value; }
    const std::optional<std::string>& strShareLink() const { return strShareLink_; }
    void setStrShareLink(const std::optional<std::string>& value) { strShareLink_ = value; }
    const std::optional<std::string>& strShareTitle() const { return strShareTitle_; }
    void setStrShareTitle(const std::optional<std::string>& value) { strShareTitle_ = value; }
    const std::optional<std::string>& strTarget() const { return strTarget_; }
    void setStrTarget(const std::optional<std::string>& value) { strTarget_ = value; }

    // Made when the view loads; the bar shows it as its title in layouts 1 and 2.
    const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
    // A bar title label: white system 20, left-aligned, `width` points wide.
    static std::shared_ptr<kit::Label> makeTitleLabel(float width, const std::optional<std::string>& text);
    void setTitleLabel(const std::shared_ptr<kit::Label>& label) { titleLabel_ = label; }
    const std::shared_ptr<kit::ProgressHUD>& HUD() const { return HUD_; }
    void setHUD(const std::shared_ptr<kit::ProgressHUD>& hud) { HUD_ = hud; }

    // The page's web view (the view itself), null before the view loads.
    std::shared_ptr<kit::WebView> webView();
    const std::shared_ptr<kit::ScrollView>& currentScrollView() const { return currentScrollView_; }
    // The system refresh control; absent where the device has none.
    const std::shared_ptr<kit::RefreshControl>& refreshControl() const { return refreshControl_; }

    void loadView() override;
    void viewDidLoad() override;

    // Loads `url` again, unless a load of that same address is still under way.
    void refreshPage();
    void handleRefresh(kit::RefreshControl& control);
    void changeRefreshControlText();
    // Shows the local page `name` ("wifi", "error") from the resources.
    void showLocalPage(const std::string& name);

    // Script calls into the page.
    void loginWithApp(const std::optional<LoginData>& loginData);
    void logoutWithApp();
    // Starts a QQ login whose end reaches this page, weakly held.
    void startQQLogin();
    // The end of a QQ login this page started.
    void qqLoginCompleteStatus(bool status, const std::optional<LoginData>& loginData);

    // What the tab bar shows for this page's tab (tab roots only).
    std::optional<std::string> tabImageName() const override { return pageTabImageName_; }
    std::optional<std::string> tabTitle() const override { return pageTabTitle_; }

    // Percent-decodes every escape as UTF-8; absent on a malformed escape or bad UTF-8.
    static std::optional<std::string> decodeFromPercentEscapeString(const std::string& text);

    // Passed on to the page host.
    void setTabBarHidden(bool hidden);
    void sendSMS(const std::string& text);
    void respondsToSwipeGesture(SwipeDirection direction);
    void playSound() {}
    void NetworkStatusChanged() {}

    // The page chrome: each appearance rebuilds the navigation bar from nTitlePos
    // (0 tab root, 1 pushed page, 2 member page; any other value leaves the bar as
    // it is), then places the unread-count bubble.
    void viewDidAppear(bool animated) override;
    // Shows, moves or hides the one bubble all pages share (gMessageBubble) by
    // gMsgCount and this page's layout; its tap opens this page's account screen.
    void showTipMessage();
    // A new width while this page shows the bubble moves it with the right buttons.
    void viewDidLayoutSubviews() override;
    // The bar's buttons: pop this page; open the account screen; push the site's
    // search page; the share panel with this page's share content.
    void handleBack();
    void handleMyInfo();
    void handleSearch();
    void handleTuiguang();
    // Pops to the navigation controller's root page.
    void handleQuit();

    // Photo pick and upload: the picker this page has open, empty once it has gone.
    const std::shared_ptr<kit::ImagePickerController>& picker_library() const { return picker_library_; }
    void openGallery();
    void openCamera();
    void changeToSourceCamera();
    // The picked picture as it is uploaded: one of more than 1048576 pixels is
    // redrawn smaller, at scale 1.
    static kit::ImagePtr uploadSizedImage(const kit::ImagePtr& picture);
    // Posts the picture as a JPEG to the site's forum and hands the stored
    // picture's path to the page's editor; an alert tells of any failure. The post
    // runs off the main thread; while it is out the page opens no picker and
    // starts no second upload.
    void imageUpload(const kit::ImagePtr& image);
    bool uploadUnderWay() const { return uploadOut_; }
    // The page's view is in the window and no other screen of its stack is over it.
    bool isOnScreen();

    // kit::ImagePickerControllerDelegate
    void willShowViewController(kit::NavigationController& navigationController,
                                const std::shared_ptr<kit::ViewController>& viewController, bool animated) override;
    void imagePickerControllerDidCancel(kit::ImagePickerController& picker) override;
    void didFinishPickingMediaWithInfo(kit::ImagePickerController& picker, const kit::PickedMedia& info) override;

    // kit::WebViewDelegate
    bool shouldStartLoadWithRequest(kit::WebView& webView, const kit::URLRequest& request,
                                    kit::NavigationType type) override;
    void webViewDidStartLoad(kit::WebView&) override {}
    void webViewDidFinishLoad(kit::WebView& webView) override;
    void didFailLoadWithError(kit::WebView& webView, int code) override;

    // PullToRefreshViewDelegate: the web view reloads what it shows.
    void pullToRefreshViewShouldRefresh(PullToRefreshView& header) override;

private:
    void rebuildNavigationBar();
    // The bubble's place by the layout's right buttons, at x.
    void placeMessageBubble(float x);
    float bubbleX();
    void loadURL(const std::string& address);
    void openPicker(kit::ImagePickerSourceType sourceType);
    // The picker has gone (picked or cancelled): the strip as it was before.
    void restoreTabBarAfterPicker();
    void uploaded(const kit::URLResult& result);
    std::shared_ptr<RVQWebViewController> self();

    std::shared_ptr<kit::ScrollView> currentScrollView_;
    std::shared_ptr<kit::RefreshControl> refreshControl_;
    std::optional<std::chrono::system_clock::time_point> lastUpdateDate_;
    bool bIsHomepage_ = false;
    bool wantNavigationBar_ = false;
    bool wantRefreshButton_ = false;
    bool openNewViewOnLink_ = false;
    std::shared_ptr<kit::Label> titleLabel_;
    std::optional<std::string> url_;
    int nTitlePos_ = 0;
    std::optional<std::string> strTitle_;
    std::optional<std::string> strShareImg_;
    std::optional<std::string> strShareText_;
    std::optional<std::string> strShareLink_;
    std::optional<std::string> strShareTitle_;
    std::optional<std::string> strTarget_;
    std::optional<std::string> pageTabImageName_;
    std::optional<std::string> pageTabTitle_;
    std::shared_ptr<kit::ProgressHUD> HUD_;
    std::weak_ptr<PageHost> pageHost_;
    std::shared_ptr<kit::ImagePickerController> picker_library_;
    bool tabBarHiddenBeforePicker_ = false;
    bool uploadOut_ = false;
};
