// The WebKitGTK engine against pages served on the loopback interface.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <thread>

#include "kit/foundation/log.h"
#include "kit/foundation/notification_center.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/run_loop.h"
#include "kit/foundation/text.h"
#include "kit/net/url_loader.h"
#include "kit/net/cookie_store.h"
#include "kit/net/website_data.h"
#include "kit/ui/web_view.h"
#include "kit/web/webkit_memory_watch.h"
#include "kit/web/webkit_sandbox.h"
#include "kit/web/webkit_web_context.h"
#include "kit/web/webkit_web_engine.h"
#include "tests/support/harness.h"
#include "tests/support/loopback_server.h"

namespace kit {
namespace {

constexpr double waitSeconds = 20;

const char* page = R"(<!doctype html><html><head><title>Page</title></head><body>
<a id="callback" href="kelvacallback://settitle?title=%E4%BD%A0">bridge</a>
<a id="other" href="/other">other</a>
<a id="blank" href="/other" target="_blank">new window</a>
</body></html>)";

const char* actPage = R"(<!doctype html><title>act</title>
<a id="link" href="kelvacallback://settitle?title=link">link</a>
<a id="capitals" href="  KelvaCallback://settitle?title=capitals">capitals</a>
<form id="form" action="kelvacallback://quitapp"><input name="from" value="form"></form>
<script>
onload = function () {
  var act = new URLSearchParams(location.search).get('do');
  if (act === 'script') location.href = 'kelvacallback://quitapp?from=script';
  else if (act === 'form') document.getElementById('form').requestSubmit();
  else if (act) document.getElementById(act).click();
};
</script>)";

struct Recorder : WebViewDelegate {
    struct Decision {
        std::string url;
        NavigationType type;
        std::optional<std::string> requester;
    };
    std::vector<Decision> decisions;
    int started = 0, finished = 0;
    std::vector<int> failures;
    std::vector<std::optional<std::string>> finishedDocuments;  // the view's document at each end

    bool shouldStartLoadWithRequest(WebView& view, const URLRequest& request, NavigationType type) override {
        decisions.push_back({request.url, type, view.requestingDocumentURL()});
        // As the page host does: bridge requests and local files are never loaded.
        std::string url = asciiLower(request.url);
        return url.rfind("kelvacallback:", 0) != 0 && url.rfind("file:", 0) != 0;
    }
    void webViewDidStartLoad(WebView&) override { ++started; }
    void webViewDidFinishLoad(WebView& view) override {
        ++finished;
        finishedDocuments.push_back(view.documentURL());
    }
    void didFailLoadWithError(WebView&, int code) override { failures.push_back(code); }

    bool decidedOn(const std::string& prefix) const { return decisionOn(prefix) != nullptr; }
    // The first decision on an address that starts so, the scheme's case aside.
    const Decision* decisionOn(const std::string& prefix) const {
        for (const auto& d : decisions)
            if (asciiLower(d.url).rfind(prefix, 0) == 0) return &d;
        return nullptr;
    }
};

class WebKitEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A private data and cache directory for this run.
        static std::string home = [] {
            char dir[] = "/tmp/kelva-webkit-XXXXXX";
            return std::string(mkdtemp(dir));
        }();
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_CACHE_HOME", home.c_str(), 1);
        Paths::setDataDir(home + "/data");
        // As the client starts: sandboxed wherever bubblewrap can make its namespaces.
        webkit::startSandboxCheck();
        // Xvfb has no GPU.
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
        gtk_init();
        WebKitWebEngine::install();

        server = new testing::LoopbackServer([](httplib::Server& s) {
            s.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/html"); });
            // A page whose body never ends.
            s.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
                res.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink& sink) {
                    static const std::string paragraph = "<p>" + std::string(64 * 1024, 'x') + "</p>\n";
                    return sink.write(paragraph.data(), paragraph.size());
                });
            });
            // A page that loads a script of its own: both requests carry the agent.
            s.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
                recordAgent(req);
                res.set_content("<script src=\"/agent.js\"></script>", "text/html");
            });
            s.Get("/agent.js", [](const httplib::Request& req, httplib::Response& res) {
                recordAgent(req);
                res.set_content("window.agentScript = 'loaded';", "application/javascript");
            });
            // Sets a cookie in its answer and one from its script; shows what it was sent.
            s.Get("/cookies", [](const httplib::Request& req, httplib::Response& res) {
                {
                    std::lock_guard lock(agentsMutex);
                    cookiesSent = req.get_header_value("Cookie");
                }
                res.set_header("Set-Cookie", "fromAnswer=a1; Max-Age=600; Path=/");
                res.set_header("Cache-Control", "max-age=600");
                res.set_content("<script>document.cookie = 'fromScript=s1; max-age=600; path=/';"
                                "localStorage.setItem('kept', 'yes');</script>",
                                "text/html");
            });
            s.Get("/echo-cookies", [](const httplib::Request& req, httplib::Response& res) {
                res.set_content(req.get_header_value("Cookie"), "text/plain");
            });
            // A server that answers with a redirect to the bridge, and a page framing it.
            s.Get("/to-bridge",
                  [](const httplib::Request&, httplib::Response& res) { res.set_redirect("kelvacallback://quitapp"); });
            // With "csp", under a policy that lets no script of the page's run.
            s.Get("/framing", [](const httplib::Request& req, httplib::Response& res) {
                if (req.has_param("csp")) res.set_header("Content-Security-Policy", "script-src 'none'");
                res.set_content("<title>framing</title><iframe src='" + req.get_param_value("src") + "'></iframe>",
                                "text/html");
            });
            // The same frame inside a closed shadow tree (a widget that hosts an advertisement).
            s.Get("/shadow-framing", [](const httplib::Request& req, httplib::Response& res) {
                res.set_content("<title>framing</title><div id='host'></div><script>"
                                "var f = document.createElement('iframe'); f.src = '" +
                                    req.get_param_value("src") +
                                    "';"
                                    "document.getElementById('host').attachShadow({mode: 'closed'}).append(f);"
                                    "</script>",
                                "text/html");
            });
            // A page that asks for the bridge as soon as it has loaded: by script, by
            // a tapped link (one with the scheme in capitals), or by a form.
            s.Get("/act",
                  [](const httplib::Request&, httplib::Response& res) { res.set_content(actPage, "text/html"); });
            s.Get("/other", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("<title>Other</title>", "text/html");
            });
            // A download WebKit cannot show, and a redirect out of the web to a local file.
            s.Get("/app.apk", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(std::string(2048, 'P'), "application/vnd.android.package-archive");
            });
            s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
                res.status = 302;
                res.set_header("Location", "file:///etc/hostname");
            });
            // A page whose picture comes when the test lets it; the page says
            // when it has ended by asking for /held-ended.
            s.Get("/held", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("<img src='/held.png'><script>"
                                "onload = () => setTimeout(() => fetch('/held-ended'), 0);</script>",
                                "text/html");
            });
            s.Get("/held.png", [](const httplib::Request&, httplib::Response& res) {
                std::unique_lock lock(heldMutex);
                heldAsked = true;
                heldRelease.wait(lock, [] { return heldReleased; });
                res.set_content("", "image/png");
            });
            s.Get("/held-ended", [](const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(heldMutex);
                heldEnded = true;
                res.set_content("", "text/plain");
            });
            s.Get("/res/relative.js", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("window.relative = 'loaded';", "application/javascript");
            });
        });
        port = server->port();
    }
    static void TearDownTestSuite() {
        delete server;
        setWebEngineFactory({});
    }

    void SetUp() override {
        view = WebView::make({0, 0, 320, 460});
        view->setDelegate(recorder);
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 320, 460);
        gtk_window_set_child(GTK_WINDOW(window), WebKitWebEngine::from(view->engine())->widget());
        gtk_window_present(GTK_WINDOW(window));
    }
    void TearDown() override {
        gtk_window_set_child(GTK_WINDOW(window), nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        view.reset();
    }

    static std::string address(const std::string& path, const std::string& host = "127.0.0.1") {
        return "http://" + host + ":" + std::to_string(port) + path;
    }
    // Runs the script in the page without waiting for it, and answers whom the
    // decision put the bridge request it makes down to.
    std::optional<std::string> bridgeRequesterOf(const std::string& script) {
        recorder->decisions.clear();
        view->evaluateJavaScript(script);
        EXPECT_TRUE(RunLoop::runUntil([&] { return recorder->decidedOn("kelvacallback:"); }, waitSeconds));
        const auto* decision = recorder->decisionOn("kelvacallback:");
        return decision ? decision->requester : std::optional<std::string>("(no decision)");
    }
    static void recordAgent(const httplib::Request& req) {
        std::lock_guard lock(agentsMutex);
        requestAgents.push_back({req.path, req.get_header_value("User-Agent")});
    }

    void loadPage() {
        URLRequest request;
        request.url = address("/");
        view->loadRequest(request);
        ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 1; }, waitSeconds));
    }

    static inline testing::LoopbackServer* server = nullptr;
    static inline int port = 0;
    static inline std::mutex agentsMutex;
    struct RequestAgent {
        std::string path, agent;
        bool operator==(const RequestAgent&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const RequestAgent& r) {
            return out << r.path << ": \"" << r.agent << "\"";
        }
    };
    static inline std::vector<RequestAgent> requestAgents;
    static inline std::string cookiesSent;
    static inline std::mutex heldMutex;
    static inline std::condition_variable heldRelease;
    static inline bool heldAsked = false, heldReleased = false, heldEnded = false;
    static bool held(const bool& flag) {
        std::lock_guard lock(heldMutex);
        return flag;
    }
    static void releaseHeld() {
        std::lock_guard lock(heldMutex);
        heldReleased = true;
        heldRelease.notify_all();
    }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<WebView> view;
    GtkWidget* window = nullptr;
};

