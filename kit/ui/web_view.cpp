/*
 * Picks the web engine a view gets and wraps it in a view. Process-wide factories (a main one, an
 * ephemeral one, and a source of the default agent) live in function-local statics, and
 * makeWebEngine chooses among them, falling back to an engine that does nothing. A WebView owns
 * its engine, registers itself as the engine's client, and forwards loads, navigation and scripts
 * to it. The engine's reports come back through the WebEngineClient overrides, which consult the
 * delegate and post a notification when a load finishes. The list of client-request schemes is
 * kept here too, stored lower-cased.
 */
#include <cctype>
#include <algorithm>
#include <utility>
#include "kit/ui/web_view.h"

#include "kit/foundation/text.h"

#include "kit/foundation/notification_center.h"
#include "kit/foundation/queue.h"
#include "kit/foundation/user_defaults.h"
#include "kit/ui/scroll_view.h"

namespace kit {

namespace {
// Function-local statics are built on first use, so a factory can be installed from any static
// initializer without depending on construction order.
WebEngineFactory& installedFactory() {
    static WebEngineFactory factory;
    return factory;
}

WebEngineAgentSource& installedAgentSource() {
    static WebEngineAgentSource source;
    return source;
}

// The engine of a process that installed none: it shows nothing and reports
// nothing, and its scripts have no value.
class BlankWebEngine final : public WebEngine {
public:
    void loadRequest(const URLRequest&) override {}
    void loadHTMLString(const std::string&, const std::optional<std::string>&) override {}
    void reload() override {}
    void stopLoading() override {}
    // The completion is posted to the main queue rather than called inline, so a caller always
    // hears the absent result after evaluateJavaScript has returned.
    void evaluateJavaScript(const std::string&, ScriptCompletion done) override {
        if (done) MainQueue::async([done] { done(std::nullopt); });
    }
    std::optional<std::string> evaluateJavaScriptAndWait(const std::string&) override { return std::nullopt; }
    std::optional<std::string> url() const override { return std::nullopt; }
    bool isLoading() const override { return false; }
    bool canGoBack() const override { return false; }
    void goBack() override {}
    std::string userAgent() const override { return agent_; }
    // Stored so that setUserAgent and userAgent round-trip; with no factory installed,
    // webEngineDefaultAgent therefore returns the empty string this member starts with.
    void setUserAgent(const std::string& agent) override { agent_ = agent; }

private:
    std::string agent_;
};

}  // namespace

WebEngineFactory& installedEphemeralFactory() {
    static WebEngineFactory factory;
    return factory;
}

// Installing a main factory also clears the ephemeral one, so setEphemeralWebEngineFactory has to
// be called after this, or its factory is lost.
void setWebEngineFactory(WebEngineFactory factory, WebEngineAgentSource defaultAgent) {
    installedFactory() = std::move(factory);
    installedAgentSource() = std::move(defaultAgent);
    installedEphemeralFactory() = {};
}

// Without an installed agent source, this builds a whole engine from the current factory just to
// read its agent.
std::string webEngineDefaultAgent() {
    if (installedAgentSource()) return installedAgentSource()();
    return makeWebEngine()->userAgent();
}

namespace {
std::vector<std::string>& closedSchemes() {
    static std::vector<std::string> schemes;
    return schemes;
}
}  // namespace

// Replaces the whole list. Entries are lower-cased here and lookups are lower-cased too, so
// "HTTPS" stored and "Https" asked both compare as "https".
void setClientRequestSchemes(std::vector<std::string> schemes) {
    for (auto& s : schemes) s = asciiLower(s);
    closedSchemes() = std::move(schemes);
}

bool isClientRequestScheme(const std::string& scheme) {
    auto& schemes = closedSchemes();
    return std::find(schemes.begin(), schemes.end(), asciiLower(scheme)) != schemes.end();
}

void setEphemeralWebEngineFactory(WebEngineFactory factory) { installedEphemeralFactory() = std::move(factory); }

// Ephemeral storage uses the ephemeral factory only when one is installed; otherwise it falls back
// to the main factory, so such a view may get an engine that stores data.
std::unique_ptr<WebEngine> makeWebEngine(WebEngineStorage storage) {
    if (storage == WebEngineStorage::Ephemeral && installedEphemeralFactory()) return installedEphemeralFactory()();
    if (installedFactory()) return installedFactory()();
    return std::make_unique<BlankWebEngine>();
}

std::shared_ptr<WebView> WebView::make(const Rect& frame, std::unique_ptr<WebEngine> engine) {
    // The Key token lets make_shared reach the public constructor while other callers cannot build
    // a view without going through here.
    auto view = std::make_shared<WebView>(Key{}, frame, std::move(engine));
    view->scrollView_ = std::make_shared<ScrollView>(view->bounds());
    view->scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // A page can always be pulled down past its top, as on a phone.
    view->scrollView_->setAlwaysBounceVertical(true);
    view->addSubview(view->scrollView_);
    return view;
}

std::shared_ptr<WebView> WebView::makeEphemeral(const Rect& frame) {
    return make(frame, makeWebEngine(WebEngineStorage::Ephemeral));
}

// A null engine is replaced by one from the main factory. The view becomes the engine's client
// before the agent default is applied.
WebView::WebView(Key, const Rect& frame, std::unique_ptr<WebEngine> engine)
    : View(frame), engine_(engine ? std::move(engine) : makeWebEngine()) {
    engine_->setClient(this);
    if (auto agent = UserDefaults::standard().stringForKey("UserAgent")) engine_->setUserAgent(*agent);
}

WebView::~WebView() {
    // Detaching first keeps the engine from calling back into a view that is being destroyed.
    engine_->setClient(nullptr);
    // The presenter drops what shows this view (a web widget, its web process).
    DisplaySignal::emit();
}

std::string WebView::defaultUserAgent() { return webEngineDefaultAgent(); }

void WebView::boundsSizeDidChange(Size oldSize) {
    View::boundsSizeDidChange(oldSize);
    // The null check covers bounds changes that happen before make has attached the scroll view.
    if (scrollView_) scrollView_->setFrame({{0, 0}, bounds().size});
}

void WebView::loadRequest(const URLRequest& request) {
    // Only owner requests are recorded; loadHTMLString, reload and page-made navigations leave
    // request_ as it was.
    request_ = request;
    engine_->loadRequest(request);
}

void WebView::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) {
    engine_->loadHTMLString(html, baseURL);
}

