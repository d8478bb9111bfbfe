// WebView over the scripted engine: the decision, the delegate's callbacks and scripts.
#include <gtest/gtest.h>

#include "kit/foundation/run_loop.h"
#include "kit/foundation/user_defaults.h"
#include "kit/ui/scroll_view.h"
#include "kit/ui/web_view.h"
#include "kit/web/scripted_web_engine.h"

namespace kit {
namespace {

// Only the address is set; every other field keeps its default.
URLRequest requestFor(const std::string& url) {
    URLRequest request;
    request.url = url;
    return request;
}

// Records every callback as a line; refuses what `refuse` says.
struct RecordingDelegate : WebViewDelegate {
    // One line per callback, in order: "decide <url>", "start", "finish" or "fail <code>".
    std::vector<std::string> events;
    // When unset, everything is allowed; tests set it to refuse, or to act from inside the
    // decision.
    std::function<bool(WebView&, const URLRequest&, NavigationType)> decide;

    bool shouldStartLoadWithRequest(WebView& view, const URLRequest& request, NavigationType type) override {
        events.push_back("decide " + request.url);
        return decide ? decide(view, request, type) : true;
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
    void didFailLoadWithError(WebView&, int code) override { events.push_back("fail " + std::to_string(code)); }
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears defaults such as a UserAgent registered by another test before this view is made.
        UserDefaults::standard().resetForTesting();
        // Installed before the view is made, so its engine is scripted; from() answers null for
        // any other kind.
        ScriptedWebEngine::install();
        view = WebView::make({0, 0, 320, 460});
        engine = ScriptedWebEngine::from(view->engine());
        view->setDelegate(delegate);
    }
    void TearDown() override { UserDefaults::standard().resetForTesting(); }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<WebView> view;
    ScriptedWebEngine* engine = nullptr;
};

TEST_F(WebViewTest, EveryNavigationReachesTheDecisionWithItsType) {
    struct Case {
        const char* name;
        std::function<void(WebView&, ScriptedWebEngine&)> act;
        NavigationType expected;
    };
    const std::vector<Case> cases = {
        {"owner load", [](WebView& v, ScriptedWebEngine&) { v.loadRequest(requestFor("http://site/b")); },
         NavigationType::Other},
        {"reload", [](WebView& v, ScriptedWebEngine&) { v.reload(); }, NavigationType::Reload},
        {"link", [](WebView&, ScriptedWebEngine& e) { e.simulateLinkClick("http://site/c"); },
         NavigationType::LinkClicked},
        {"form",
         [](WebView&, ScriptedWebEngine& e) { e.simulateNavigation("http://site/f", NavigationType::FormSubmitted); },
         NavigationType::FormSubmitted},
        {"back", [](WebView& v, ScriptedWebEngine&) { v.goBack(); }, NavigationType::BackForward},
    };
    // The cases run in order on one view. Loading a, then b, gives history [a, b], so reload has a
    // load to repeat. The link to c and the form to f push c and f, so back finds an entry before
    // f (c).
    view->loadRequest(requestFor("http://site/a"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<NavigationType> seen;
        // Replaced for each case, so seen catches only that case's navigation; every navigation is
        // allowed.
        delegate->decide = [&](WebView&, const URLRequest&, NavigationType type) {
            seen = type;
            return true;
        };
        c.act(*view, *engine);
        // A case that never reached the decision leaves seen empty and fails here.
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(WebViewTest, AllowedLoadStartsThenFinishes) {
    view->loadRequest(requestFor("http://site/a"));
    // A load that goes ahead runs entirely inside loadRequest, so all three events are already
    // recorded.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"decide http://site/a", "start", "finish"}));
    EXPECT_EQ(view->request()->url, "http://site/a");
    EXPECT_EQ(view->currentURL(), "http://site/a");
}

TEST_F(WebViewTest, RefusedNavigationIsQuiet) {
    delegate->decide = [](WebView&, const URLRequest& r, NavigationType) {
        // rfind at position 0 is a prefix test: only addresses starting with the bridge scheme are
        // refused.
        return r.url.rfind("kelvacallback:", 0) != 0;
    };
    view->loadRequest(requestFor("http://site/a"));
    // Drops the first load's events, so only the click's remain.
    delegate->events.clear();

    EXPECT_FALSE(engine->simulateLinkClick("kelvacallback://settitle?title=x"));

    EXPECT_EQ(delegate->events, (std::vector<std::string>{"decide kelvacallback://settitle?title=x"}));
    // The refused click added no Load; this one is the page loaded above.
    EXPECT_EQ(engine->loads().size(), 1u);
    EXPECT_EQ(view->currentURL(), "http://site/a");
}

TEST_F(WebViewTest, FailedLoadReportsItsCode) {
    // Applies to the next load only; its code shows as -1009 in the events below.
    engine->queueLoadOutcome(ScriptedWebEngine::Outcome::fail(URLErrorCode::NotConnectedToInternet));
    view->loadRequest(requestFor("http://site/a"));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"decide http://site/a", "start", "fail -1009"}));
}

TEST_F(WebViewTest, NewLoadCancelsTheOneUnderWay) {
    // Keeps the first load under way after loadRequest returns.
    engine->queueLoadOutcome(ScriptedWebEngine::Outcome::hold());
    view->loadRequest(requestFor("http://site/slow"));
    EXPECT_TRUE(view->isLoading());

    view->loadRequest(requestFor("http://site/next"));

    // The next load is decided before the held one is cancelled, because start() cancels it and
    // then reports its own start; the default outcome then finishes it.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"decide http://site/slow", "start", "decide http://site/next",
                                                          "fail -999", "start", "finish"}));
    EXPECT_FALSE(view->isLoading());
}

