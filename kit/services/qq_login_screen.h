#pragma once
// The modal authorisation screen of the QQ login: a close button over a web view
// showing QQ's authorize page. Arriving at the redirect address ends it.
#include <memory>
#include <string>
#include "kit/ui/button.h"
#include "kit/ui/modal.h"
#include "kit/ui/view_controller.h"
#include "kit/ui/web_view.h"

namespace kit {

class QQLoginSession;

class QQLoginScreen : public ViewController, public WebViewDelegate, public Modal {
public:
    QQLoginScreen(std::weak_ptr<QQLoginSession> session, std::string authorizeURL, std::string redirectURI);

    void loadView() override;
    void viewDidLoad() override;

    const std::shared_ptr<WebView>& webView() const { return webView_; }
    const std::shared_ptr<Button>& closeButton() const { return closeButton_; }

    bool shouldStartLoadWithRequest(WebView& webView, const URLRequest& request, NavigationType type) override;
    void didFailLoadWithError(WebView& webView, int code) override;

private:
    std::weak_ptr<QQLoginSession> session_;
    std::string authorizeURL_;
    std::string redirectURI_;
    std::shared_ptr<WebView> webView_;
    std::shared_ptr<Button> closeButton_;
};

}  // namespace kit