// A page that ends just after the owner has asked for the next one: WebKit
// already names the next page then, but the end is the old page's, and so is
// the document its owner would run a script in.
TEST_F(WebKitEngineTest, APageEndingAfterTheNextIsAskedForEndsAsItself) {
    std::vector<std::string> ended;
    NotificationCenter::defaultCenter().addObserver(this, kWebViewDidFinishLoadNotification,
                                                    [&](const Notification& note) {
                                                        if (note.sender == view.get())
                                                            ended.push_back(note.userInfo.at("url"));
                                                    });
    {
        std::lock_guard lock(heldMutex);
        heldAsked = heldReleased = heldEnded = false;
    }
    struct Release {
        ~Release() { releaseHeld(); }
    } release;
    URLRequest first;
    first.url = address("/held");
    view->loadRequest(first);
    // The page has come and waits for its picture.
    ASSERT_TRUE(RunLoop::runUntil([&] { return held(heldAsked) && view->documentURL() == first.url; }, waitSeconds));
    // The main loop stands still while the page ends in its own process, so the
    // end is on its way when the next load is asked for.
    releaseHeld();
    ASSERT_TRUE(e2e::waitUntil([] { return held(heldEnded); }, waitSeconds));
    URLRequest next;
    next.url = address("/other");
    view->loadRequest(next);
    EXPECT_EQ(view->currentURL(), next.url);
    EXPECT_EQ(view->documentURL(), first.url);

    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 2; }, waitSeconds));
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(ended, (std::vector<std::string>{first.url, next.url}));
    EXPECT_EQ(recorder->finishedDocuments, (std::vector<std::optional<std::string>>{first.url, next.url}));
    EXPECT_EQ(view->documentURL(), next.url);
}

// Pages run inside WebKit's sandbox (a pid namespace of their own) wherever
// bubblewrap can make one, also when the client runs as root.
TEST_F(WebKitEngineTest, PagesRunInTheSandboxWhereBubblewrapStarts) {
    std::string reason;
    if (!webkit::bubblewrapStarts("bwrap", reason)) GTEST_SKIP() << "bubblewrap cannot start here: " << reason;
    loadPage();
    auto namespaceOf = [](const std::string& pid) {
        std::error_code ec;
        return std::filesystem::read_symlink("/proc/" + pid + "/ns/pid", ec).string();
    };
    const std::string ours = namespaceOf("self");
    auto parentOf = [](const std::string& pid) {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        std::getline(stat, line);
        auto close = line.rfind(')');
        return close == std::string::npos ? 0 : std::atoi(line.c_str() + close + 4);
    };
    // Ours: this test is among its forebears (bubblewrap sits between).
    auto isOurs = [&](std::string pid) {
        for (int depth = 0; depth < 6; ++depth) {
            int parent = parentOf(pid);
            if (parent == getpid()) return true;
            if (parent <= 1) return false;
            pid = std::to_string(parent);
        }
        return false;
    };
    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name, pid = entry.path().filename();
        if (std::getline(comm, name) && name.rfind("WebKitWebProces", 0) == 0 && isOurs(pid))
            pages.push_back(namespaceOf(pid));
    }
    ASSERT_FALSE(pages.empty());
    for (const auto& space : pages) EXPECT_NE(space, ours);
}

