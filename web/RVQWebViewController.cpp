#include "web/RVQWebViewController.h"

#include <fstream>
#include <sstream>
#include "member/session_values.h"
#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/run_loop.h"
#include "kit/foundation/text.h"
#include "kit/foundation/user_defaults.h"
#include "kit/net/url.h"
#include "kit/ui/alert.h"
#include "kit/ui/refresh_control.h"
#include "kit/ui/screen.h"
#include "member/RVQUser.h"
#include "net/RVQReachabilityWatcher.h"
#include "share/GHShare.h"
#include "web/RVQBridgeCommands.h"
#include "web/script_string.h"
#include "net/site_address.h"

namespace {

constexpr int kWebViewTag = 999;
constexpr const char* kRefreshIdleTitle = "下拉开始刷新";
constexpr const char* kRefreshBusyTitle = "加载中，请稍候...";

// The platform offers a system refresh control on some devices only.
bool hasRefreshControl() { return kit::Config::boolean("device.hasRefreshControl"); }

void logScriptStatus(const std::optional<std::string>& result) { kit::log("status=%@", result.value_or("")); }

// The same page: scheme, host and port, path ("" is "/"), query and fragment.
bool sameAddress(const std::optional<std::string>& shown, const std::string& wanted) {
    auto a = shown ? kit::URL::parse(*shown) : std::nullopt;
    auto b = kit::URL::parse(wanted);
    if (!a || !b || !a->sameOrigin(*b)) return false;
    auto path = [](const kit::URL& url) { return url.path().empty() ? std::string("/") : url.path(); };
    return path(*a) == path(*b) && a->query() == b->query() && a->fragment() == b->fragment();
}

}  // namespace

RVQWebViewController::RVQWebViewController() {
    // A bridge request comes from a page's document, never from a server's redirect.
    static const bool registered = (kit::setClientRequestSchemes({"kelvacallback"}), true);
    (void)registered;
}

RVQWebViewController::~RVQWebViewController() {
    // No web view report may reach a page that is gone.
    if (auto web = webView()) web->setDelegate({});
}

std::shared_ptr<RVQWebViewController> RVQWebViewController::self() {
    return std::static_pointer_cast<RVQWebViewController>(shared_from_this());
}

std::shared_ptr<kit::WebView> RVQWebViewController::webView() {
    if (!isViewLoaded()) return nullptr;
    return std::dynamic_pointer_cast<kit::WebView>(view());
}

std::shared_ptr<kit::Label> RVQWebViewController::makeTitleLabel(float width, const std::optional<std::string>& text) {
    auto label = std::make_shared<kit::Label>(kit::Rect{{-10, -2}, {width, 44}});
    label->setBackgroundColor(kit::Color::clear());
    label->setFont(kit::Font::systemFont(20));
    label->setTextColor(kit::Color::rgb(1, 1, 1, 1));
    label->setTextAlignment(kit::TextAlignment::Left);
    label->setText(text);
    label->setAccessibilityRole(kit::AccessibilityRole::Heading);
    return label;
}

void RVQWebViewController::loadView() { setView(kit::WebView::make(kit::Screen::mainScreen().applicationFrame())); }

void RVQWebViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();

    titleLabel_ = makeTitleLabel(nTitlePos_ == 2 ? 240.f : 200.f, strTitle_);

    strShareImg_ = GHShare::defaultShareImg();
    strShareText_ = GHShare::defaultShareText();
    strShareLink_ = GHShare::defaultShareLink();
    strShareTitle_ = GHShare::defaultShareTitle();

    auto web = webView();
    web->setDelegate(std::weak_ptr<kit::WebViewDelegate>(self()));
    web->setTag(kWebViewTag);

    for (const auto& subview : web->subviews()) {
        if (auto scroll = std::dynamic_pointer_cast<kit::ScrollView>(subview)) {
            currentScrollView_ = scroll;
            scroll->setDelegate(self());
        }
    }

    if (hasRefreshControl()) {
        refreshControl_ = std::make_shared<kit::RefreshControl>();
        refreshControl_->setTitle(kRefreshIdleTitle);
        std::weak_ptr<RVQWebViewController> weak = self();
        refreshControl_->addTarget(kit::ControlEventValueChanged, [weak](kit::Control& sender) {
            if (auto page = weak.lock()) page->handleRefresh(static_cast<kit::RefreshControl&>(sender));
        });
        if (currentScrollView_) currentScrollView_->addSubview(refreshControl_);
    } else if (currentScrollView_) {
        // Without the system control our own header stands above the content.
        auto header = PullToRefreshView::initWithScrollView(currentScrollView_);
        header->setDelegate(std::weak_ptr<PullToRefreshViewDelegate>(self()));
        header->setTag(kPullToRefreshTag);
        currentScrollView_->addSubview(header);
    }

    if (url_) loadURL(*url_);
}

