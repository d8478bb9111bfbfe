#pragma once
// The engine behind a WebView. Two of them exist: WebKitGTK for the running
// client and a scripted one for tests. The view talks to its engine through
// WebEngine, and the engine reports back through WebEngineClient.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kit/net/url_request.h"

namespace kit {

enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Error codes of failed loads that the engines report besides the URL errors
// of kit/net/url_request.h (URLErrorCode).
namespace WebErrorCode {
constexpr int UnsupportedURL = -1002;
constexpr int TooManyRedirects = -1007;
constexpr int SecureConnectionFailed = -1200;
constexpr int FileDoesNotExist = -1100;
constexpr int CannotShowMIMEType = 100;
constexpr int CannotShowURL = 101;
constexpr int FrameLoadInterrupted = 102;
constexpr int PluginWillHandleLoad = 204;
}  // namespace WebErrorCode

// What an engine tells its view. Every callback comes on the main thread.
class WebEngineClient {
public:
    virtual ~WebEngineClient() = default;
    // Before every navigation of the main frame; false refuses it quietly
    // (no failure follows). `requester` is the address of the document that
    // asked for the load: for the client's request schemes the engine finds the
    // very document, a frame's included, and gives the address as it was
    // written there; for other loads, and the owner's own, it is the page's
    // address. Absent when the engine cannot tell which document asked.
    virtual bool engineShouldStartLoad(const URLRequest& request, NavigationType type,
                                       const std::optional<std::string>& requester) = 0;
    virtual void engineDidStartLoad() = 0;
    virtual void engineDidFinishLoad() = 0;
    virtual void engineDidFailLoad(int code, const std::string& message) = 0;
};

class WebEngine {
public:
    virtual ~WebEngine() = default;

    // The view that hears this engine's reports; null detaches it.
    void setClient(WebEngineClient* client) { client_ = client; }
    WebEngineClient* client() const { return client_; }

    // Loads the owner starts. A request goes through the client's decision with
    // type Other (reload: Reload); text is the owner's own and is not asked about.
    virtual void loadRequest(const URLRequest& request) = 0;
    virtual void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) = 0;
    virtual void reload() = 0;
    virtual void stopLoading() = 0;

    // Runs the script in the page and returns at once. `done` (may be empty) is
    // called once, later, on the main thread, with the value as text (undefined
    // and null give ""); absent when the script threw, the engine could not run
    // it, or the engine was released first.
    using ScriptCompletion = std::function<void(const std::optional<std::string>& result)>;
    virtual void evaluateJavaScript(const std::string& script, ScriptCompletion done) = 0;

    // The same, waiting for the value: only for a caller that cannot go on
    // without it. The main loop keeps turning meanwhile (with a limit of some
    // seconds), so other events, this engine's own reports among them, are
    // handled before this returns.
    virtual std::optional<std::string> evaluateJavaScriptAndWait(const std::string& script) = 0;

    // The address of the page shown (or being loaded); absent before any load.
    virtual std::optional<std::string> url() const = 0;
    // The address of the document the view holds now, the one scripts run in:
    // while a new load is asked for and its page has not come, still the old
    // page's, where url() already names the new one.
    virtual std::optional<std::string> documentURL() const { return url(); }
    virtual bool isLoading() const = 0;
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;

    virtual std::string userAgent() const = 0;
    virtual void setUserAgent(const std::string& agent) = 0;

private:
    WebEngineClient* client_ = nullptr;
};

// Where an engine keeps what sites leave behind (cookies, cache, storage).
enum class WebEngineStorage {
    Shared,     // the client's one cookie store and its data and cache folders
    Ephemeral,  // nothing on disk and nothing shared: all of it goes with the engine
};

// Makes the engine of every new web view. The application installs WebKit,
// tests the scripted engine (kit/web); without a factory a view gets an engine
// that shows nothing.
using WebEngineFactory = std::function<std::unique_ptr<WebEngine>()>;
// The agent the installed kind of engine starts with, answered without making
// an engine (a WebKit engine is a widget and a view); when none is given, a
// fresh engine is asked.
using WebEngineAgentSource = std::function<std::string()>;
void setWebEngineFactory(WebEngineFactory factory, WebEngineAgentSource defaultAgent = {});
// The schemes of the client's own requests, which only documents make (the
// page bridge). No server's redirect may take a web view there: such a redirect
// is refused without asking the client, and the load fails. For a navigation
// there the engine finds the document that asked (see engineShouldStartLoad).
// Compared without letter case.
void setClientRequestSchemes(std::vector<std::string> schemes);
bool isClientRequestScheme(const std::string& scheme);

// The engines of ephemeral views, when they need a kind of their own; without
// one the factory above makes them. setWebEngineFactory forgets it.
void setEphemeralWebEngineFactory(WebEngineFactory factory);
std::unique_ptr<WebEngine> makeWebEngine(WebEngineStorage storage = WebEngineStorage::Shared);
std::string webEngineDefaultAgent();

}  // namespace kit