// The page host keeps tapped links in place: it loads the link itself from
// inside the decision and refuses the original.
TEST_F(WebViewTest, LoadStartedFromInsideTheDecisionGoesThroughItAgain) {
    std::vector<NavigationType> types;
    // Refuses the link but loads its address from inside the decision; that nested load asks again
    // as Other, and the delegate allows it.
    delegate->decide = [&](WebView& v, const URLRequest& r, NavigationType type) {
        types.push_back(type);
        if (type != NavigationType::LinkClicked) return true;
        v.loadRequest(requestFor(r.url));
        return false;
    };

    engine->simulateLinkClick("http://site/tapped");

    // Decisions come in this order: LinkClicked (refused), then Other for the nested load.
    EXPECT_EQ(types, (std::vector<NavigationType>{NavigationType::LinkClicked, NavigationType::Other}));
    // Only the nested load went ahead, because the refused link started nothing.
    ASSERT_EQ(engine->loads().size(), 1u);
    EXPECT_EQ(engine->loads()[0].url, "http://site/tapped");
    EXPECT_EQ(view->request()->url, "http://site/tapped");
    EXPECT_EQ(delegate->events.back(), "finish");
}

TEST_F(WebViewTest, TextWithBaseAddressLoadsWithoutTheDecision) {
    // loadHTMLString skips the decision, so no "decide" line appears, and the base address becomes
    // the current URL.
    view->loadHTMLString("<p>offline</p>", std::string("file:///app/resources/"));

    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish"}));
    ASSERT_EQ(engine->loads().size(), 1u);
    EXPECT_EQ(engine->loads()[0].html, "<p>offline</p>");
    EXPECT_EQ(view->currentURL(), "file:///app/resources/");
    // A text load leaves request() empty.
    EXPECT_FALSE(view->request().has_value());
}

TEST_F(WebViewTest, ScriptsAnswerText) {
    engine->queueScriptResult(std::string("42"));
    // The two queued answers go to the first two scripts; the third falls to the engine's
    // navigator.userAgent default.
    engine->queueScriptResult(std::nullopt);  // the script threw

    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("6*7"), "42");
    // A thrown script reaches this string form as an empty string.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("javascript:Member.Logout()"), "");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), view->userAgent());
    EXPECT_EQ(engine->scripts(),
              (std::vector<std::string>{"6*7", "javascript:Member.Logout()", "navigator.userAgent"}));
}