void RVQWebViewController::loadURL(const std::string& address) {
    auto web = webView();
    if (!web) return;
    kit::URLRequest request;
    request.url = address;
    web->loadRequest(request);
}

void RVQWebViewController::refreshPage() {
    if (!url_) return;
    // A load of this very address still under way is left to go on: starting it
    // again would only cancel it and ask the site twice. At launch the tab's own
    // selection comes while the page's first load is still going.
    if (auto web = webView(); web && web->isLoading() && sameAddress(web->currentURL(), *url_)) return;
    loadURL(*url_);
}

void RVQWebViewController::handleRefresh(kit::RefreshControl& control) {
    if (hasRefreshControl()) control.setTitle(kRefreshBusyTitle);
    refreshPage();
}

// Due a second after a load ends; a refresh started meanwhile keeps its title.
void RVQWebViewController::changeRefreshControlText() {
    if (refreshControl_ && !refreshControl_->isRefreshing()) refreshControl_->setTitle(kRefreshIdleTitle);
}

void RVQWebViewController::showLocalPage(const std::string& name) {
    auto web = webView();
    if (!web) return;
    std::string path = kit::Paths::resourcePath(name, "html");
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (!path.empty() && file) text << file.rdbuf();
    if (path.empty() || !file || !kit::isValidUtf8(text.str())) {
        // The page keeps what it shows; it can still be refreshed.
        kit::log("local page %@ missing or unreadable", name);
        return;
    }
    // Shown as our own text: it does not pass the navigation decision, so the file
    // base address does not meet the rule that refuses file requests.
    web->loadHTMLString(text.str(), localPagesBaseURL());
}

bool RVQWebViewController::shouldStartLoadWithRequest(kit::WebView& webView, const kit::URLRequest& request,
                                                      kit::NavigationType type) {
    const std::string& address = request.url;
    auto parsed = kit::URL::parse(address);

    if (parsed && parsed->scheme() == "file") return false;

    if (!RVQReachabilityWatcher::sharedWatcher()->internetActive()) {
        showLocalPage("wifi");
        return false;
    }

    // The bridge scheme only as written in lower case.
    if (parsed && parsed->schemeAsWritten() == "kelvacallback") {
        // The document that asked, a frame's included: a frame of another site
        // inside our page commands nothing, nor does a document nobody can tell.
        const auto& sender = webView.requestingDocumentURL();
        if (isSiteAddress(sender) || isLocalPageAddress(sender)) runBridgeCommand(*this, address);
        else
            kit::log("bridge request refused from %@",
                     sender ? kit::URL::forLog(*sender) : "a document nobody can tell");
        return false;
    }

    if (type == kit::NavigationType::LinkClicked && openNewViewOnLink_) {
        url_ = address;
        loadURL(address);
        return false;
    }
    return true;
}