TEST_F(WebKitEngineTest, OwnerLoadsReachTheDecisionAsOtherAndReload) {
    loadPage();
    view->reload();
    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 2; }, waitSeconds));

    ASSERT_EQ(recorder->decisions.size(), 2u);
    EXPECT_EQ(recorder->decisions[0].url, address("/"));
    EXPECT_EQ(recorder->decisions[0].type, NavigationType::Other);
    EXPECT_EQ(recorder->decisions[1].type, NavigationType::Reload);
    EXPECT_EQ(recorder->started, 2);
    EXPECT_TRUE(recorder->failures.empty());
}

// The page bridge: a callback address, whether the page's script goes there or
// the user clicks a link to it, must reach the decision and then vanish quietly.
TEST_F(WebKitEngineTest, CallbackNavigationIsDecidedAndRefusedWithoutFailure) {
    struct Case {
        const char* name;
        const char* script;
        NavigationType expected;
    };
    const Case cases[] = {
        {"script", "location.href = 'kelvacallback://openurl?url=%2Fx'", NavigationType::Other},
        {"clicked link", "document.getElementById('callback').click()", NavigationType::LinkClicked},
    };
    loadPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->decisions.clear();
        view->stringByEvaluatingJavaScriptFromString(c.script);
        ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->decidedOn("kelvacallback:"); }, waitSeconds));
        RunLoop::runFor(0.5);  // room for a failure that must not come
        EXPECT_EQ(recorder->decisions.back().type, c.expected);
        EXPECT_TRUE(recorder->failures.empty());
        EXPECT_EQ(recorder->finished, 1);
        EXPECT_EQ(view->currentURL(), address("/"));
    }
}

// Which document asked for the bridge: WebKit does not say, so the engine finds
// out. A tapped link names its own document (a frame's too) and keeps its scheme
// as written; a script or a form counts as the top page's only when no frame of
// another origin is in the page, and as nobody's otherwise.
TEST_F(WebKitEngineTest, BridgeRequestsNameTheDocumentThatAsked) {
    setClientRequestSchemes({"kelvacallback"});
    auto framing = [](const std::string& src) {
        std::string escaped;
        for (char c : src) escaped += c == '?' ? "%3F" : c == '=' ? "%3D" : c == '%' ? "%25" : std::string(1, c);
        return address("/framing?src=" + escaped);
    };
    const std::string foreign = address("/act?do=link", "localhost");
    struct Case {
        const char* name;
        std::string page;
        std::string url;  // as the decision hears it
        std::optional<std::string> requester;
    };
    const Case cases[] = {
        {"page's script", address("/act?do=script"), "kelvacallback://quitapp?from=script", address("/act?do=script")},
        {"page's link", address("/act?do=link"), "kelvacallback://settitle?title=link", address("/act?do=link")},
        {"page's link in capitals", address("/act?do=capitals"), "KelvaCallback://settitle?title=capitals",
         address("/act?do=capitals")},
        {"page's form", address("/act?do=form"), "kelvacallback://quitapp?from=form", address("/act?do=form")},
        {"same-origin frame's link", framing(address("/act?do=link")), "kelvacallback://settitle?title=link",
         address("/act?do=link")},
        {"same-origin frame's script", framing(address("/act?do=script")), "kelvacallback://quitapp?from=script",
         framing(address("/act?do=script"))},
        {"foreign frame's link", framing(foreign), "kelvacallback://settitle?title=link", foreign},
        {"foreign frame's link in capitals", framing(address("/act?do=capitals", "localhost")),
         "KelvaCallback://settitle?title=capitals", address("/act?do=capitals", "localhost")},
        {"foreign frame's script", framing(address("/act?do=script", "localhost")),
         "kelvacallback://quitapp?from=script", std::nullopt},
        {"foreign frame's form", framing(address("/act?do=form", "localhost")), "kelvacallback://quitapp?from=form",
         std::nullopt},
        {"foreign frame's script inside a same-origin frame", framing(framing(address("/act?do=script", "localhost"))),
         "kelvacallback://quitapp?from=script", std::nullopt},
        {"foreign frame's script in a shadow tree",
         framing(address("/act?do=script", "localhost"))
             .replace(0, address("/framing").size(), address("/shadow-framing")),
         "kelvacallback://quitapp?from=script", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->decisions.clear();
        URLRequest request;
        request.url = c.page;
        view->loadRequest(request);
        ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->decidedOn("kelvacallback:"); }, waitSeconds));
        const auto* decision = recorder->decisionOn("kelvacallback:");
        EXPECT_EQ(decision->url, c.url);
        EXPECT_EQ(decision->requester, c.requester);
    }

    // The page's own script and link beside a frame of another origin: the link
    // still names the page, the script nobody; the same under a policy that
    // lets none of the page's scripts run.
    for (const std::string& page :
         {framing(address("/other", "localhost")), framing(address("/other", "localhost")) + "&csp"}) {
        SCOPED_TRACE(page);
        recorder->finished = 0;
        URLRequest request;
        request.url = page;
        view->loadRequest(request);
        ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished > 0; }, waitSeconds));
        struct Action {
            const char* script;
            std::optional<std::string> requester;
        };
        const Action actions[] = {
            {"location.href = 'kelvacallback://quitapp'", std::nullopt},
            // A frame of the page's own without an address (srcdoc) is named by its origin.
            {"var f = document.createElement('iframe');"
             "f.srcdoc = \"<a id='l' href='kelvacallback://quitapp?srcdoc'>x</a>\";"
             "f.onload = function () { f.contentDocument.getElementById('l').click(); };"
             "document.body.append(f)",
             address("/")},
            {"var a = document.createElement('a'); a.href = 'kelvacallback://quitapp'; document.body.append(a); "
             "a.click()",
             request.url},
        };
        for (const auto& a : actions) EXPECT_EQ(bridgeRequesterOf(a.script), a.requester) << a.script;
    }
}