TEST_F(WebViewTest, RegisteredUserAgentAppliesToViewsMadeAfterIt) {
    std::string own = WebView::defaultUserAgent();
    // Registered after the fixture's view was made, so only views made later pick it up.
    UserDefaults::standard().registerDefaults({{"UserAgent", std::string(own + ";client-kelva;{mac:x}")}});

    auto later = WebView::make();

    EXPECT_EQ(later->userAgent(), own + ";client-kelva;{mac:x}");
    // The earlier view and the default agent stay unchanged.
    EXPECT_EQ(view->userAgent(), own);
    EXPECT_EQ(WebView::defaultUserAgent(), own);
}

TEST_F(WebViewTest, InstalledFactoryMakesTheEngines) {
    int made = 0;
    // Counts engines made while this factory is installed.
    setWebEngineFactory([&] {
        ++made;
        return std::make_unique<ScriptedWebEngine>();
    });
    auto v = WebView::make();
    // An empty factory leaves the views made after it without a scripted engine.
    setWebEngineFactory({});
    EXPECT_EQ(made, 1);

    // Without a factory a view shows nothing, and its scripts have no value.
    auto blank = WebView::make();
    EXPECT_EQ(ScriptedWebEngine::from(blank->engine()), nullptr);
    blank->loadRequest(requestFor("http://site/a"));
    EXPECT_FALSE(blank->currentURL());
    EXPECT_EQ(blank->stringByEvaluatingJavaScriptFromString("1"), "");
    std::optional<std::optional<std::string>> answer;
    // Even without an engine, the callback waits for a later loop turn and then answers nullopt.
    blank->evaluateJavaScript("1", [&](const std::optional<std::string>& result) { answer = result; });
    EXPECT_FALSE(answer) << "answered inside the call";
    // Runs the loop for up to 10 seconds until the answer arrives.
    ASSERT_TRUE(RunLoop::runUntil([&] { return answer.has_value(); }, 10));
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(WebViewTest, AsynchronousScriptsAnswerOnALaterLoopTurn) {
    engine->queueScriptResult(std::string("42"));
    engine->queueScriptResult(std::nullopt);  // the script threw
    std::vector<std::optional<std::string>> answers;
    auto keep = [&](const std::optional<std::string>& result) { answers.push_back(result); };
    // Each call records its script at once; only the callbacks are put off.
    view->evaluateJavaScript("6*7", keep);
    view->evaluateJavaScript("throw 1", keep);
    // With no callback, the script still consumes no queued result here, since both were already
    // taken.
    view->evaluateJavaScript("javascript:Member.Logout()");
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(engine->scripts(), (std::vector<std::string>{"6*7", "throw 1", "javascript:Member.Logout()"}));
    ASSERT_TRUE(RunLoop::runUntil([&] { return answers.size() == 2; }, 10));
    // The answers come in call order, and the thrown script answers nullopt.
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"42", std::nullopt}));
}

TEST_F(WebViewTest, ScrollViewIsTheOneDirectSubviewAndFollowsTheSize) {
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], view->scrollView());
    // Resizing the view resizes the scroll view to the same bounds.
    view->setFrame({0, 0, 200, 100});
    EXPECT_EQ(view->scrollView()->frame(), Rect(0, 0, 200, 100));
}

// A delegate that lets go of the last reference to the view from inside a
// callback (a page popped when its load fails) must not pull the engine away
// under the running call.
TEST_F(WebViewTest, ViewReleasedInsideCallbackSurvivesTheCall) {
    struct Releasing : WebViewDelegate {
        std::shared_ptr<WebView> held;
        void didFailLoadWithError(WebView&, int) override { held.reset(); }
    };
    auto releasing = std::make_shared<Releasing>();
    std::weak_ptr<WebView> watch;
    {
        auto v = WebView::make();
        // The failure makes the delegate's callback drop the reference.
        ScriptedWebEngine::from(v->engine())->queueLoadOutcome(ScriptedWebEngine::Outcome::fail(-1009));
        v->setDelegate(releasing);
        // After v.reset(), the delegate holds the only strong reference, so failing the load
        // releases the view inside loadRequest.
        releasing->held = v;
        watch = v;
        URLRequest r = requestFor("http://site/a");
        auto* raw = v.get();
        v.reset();
        // Called through the raw pointer, because no local reference keeps the view alive past the
        // failure callback.
        raw->loadRequest(r);
    }
    // The view is gone once the call returns, and the call itself did not crash.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace kit
