/*
 * Plays every navigation through the client's decision and then a scripted load, so tests see the
 * callbacks in the order a real engine gives them. Owner loads, reloads, back and page-started
 * navigations all go through decide, which asks the client and records a Decision. Each then calls
 * start, which cancels any held load, records the Load, takes the next queued Outcome and reports
 * start and then finish or failure. Text loads skip decide. A copied alive_ flag and generation_
 * let these methods stop short when a client callback destroys the engine or starts a newer load.
 */
#include "kit/web/scripted_web_engine.h"

#include "kit/foundation/queue.h"

namespace kit {

// Answers false too when the client let go of this engine meanwhile.
bool ScriptedWebEngine::decide(const URLRequest& request, NavigationType type,
                               const std::optional<std::string>& requester) {
    // The copy keeps the flag readable after a client callback has destroyed this engine along
    // with its alive_ member.
    auto alive = alive_;
    // Without a client, every navigation goes ahead.
    bool allowed = client() ? client()->engineShouldStartLoad(request, type, requester) : true;
    if (!*alive) return false;
    // A refusal is recorded as well, with allowed false.
    decisions_.push_back({request.url, type, allowed, requester});
    return allowed;
}

bool ScriptedWebEngine::simulateNavigation(const std::string& url, NavigationType type) {
    // The current address stands as the requester, so the page's own document asks; before any
    // load, url_ and so the requester are empty.
    return simulateNavigationFrom(url_, url, type);
}

bool ScriptedWebEngine::simulateNavigationFrom(const std::optional<std::string>& requester, const std::string& url,
                                               NavigationType type) {
    URLRequest request;
    request.url = url;
    if (!decide(request, type, requester)) return false;
    // Reloads and back moves revisit an entry already in history, so only other types push one.
    start({url, type, std::nullopt}, type != NavigationType::Reload && type != NavigationType::BackForward);
    return true;
}

void ScriptedWebEngine::loadRequest(const URLRequest& request) {
    // An owner's load always counts as Other; a refusal ends it with no start callback.
    if (decide(request, NavigationType::Other, url_)) start({request.url, NavigationType::Other, std::nullopt}, true);
}

void ScriptedWebEngine::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) {
    // Never reaches the decision, so a text load always starts; with no base it is recorded as
    // about:blank.
    start({baseURL.value_or("about:blank"), NavigationType::Other, html}, true);
}

void ScriptedWebEngine::reload() {
    if (loads_.empty()) return;
    // Repeats the latest Load, including its text.
    Load again = loads_.back();
    again.type = NavigationType::Reload;
    // Text is shown again without asking, as its first load was.
    if (!again.html) {
        URLRequest request;
        request.url = again.url;
        if (!decide(request, NavigationType::Reload, url_)) return;
    }
    start(std::move(again), false);
}

void ScriptedWebEngine::goBack() {
    // Going back needs the current entry and one before it.
    if (history_.size() < 2) return;
    URLRequest request;
    request.url = history_[history_.size() - 2];
    // History and url_ change only after the client agrees.
    if (!decide(request, NavigationType::BackForward, url_)) return;
    // For example, history [a, b] becomes [a]; a is not pushed again, because addToHistory is
    // false.
    history_.pop_back();
    start({request.url, NavigationType::BackForward, std::nullopt}, false);
}

void ScriptedWebEngine::start(Load load, bool addToHistory) {
    // A new load cancels the one still under way, as a real engine does.
    auto alive = alive_;
    // The cancel reports a failure to the client, whose callback may destroy the engine; hence the
    // check right after.
    cancelHeld();
    if (!*alive) return;
    // A load started from inside the start callback bumps this number, so the check below sees it
    // and leaves the outcome to it.
    unsigned mine = ++generation_;
    url_ = load.url;
    if (addToHistory) history_.push_back(load.url);
    loads_.push_back(std::move(load));
    // With nothing queued, the default Outcome finishes the load.
    Outcome outcome;
    if (!outcomes_.empty()) {
        outcome = std::move(outcomes_.front());
        outcomes_.pop_front();
    }
    // Set before the start callback, so isLoading is true inside it, and a nested load or
    // stopLoading can cancel this one.
    held_ = true;
    if (client()) client()->engineDidStartLoad();
    // The client may have started another load from its callback; that one owns the state now.
    if (!*alive || mine != generation_ || !held_) return;
    switch (outcome.kind) {
    case Outcome::Kind::Finish: finishHeldLoad(); break;
    case Outcome::Kind::Fail: failHeldLoad(outcome.code, outcome.message); break;
    case Outcome::Kind::Hold: break;
    }
}

void ScriptedWebEngine::finishHeldLoad() {
    // Clearing held_ before the callback ends each held load once, even if the client ends it
    // again from inside.
    if (!held_) return;
    held_ = false;
    if (client()) client()->engineDidFinishLoad();
}

void ScriptedWebEngine::failHeldLoad(int code, const std::string& message) {
    if (!held_) return;
    held_ = false;
    if (client()) client()->engineDidFailLoad(code, message);
}

// Does nothing when no load is held.
void ScriptedWebEngine::cancelHeld() { failHeldLoad(URLErrorCode::Cancelled, "cancelled"); }

void ScriptedWebEngine::stopLoading() { cancelHeld(); }

void ScriptedWebEngine::install() {
    // Each new view gets its own scripted engine.
    setWebEngineFactory([] { return std::make_unique<ScriptedWebEngine>(); }, [] { return std::string(defaultAgent); });
    // Tests read the Ephemeral mark back through storage().
    setEphemeralWebEngineFactory([] {
        auto engine = std::make_unique<ScriptedWebEngine>();
        engine->setStorage(WebEngineStorage::Ephemeral);
        return engine;
    });
}

void ScriptedWebEngine::evaluateJavaScript(const std::string& script, ScriptCompletion done) {
    // The script is recorded and its answer taken at once; only the callback waits for the main
    // queue, so it never runs inside this call.
    auto result = evaluateJavaScriptAndWait(script);
    if (done) MainQueue::async([done = std::move(done), result] { done(result); });
}

std::optional<std::string> ScriptedWebEngine::evaluateJavaScriptAndWait(const std::string& script) {
    scripts_.push_back(script);
    // A queued nullopt comes back as nullopt, which stands for a script that threw.
    if (!scriptResults_.empty()) {
        auto result = std::move(scriptResults_.front());
        scriptResults_.pop_front();
        return result;
    }
    if (scriptHandler_) return scriptHandler_(script);
    if (script == "navigator.userAgent") return userAgent_;
    // Any other script answers an empty string, not nullopt.
    return std::string();
}

}  // namespace kit