// A page too busy to answer who asked (here: busy just after asking) leaves
// the request to nobody after a while instead of holding it; once free again
// its requests are its own.
TEST_F(WebKitEngineTest, BridgeRequestOfABusyPageIsNobodys) {
    setClientRequestSchemes({"kelvacallback"});
    loadPage();
    struct Action {
        const char* script;
        std::optional<std::string> requester;
    };
    const Action actions[] = {
        {"location.href = 'kelvacallback://quitapp?busy';"
         "setTimeout(function () { var t = Date.now(); while (Date.now() - t < 3000); }, 0)",
         std::nullopt},
        {"location.href = 'kelvacallback://quitapp?free'", address("/")},
    };
    for (const auto& a : actions) {
        EXPECT_EQ(bridgeRequesterOf(a.script), a.requester) << a.script;
        RunLoop::runUntil([&] { return view->stringByEvaluatingJavaScriptFromString("'ready'") == "ready"; },
                          waitSeconds);
    }
}

TEST_F(WebKitEngineTest, NewWindowLinkOpensInTheSameViewAfterOneDecision) {
    loadPage();
    recorder->decisions.clear();
    view->stringByEvaluatingJavaScriptFromString("document.getElementById('blank').click()");
    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 2; }, waitSeconds));
    ASSERT_EQ(recorder->decisions.size(), 1u);
    EXPECT_EQ(recorder->decisions[0].url, address("/other"));
    EXPECT_EQ(view->currentURL(), address("/other"));
}

TEST_F(WebKitEngineTest, ScriptsAnswerText) {
    loadPage();
    struct Case {
        const char* script;
        std::string expected;
    };
    const Case cases[] = {
        {"1 + 2", "3"},
        {"document.title", "Page"},
        {"javascript:document.title", "Page"},
        {"undefined", ""},
        {"null", ""},
        {"throw new Error('no')", ""},
        {"'\xe4\xbd\xa0\xe5\xa5\xbd'", "\xe4\xbd\xa0\xe5\xa5\xbd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString(c.script), c.expected) << c.script;
    EXPECT_FALSE(view->engine().evaluateJavaScriptAndWait("throw 1").has_value());
}

// The asynchronous form returns before anything else runs (no loop turns inside
// it, so no report can re-enter the caller) and answers later, in order.
TEST_F(WebKitEngineTest, ScriptsRunWithoutWaitingAndAnswerLater) {
    loadPage();
    bool idleRan = false;
    g_idle_add(
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &idleRan);
    std::vector<std::optional<std::string>> answers;
    auto keep = [&](const std::optional<std::string>& result) { answers.push_back(result); };
    view->evaluateJavaScript("document.title", keep);
    view->evaluateJavaScript("throw 1", keep);
    view->evaluateJavaScript("null", keep);
    view->evaluateJavaScript("document.title = 'Changed'");
    EXPECT_FALSE(idleRan) << "the main loop turned inside the call";
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(RunLoop::runUntil([&] { return answers.size() == 3; }, waitSeconds));
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"Page", std::nullopt, ""}));
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "Changed");
}

