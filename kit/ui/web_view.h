#pragma once
// A view that shows a web page through its engine (kit/ui/web_engine.h): loads,
// reloads, script calls, and a delegate that decides on every load.
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/view.h"
#include "kit/ui/web_engine.h"

namespace kit {

class ScrollView;
class WebView;

// Posted after every finished load, with the view as sender and "url" (the
// finished page's) in the user info; lets tools outside the page's owner see
// loads end.
inline const std::string kWebViewDidFinishLoadNotification = "WebViewDidFinishLoadNotification";

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before every navigation, the owner's own requests included; false refuses it.
    virtual bool shouldStartLoadWithRequest(WebView&, const URLRequest&, NavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    // `code`: a URLErrorCode or WebErrorCode (cancelled -999, no connection -1009, ...).
    virtual void didFailLoadWithError(WebView&, int /*code*/) {}
};

class WebView : public View, private WebEngineClient {
public:
    // Without an engine the installed factory makes one. The registered
    // "UserAgent" default, when there is one, becomes the engine's agent.
    // (Made only here: the scroll view needs the finished shared view.)
    static std::shared_ptr<WebView> make(const Rect& frame = {}, std::unique_ptr<WebEngine> engine = nullptr);
    // A view whose engine keeps nothing of what it shows once it goes, and
    // nothing on disk (WebEngineStorage::Ephemeral).
    static std::shared_ptr<WebView> makeEphemeral(const Rect& frame = {});
    ~WebView() override;

    std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The view's one scroll view, a direct subview covering it.
    std::shared_ptr<ScrollView> scrollView() const { return scrollView_; }

    void loadRequest(const URLRequest& request);
    // Shows the text with `baseURL` as the address relative references resolve
    // against. It is the owner's own text, so the delegate is not asked.
    void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL);
    void reload();
    void stopLoading();
    bool isLoading() const;
    bool canGoBack() const;
    void goBack();

    // Runs the script without waiting; the handler (may be empty) hears its value
    // later on the main thread, absent when it failed (see WebEngine).
    void evaluateJavaScript(const std::string& script, WebEngine::ScriptCompletion completionHandler = {});

    // The script's value as text, "" when it fails. Waits for the page while the
    // main loop turns, so other reports arrive meanwhile: only for a caller that
    // needs the value before it can go on.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // The last request the owner loaded (absent before any), and the address shown now.
    const std::optional<URLRequest>& request() const { return request_; }
    std::optional<std::string> currentURL() const;
    // The address of the document the view holds, the one scripts run in (see
    // WebEngine::documentURL): behind a load just asked for, the old page's.
    std::optional<std::string> documentURL() const;
    // While the delegate decides on a load: the address of the document that
    // asked for it (see WebEngineClient::engineShouldStartLoad), absent when the
    // engine cannot tell. Outside a decision, absent.
    const std::optional<std::string>& requestingDocumentURL() const { return requester_; }

    std::string userAgent() const;
    // The engine's own agent, before any registered "UserAgent" default.
    static std::string defaultUserAgent();

    WebEngine& engine() { return *engine_; }
    const WebEngine& engine() const { return *engine_; }

private:
    struct Key {};

public:
    WebView(Key, const Rect& frame, std::unique_ptr<WebEngine> engine);

protected:
    void boundsSizeDidChange(Size oldSize) override;

private:
    bool engineShouldStartLoad(const URLRequest& request, NavigationType type,
                               const std::optional<std::string>& requester) override;
    void engineDidStartLoad() override;
    void engineDidFinishLoad() override;
    void engineDidFailLoad(int code, const std::string& message) override;

    std::unique_ptr<WebEngine> engine_;
    std::shared_ptr<ScrollView> scrollView_;
    std::weak_ptr<WebViewDelegate> delegate_;
    std::optional<URLRequest> request_;
    std::optional<std::string> requester_;
};

}  // namespace kit