void RVQWebViewController::webViewDidFinishLoad(kit::WebView& webView) {
    // The login values go only to the site's own page, so a home page showing
    // another site keeps its turn for a later load.
    if (bIsHomepage_ && gIsLogin && isSiteAddress(webView.documentURL())) {
        bIsHomepage_ = false;
        loginWithApp(storedLoginData());
    }

    if (hasRefreshControl()) {
        if (refreshControl_) refreshControl_->endRefreshing();
        // A page that has gone meanwhile is not kept for its text.
        std::weak_ptr<RVQWebViewController> weak = self();
        kit::after(1.0, [weak] {
            if (auto page = weak.lock()) page->changeRefreshControlText();
        });
    } else if (auto header = std::dynamic_pointer_cast<PullToRefreshView>(webView.viewWithTag(kPullToRefreshTag))) {
        header->finishedLoading();
    }
}

void RVQWebViewController::pullToRefreshViewShouldRefresh(PullToRefreshView&) {
    auto root = isViewLoaded() ? view() : nullptr;
    if (auto web = std::dynamic_pointer_cast<kit::WebView>(root ? root->viewWithTag(kWebViewTag) : nullptr))
        web->reload();
}

void RVQWebViewController::didFailLoadWithError(kit::WebView&, int code) {
    if (code == kit::URLErrorCode::Cancelled || code == kit::URLErrorCode::RedirectToNonExistentLocation) return;
    showLocalPage("error");
}

void RVQWebViewController::loginWithApp(const std::optional<LoginData>& loginData) {
    if (!gIsLogin) return;
    auto web = webView();
    if (!web) return;
    // The document the script runs in: a load of the site asked for meanwhile
    // has not replaced it yet.
    if (!isSiteAddress(web->documentURL())) {
        kit::log("login values not passed to a page of another site");
        return;
    }
    std::string script = kit::format(
        "javascript:App.loginWithApp(\"%@\", \"%@\",\"%@\",\"%@\",\"%@\")",
        scriptStringContent(loginValue(loginData, "QQOpenID")), scriptStringContent(loginValue(loginData, "QQToken")),
        scriptStringContent(loginValue(loginData, "QQNickName")),
        scriptStringContent(loginValue(loginData, "QQFigureUrl")), scriptStringContent(gDeviceID));
    // Nobody waits for the answer: it is only logged.
    web->evaluateJavaScript(script, logScriptStatus);
}

void RVQWebViewController::logoutWithApp() {
    auto web = webView();
    if (!web) return;
    web->evaluateJavaScript("javascript:Member.Logout()", logScriptStatus);
}

void RVQWebViewController::startQQLogin() {
    std::weak_ptr<RVQWebViewController> weak = self();
    RVQUser::sharedUser()->loginQQWithCompletionHandler([weak](bool status, const std::optional<LoginData>& loginData) {
        if (auto alive = weak.lock()) alive->qqLoginCompleteStatus(status, loginData);
    });
}

void RVQWebViewController::qqLoginCompleteStatus(bool status, const std::optional<LoginData>& loginData) {
    if (!status) return;
    // The home page hears of the login also when this page has gone meanwhile.
    RVQUser::sharedUser()->qqLoginCompleteStatus(status, loginData, [host = pageHost_, loginData] {
        if (auto pageHost = host.lock()) pageHost->passLoginToHomePage(loginData);
    });
}

std::optional<std::string> RVQWebViewController::decodeFromPercentEscapeString(const std::string& text) {
    return kit::percentUnescape(text);
}

void RVQWebViewController::setTabBarHidden(bool hidden) {
    if (auto host = pageHost_.lock()) host->setTabBarHidden(hidden);
}

void RVQWebViewController::sendSMS(const std::string&) {
    // There is no text-message composer on this platform: the device cannot send.
    auto alert = std::make_shared<kit::AlertView>("友情提示", "您的设备不支持发送短信",
                                                  std::weak_ptr<kit::AlertViewDelegate>{}, "知道啦");
    alert->show();
}

void RVQWebViewController::respondsToSwipeGesture(SwipeDirection direction) {
    auto host = pageHost_.lock();
    if (!host) return;
    int index = host->selectedTabIndex();
    if (index < 0) return;
    if (direction == SwipeDirection::Right && index >= 1) host->selectTab(index - 1);
    else if (direction == SwipeDirection::Left && index < 5 && index + 1 < host->tabCount()) host->selectTab(index + 1);
}