// A view released while its script still runs answers nothing.
TEST_F(WebKitEngineTest, ScriptOfAReleasedViewAnswersNothing) {
    loadPage();
    int calls = 0;
    std::optional<std::string> answer = "unset";
    view->evaluateJavaScript("const t = Date.now(); while (Date.now() - t < 500); 'late'",
                             [&](const std::optional<std::string>& result) {
                                 ++calls;
                                 answer = result;
                             });
    gtk_window_set_child(GTK_WINDOW(window), nullptr);
    view.reset();
    ASSERT_TRUE(RunLoop::runUntil([&] { return calls > 0; }, waitSeconds));
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(calls, 1);
}

// Start-up builds its user agent from the engine's default agent, read without
// a view: it is what a fresh view answers and what a page reads, and a view
// with one of ours answers ours.
TEST_F(WebKitEngineTest, FreshViewAnswersItsUserAgent) {
    auto fresh = WebView::make();
    std::string agent = fresh->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
    EXPECT_FALSE(agent.empty());
    EXPECT_EQ(agent, WebView::defaultUserAgent());
    loadPage();
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), agent);

    const std::string client = agent + ";client-kelva;{mac:EF-56}";
    auto ours = WebView::make();
    ours->engine().setUserAgent(client);
    EXPECT_EQ(ours->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), client);
}

// The client's agent is outside the HTTP grammar WebKit insists on, yet the
// site reads it from the header: the page and the server get it byte for
// byte, for the document and what it loads, after the agent changes, and on
// another site (a web process of its own).
TEST_F(WebKitEngineTest, UserAgentReachesPageAndServerExactly) {
    struct Case {
        std::string agent;
        std::string host;
    };
    const std::string own = WebView::defaultUserAgent();
    const std::string client = own + ";client-kelva;{mac:AB-12}";
    const Case cases[] = {
        {"kelva-test/1.0 (X11)", "127.0.0.1"},       {client, "127.0.0.1"},           {client, "localhost"},
        {own + ";client-kelva;{mac:}", "localhost"}, {"kelva-test/2.0", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.agent + " at " + c.host);
        {
            std::lock_guard lock(agentsMutex);
            requestAgents.clear();
        }
        recorder->finished = 0;
        view->engine().setUserAgent(c.agent);
        URLRequest request;
        request.url = address("/agent", c.host);
        view->loadRequest(request);
        ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 1; }, waitSeconds));
        ASSERT_EQ(view->stringByEvaluatingJavaScriptFromString("window.agentScript"), "loaded");
        EXPECT_EQ(view->userAgent(), c.agent);
        EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), c.agent);
        std::lock_guard lock(agentsMutex);
        EXPECT_EQ(requestAgents, (std::vector<RequestAgent>{{"/agent", c.agent}, {"/agent.js", c.agent}}));
    }
}

// The client registers its agent at start-up; every view made afterwards
// sends it from its first request.
TEST_F(WebKitEngineTest, NewViewSendsTheRegisteredAgent) {
    const std::string agent = WebView::defaultUserAgent() + ";client-kelva;{mac:CD-34}";
    view->engine().setUserAgent(agent);
    auto fresh = WebView::make({0, 0, 320, 460});
    fresh->engine().setUserAgent(agent);
    fresh->setDelegate(recorder);
    {
        std::lock_guard lock(agentsMutex);
        requestAgents.clear();
    }
    URLRequest request;
    request.url = address("/agent", "localhost");
    fresh->loadRequest(request);
    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 1; }, waitSeconds));
    ASSERT_EQ(fresh->stringByEvaluatingJavaScriptFromString("window.agentScript"), "loaded");
    std::lock_guard lock(agentsMutex);
    EXPECT_EQ(requestAgents, (std::vector<RequestAgent>{{"/agent", agent}, {"/agent.js", agent}}));
}

