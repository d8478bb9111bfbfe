#pragma once
// A web engine for tests: nothing is fetched or run. The test decides how each
// load ends and what each script answers, and reads back what was loaded and run.
// Loads that go ahead end at once, inside the call that started them.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kit/ui/web_engine.h"

namespace kit {

class ScriptedWebEngine : public WebEngine {
public:
    ~ScriptedWebEngine() override { *alive_ = false; }

    struct Outcome {
        enum class Kind { Finish, Fail, Hold } kind = Kind::Finish;
        int code = 0;
        std::string message;
        static Outcome finish() { return {}; }
        static Outcome fail(int code, std::string message = {}) { return {Kind::Fail, code, std::move(message)}; }
        // Stays loading until finishHeldLoad / failHeldLoad, or a newer load cancels it (-999).
        static Outcome hold() { return {Kind::Hold, 0, {}}; }
    };
    // One navigation put to the client's decision, and whether it went ahead.
    struct Decision {
        std::string url;
        NavigationType type;
        bool allowed;
        std::optional<std::string> requester;
    };
    // One load that went ahead: a request, or text (`html`) with its base address.
    struct Load {
        std::string url;
        NavigationType type;
        std::optional<std::string> html;
    };
    using ScriptHandler = std::function<std::optional<std::string>(const std::string& script)>;

    static ScriptedWebEngine* from(WebEngine& engine) { return dynamic_cast<ScriptedWebEngine*>(&engine); }

    // What the view was made with (WebView::makeEphemeral asks for Ephemeral).
    WebEngineStorage storage() const { return storage_; }
    void setStorage(WebEngineStorage storage) { storage_ = storage; }

    // How the next loads end, in order; when none is queued a load finishes.
    void queueLoadOutcome(Outcome outcome) { outcomes_.push_back(std::move(outcome)); }
    // What the next scripts answer, in order; then the handler; then
    // "navigator.userAgent" answers the agent and any other script "".
    void queueScriptResult(std::optional<std::string> result) { scriptResults_.push_back(std::move(result)); }
    void setScriptHandler(ScriptHandler handler) { scriptHandler_ = std::move(handler); }
    // Installs the scripted engine as the engine of every new web view.
    static void install();

    // The page navigates by itself: a tapped link, a script, a form...
    // Answers whether the client let it go ahead. The page's own document asks.
    bool simulateNavigation(const std::string& url, NavigationType type);
    // The same, asked for by the document at `requester` (a frame's, say);
    // absent: a document the engine could not tell.
    bool simulateNavigationFrom(const std::optional<std::string>& requester, const std::string& url,
                                NavigationType type);
    bool simulateLinkClick(const std::string& url) { return simulateNavigation(url, NavigationType::LinkClicked); }

    bool hasHeldLoad() const { return held_; }
    void finishHeldLoad();
    void failHeldLoad(int code, const std::string& message = {});

    const std::vector<Decision>& decisions() const { return decisions_; }
    const std::vector<Load>& loads() const { return loads_; }
    const std::vector<std::string>& scripts() const { return scripts_; }

    void loadRequest(const URLRequest& request) override;
    void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) override;
    void reload() override;
    void stopLoading() override;
    // Both forms answer from the queue, the handler, or the defaults below; the
    // asynchronous one calls back on a later turn of the main loop.
    void evaluateJavaScript(const std::string& script, ScriptCompletion done) override;
    std::optional<std::string> evaluateJavaScriptAndWait(const std::string& script) override;
    std::optional<std::string> url() const override { return url_; }
    bool isLoading() const override { return held_; }
    bool canGoBack() const override { return history_.size() > 1; }
    void goBack() override;
    std::string userAgent() const override { return userAgent_; }
    void setUserAgent(const std::string& agent) override { userAgent_ = agent; }

    static constexpr const char* defaultAgent =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile";

private:
    WebEngineStorage storage_ = WebEngineStorage::Shared;
    bool decide(const URLRequest& request, NavigationType type, const std::optional<std::string>& requester);
    void start(Load load, bool addToHistory);
    void cancelHeld();

    std::deque<Outcome> outcomes_;
    std::deque<std::optional<std::string>> scriptResults_;
    ScriptHandler scriptHandler_;
    std::vector<Decision> decisions_;
    std::vector<Load> loads_;
    std::vector<std::string> scripts_;
    std::vector<std::string> history_;
    std::optional<std::string> url_;
    std::string userAgent_ = defaultAgent;
    bool held_ = false;
    unsigned generation_ = 0;
    // The client may release this engine from inside a callback.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kit
