#pragma once
// The real engine: a WebKitGTK 6 web view. GTK must be initialised before one
// is made. The presenter places widget() where the owning WebView sits.
#include <memory>
#include <optional>
#include <string>
#include "kit/ui/web_engine.h"

typedef struct _GtkWidget GtkWidget;

namespace kit {

class WebKitWebEngine : public WebEngine {
public:
    explicit WebKitWebEngine(WebEngineStorage storage = WebEngineStorage::Shared);
    ~WebKitWebEngine() override;
    WebKitWebEngine(const WebKitWebEngine&) = delete;
    WebKitWebEngine& operator=(const WebKitWebEngine&) = delete;

    static WebKitWebEngine* from(WebEngine& engine) { return dynamic_cast<WebKitWebEngine*>(&engine); }

    // Makes every web view made from now on use WebKit.
    static void install();
    // WebKit's own agent, as a new view starts with it.
    static std::string defaultAgent();

    GtkWidget* widget() const;

    // Whether the page shows its top (the presenter lets a pull past it reach the
    // model's scroll view). Learnt from the page as it scrolls; a new page starts
    // at its top.
    bool isScrolledToTop() const;

    void loadRequest(const URLRequest& request) override;
    void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) override;
    void reload() override;
    void stopLoading() override;
    void evaluateJavaScript(const std::string& script, ScriptCompletion done) override;
    std::optional<std::string> evaluateJavaScriptAndWait(const std::string& script) override;
    std::optional<std::string> url() const override;
    std::optional<std::string> documentURL() const override;
    bool isLoading() const override;
    bool canGoBack() const override;
    void goBack() override;
    std::string userAgent() const override;
    void setUserAgent(const std::string& agent) override;

    struct Signals;  // the GObject signal handlers

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kit