TEST_F(WebKitEngineTest, TextWithBaseAddressLoadsRelativeResources) {
    view->loadHTMLString("<script src=\"relative.js\"></script>", address("/res/"));
    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 1; }, waitSeconds));
    EXPECT_TRUE(recorder->decisions.empty());
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("window.relative"), "loaded");
}

bool hasCookie(const std::string& name, const std::string& value) {
    for (const auto& c : CookieStore::shared().cookies())
        if (c.name == name && c.value == value) return true;
    return false;
}

bool hasFiles(const std::string& dir) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) return true;
    return false;
}

// One cookie store: what the client's own requests got reaches the pages, what
// a page set (in its answer or by script) goes with the client's requests, and
// the clearing empties both. Pages keep their data and cache in the client's
// folders.
TEST_F(WebKitEngineTest, PagesAndTheClientsRequestsShareOneCookieStore) {
    auto in = static_cast<double>(std::time(nullptr) + 600);
    ASSERT_TRUE(CookieStore::shared().setCookie({"127.0.0.1", "/", "fromClient", "c1", false, in}));
    URLRequest request;
    request.url = address("/cookies");
    view->loadRequest(request);
    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 1; }, waitSeconds));
    {
        std::lock_guard lock(agentsMutex);
        EXPECT_EQ(cookiesSent, "fromClient=c1");
    }
    ASSERT_TRUE(
        RunLoop::runUntil([&] { return hasCookie("fromAnswer", "a1") && hasCookie("fromScript", "s1"); }, waitSeconds));
    URLRequest echo;
    echo.url = address("/echo-cookies");
    std::string sent = URLLoader::sendSynchronous(echo).data;
    EXPECT_NE(sent.find("fromAnswer=a1"), std::string::npos) << sent;
    EXPECT_NE(sent.find("fromScript=s1"), std::string::npos) << sent;

    EXPECT_TRUE(RunLoop::runUntil([&] { return hasFiles(Paths::dataDir() + "/WebKit"); }, waitSeconds));
    EXPECT_TRUE(RunLoop::runUntil([&] { return hasFiles(Paths::cachesDir() + "/WebKit"); }, waitSeconds));

    clearCookiesAndCaches();
    EXPECT_TRUE(CookieStore::shared().cookies().empty());
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.cookie"), "");
    view->reload();
    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 2; }, waitSeconds));
    std::lock_guard lock(agentsMutex);
    EXPECT_EQ(cookiesSent, "");
}

// A local page shown from text (a file base address) reloads as text: the
// decision, which may refuse file addresses, is not asked, and the load finishes.
TEST_F(WebKitEngineTest, ReloadOfTextShowsTheTextAgainUnasked) {
    view->loadHTMLString("<title>本地</title><p>local</p>", "file:///nonexistent/resources/");
    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 1; }, waitSeconds));
    view->reload();
    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 2; }, waitSeconds));
    EXPECT_TRUE(recorder->decisions.empty());
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "本地");

    // A page loaded after the text reloads as a page again.
    URLRequest request;
    request.url = address("/");
    view->loadRequest(request);
    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 3; }, waitSeconds));
    view->reload();
    ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished == 4; }, waitSeconds));
    ASSERT_EQ(recorder->decisions.size(), 2u);
    EXPECT_EQ(recorder->decisions.back().type, NavigationType::Reload);
}

// No server's answer, the page's own or a frame's, may send the view to the
// bridge: the decision never hears of such a redirect, and the page stays.
TEST_F(WebKitEngineTest, RedirectToTheBridgeNeverReachesTheDecision) {
    setClientRequestSchemes({"KelvaCallback"});
    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"page", address("/to-bridge")},
        {"frame of another site", address("/framing?src=" + address("/to-bridge", "localhost"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->decisions.clear();
        recorder->failures.clear();
        recorder->finished = 0;
        URLRequest request;
        request.url = c.url;
        view->loadRequest(request);
        ASSERT_TRUE(RunLoop::runUntil([&] { return recorder->finished + recorder->failures.size() > 0; }, waitSeconds));
        RunLoop::runFor(1.0);  // room for a decision that must not come
        EXPECT_FALSE(recorder->decidedOn("kelvacallback:"));
    }
}

// A loopback socket on a free port, and that port.
std::pair<int, int> boundSocket() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return {fd, ntohs(address.sin_port)};
}

