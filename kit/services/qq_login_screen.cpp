/*
 * Builds and drives the modal authorisation page, which is a close button in a top bar over a web
 * view that loads the authorize address. The page watches each navigation for the redirect address
 * and reports the outcome to the session it was made for. The session is held only weakly, so once
 * it is gone the screen's events reach nobody.
 */
#include "kit/services/qq_login_screen.h"

#include "kit/services/qq_login.h"
#include "kit/ui/screen.h"

namespace kit {

namespace {
// Height of the top bar that holds the close button; the web view starts right below it and takes
// the remaining height.
constexpr float kBarHeight = 44;
}

QQLoginScreen::QQLoginScreen(std::weak_ptr<QQLoginSession> session, std::string authorizeURL, std::string redirectURI)
    : session_(std::move(session)), authorizeURL_(std::move(authorizeURL)), redirectURI_(std::move(redirectURI)) {}

void QQLoginScreen::loadView() {
    Rect frame = Screen::mainScreen().applicationFrame();
    auto root = std::make_shared<View>(frame);
    root->setBackgroundColor(Color::white(1));

    closeButton_ = std::make_shared<Button>(Rect(0, 0, 64, kBarHeight));
    closeButton_->setTitle(std::string("关闭"));
    closeButton_->setTitleColor(Color::rgb(0, 0.48f, 1));
    std::weak_ptr<QQLoginSession> session = session_;
    // The closure captures a weak reference, so the button never keeps the session alive on its
    // own.
    closeButton_->addTarget(ControlEventTouchUpInside, [session] {
        if (auto s = session.lock()) s->screenClosed();
    });
    root->addSubview(closeButton_);

    // The answer carries the access token: nothing of this view may stay on disk.
    webView_ = WebView::makeEphemeral(Rect(0, kBarHeight, frame.size.width, frame.size.height - kBarHeight));
    // Keeps the web view filling the area under the bar when the root view changes size.
    webView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->addSubview(webView_);
    setView(root);
}

void QQLoginScreen::viewDidLoad() {
    // The delegate is set before the load starts, so the very first navigation already passes
    // through shouldStartLoadWithRequest.
    webView_->setDelegate(std::dynamic_pointer_cast<WebViewDelegate>(shared_from_this()));
    URLRequest request;
    request.url = authorizeURL_;
    webView_->loadRequest(request);
}

bool QQLoginScreen::shouldStartLoadWithRequest(WebView&, const URLRequest& request, NavigationType) {
    // The redirect address carries the answer; it is never loaded.
    if (request.url.compare(0, redirectURI_.size(), redirectURI_) != 0) return true;
    if (auto s = session_.lock()) s->redirectReached(request.url);
    return false;
}

void QQLoginScreen::didFailLoadWithError(WebView&, int code) {
    // A refused or replaced load is not a connection failure.
    if (code == URLErrorCode::Cancelled || code == WebErrorCode::FrameLoadInterrupted) return;
    if (auto s = session_.lock()) s->connectionFailed();
}

}  // namespace kit