void WebView::reload() { engine_->reload(); }

void WebView::stopLoading() { engine_->stopLoading(); }

bool WebView::isLoading() const { return engine_->isLoading(); }

bool WebView::canGoBack() const { return engine_->canGoBack(); }

void WebView::goBack() { engine_->goBack(); }

void WebView::evaluateJavaScript(const std::string& script, WebEngine::ScriptCompletion completionHandler) {
    engine_->evaluateJavaScript(script, std::move(completionHandler));
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    // A failed script and a script whose value is the empty string both come back as "".
    return engine_->evaluateJavaScriptAndWait(script).value_or("");
}

std::optional<std::string> WebView::currentURL() const { return engine_->url(); }

std::optional<std::string> WebView::documentURL() const { return engine_->documentURL(); }

std::string WebView::userAgent() const { return engine_->userAgent(); }

// The delegate may let go of this view from inside a callback; `keep` holds it
// until the engine's call has returned.

bool WebView::engineShouldStartLoad(const URLRequest& request, NavigationType type,
                                    const std::optional<std::string>& requester) {
    auto keep = weak_from_this().lock();
    auto delegate = delegate_.lock();
    // With no delegate, or one that is already gone, every load is allowed and requester_ is never
    // set.
    if (!delegate) return true;
    // Decisions do not nest (a load started inside one is decided later), but
    // the previous value comes back all the same.
    auto outer = std::exchange(requester_, requester);
    bool allowed = delegate->shouldStartLoadWithRequest(*this, request, type);
    requester_ = std::move(outer);
    return allowed;
}

void WebView::engineDidStartLoad() {
    auto keep = weak_from_this().lock();
    if (auto delegate = delegate_.lock()) delegate->webViewDidStartLoad(*this);
}

void WebView::engineDidFinishLoad() {
    auto keep = weak_from_this().lock();
    if (auto delegate = delegate_.lock()) delegate->webViewDidFinishLoad(*this);
    // Posted even when there is no delegate, and after it, so observers see a delegate's reaction
    // already done. The url is "" when the engine has no document address.
    NotificationCenter::defaultCenter().post(kWebViewDidFinishLoadNotification, this,
                                             {{"url", engine_->documentURL().value_or("")}});
}

void WebView::engineDidFailLoad(int code, const std::string&) {
    auto keep = weak_from_this().lock();
    if (auto delegate = delegate_.lock()) delegate->didFailLoadWithError(*this, code);
}

}  // namespace kit