// A site that takes the connection and never answers: the load stops once the
// request's time is up and fails as timed out, instead of waiting for good.
TEST_F(WebKitEngineTest, SiteThatNeverAnswersTimesOut) {
    auto [silent, port] = boundSocket();
    ASSERT_EQ(listen(silent, 8), 0);  // the kernel takes the connection; nobody reads
    URLRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    request.timeoutSeconds = 1;
    view->loadRequest(request);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !recorder->failures.empty(); }, waitSeconds));
    RunLoop::runFor(0.3);
    EXPECT_EQ(recorder->failures, std::vector<int>{URLErrorCode::TimedOut});
    EXPECT_EQ(recorder->finished, 0);
    close(silent);
}

// A closed port, and a port WebKit refuses to use (9, discard), both fail the
// load, and the log says why.
TEST_F(WebKitEngineTest, RefusedConnectionFailsWithCannotConnect) {
    for (int port : {testing::closedPort(), 9}) {
        SCOPED_TRACE(port);
        recorder->failures.clear();
        recorder->finished = 0;
        LogCapture log;
        URLRequest request;
        request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
        view->loadRequest(request);
        ASSERT_TRUE(RunLoop::runUntil([&] { return !recorder->failures.empty(); }, waitSeconds));
        RunLoop::runFor(0.3);
        ASSERT_EQ(recorder->failures.size(), 1u);
        EXPECT_TRUE(recorder->failures[0] == URLErrorCode::CannotConnectToHost ||
                    recorder->failures[0] == URLErrorCode::NotConnectedToInternet)
            << recorder->failures[0];
        EXPECT_EQ(recorder->finished, 0);
        EXPECT_TRUE(log.contains("web: load of http://127.0.0.1:" + std::to_string(port) + "/ failed"))
            << ::testing::PrintToString(log.lines());
    }
}

// Only the client's own refusals end quietly: a response WebKit cannot show,
// and a site's redirect to a local file, are failed loads the page can show.
TEST_F(WebKitEngineTest, UnshowableResponsesAndRedirectsToFilesFail) {
    struct Case {
        const char* path;
        int code;
    };
    const Case cases[] = {{"/app.apk", WebErrorCode::CannotShowMIMEType}, {"/to-file", WebErrorCode::CannotShowURL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        loadPage();
        recorder->failures.clear();
        recorder->finished = 0;
        view->stringByEvaluatingJavaScriptFromString(std::string("location.href = '") + c.path + "'");
        ASSERT_TRUE(RunLoop::runUntil([&] { return !recorder->failures.empty(); }, waitSeconds))
            << "no failure reported";
        RunLoop::runFor(0.3);
        EXPECT_EQ(recorder->failures, std::vector<int>{c.code});
        EXPECT_EQ(recorder->finished, 0);
        recorder->failures.clear();
        recorder->started = 0;
    }
}

// A page that grows without end (here: a body that never ends) is ended when its
// process passes its memory limit, and fails as a load does, so the page host
// shows its error page; the client's own process does not grow with it. A limit
// low enough for a test is set before this program's first view. (WebKit's own
// check alone did not end it within 60 s in four runs of seven.)
class WebKitMemoryLimitTest : public WebKitEngineTest {
protected:
    static void SetUpTestSuite() {
        limitSet = webkit::setProcessMemoryLimits({384, 2048});
        WebKitEngineTest::SetUpTestSuite();
    }
    static long residentKB() { return webkit::residentKiB(getpid()).value_or(0); }
    static inline bool limitSet = false;
};

TEST_F(WebKitMemoryLimitTest, AnEndlessPageEndsAtItsLimitAndFails) {
    if (!limitSet) GTEST_SKIP() << "views were made before the limit could be set (run this test alone)";
    const long before = residentKB();
    URLRequest request;
    request.url = address("/endless");
    view->loadRequest(request);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !recorder->failures.empty(); }, 60));
    EXPECT_EQ(recorder->failures, std::vector<int>{URLErrorCode::Unknown});
    EXPECT_LT(residentKB() - before, 100 * 1024) << "the client grew with the page";
    // The view can show a page again: the error page, say.
    view->loadHTMLString("<p>error</p>", std::nullopt);
    EXPECT_TRUE(RunLoop::runUntil([&] { return recorder->finished > 0; }, waitSeconds));
}

}  // namespace
}  // namespace kit
