#include "kit/web/webkit_web_engine.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <webkit/webkit.h>
#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "kit/web/document_address.h"
#include "kit/web/extension/extension_messages.h"
#include "kit/web/webkit_error_codes.h"
#include "kit/web/webkit_memory_watch.h"
#include "kit/web/webkit_network_session.h"
#include "kit/web/webkit_requesting_documents.h"
#include "kit/web/webkit_script.h"
#include "kit/web/webkit_web_context.h"
#include "kit/net/website_data.h"

namespace kit {

// What a load the owner started means for the next navigation decision: WebKit
// cannot tell it from the page's own navigations, so we remember it. (Outside
// the anonymous namespace: the engine's state, which has linkage, holds one.)
enum class OwnerLoad { None, Request, Reload, Text, Approved };

namespace {

// A script that never answers (a hung or vanished page) must not hang the client.
constexpr guint evaluationTimeoutSeconds = 10;

NavigationType navigationType(WebKitNavigationType type) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationType::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationType::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
    default: return NavigationType::Other;
    }
}

URLRequest toRequest(WebKitURIRequest* request) {
    URLRequest result;
    result.url = webkit_uri_request_get_uri(request);
    if (const char* method = webkit_uri_request_get_http_method(request)) result.method = method;
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, headers);
        const char* name;
        const char* value;
        while (soup_message_headers_iter_next(&iter, &name, &value)) result.addValue(value, name);
    }
    return result;
}

bool isTokenCharacter(char c) {
    return g_ascii_isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// WebKit takes only agents of the HTTP form: product *( RWS ( product / comment ) ),
// product = token ["/" token].
bool webKitAcceptsAgent(std::string_view agent) {
    size_t pos = 0;
    auto token = [&] {
        size_t start = pos;
        while (pos < agent.size() && isTokenCharacter(agent[pos])) ++pos;
        return pos > start;
    };
    auto product = [&] { return token() && (pos >= agent.size() || agent[pos] != '/' || (++pos, token())); };
    auto comment = [&] {
        int depth = 0;
        for (; pos < agent.size(); ++pos) {
            char c = agent[pos];
            if (c == '\\') {
                ++pos;
                continue;
            }
            if (c == '(') ++depth;
            else if (c == ')' && --depth == 0) {
                ++pos;
                return true;
            } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
        }
        return false;
    };
    if (!product()) return false;
    while (pos < agent.size()) {
        size_t start = pos;
        while (pos < agent.size() && (agent[pos] == ' ' || agent[pos] == '\t')) ++pos;
        if (pos == start || pos == agent.size()) return false;
        if (!(agent[pos] == '(' ? comment() : product())) return false;
    }
    return true;
}

// Pages read the agent from navigator; this makes them read ours when WebKit
// would not take it.
std::string agentScript(const std::string& agent) {
    GCharOwner quoted(g_strescape(agent.c_str(), nullptr));
    return std::string("Object.defineProperty(Navigator.prototype, 'userAgent', "
                       "{ get() { return \"") +
           textOf(quoted) + "\"; }, configurable: true });";
}

// The client's agent, one for all views (the last set): our web process
// extension sends it in every request's header. Empty: WebKit's own header.
std::string& processAgent() {
    static std::string agent;
    return agent;
}

// The variable, else the installed folder beside the executable
// (<prefix>/lib/kelva/web-extensions), else the build tree's.
std::string extensionsDirectory() {
    const char* dir = g_getenv("KELVA_WEB_EXTENSIONS_DIR");
    if (dir && *dir) return dir;
    static const std::string installed = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return std::string();
        auto folder = exe.parent_path() / ".." / "lib" / "kelva" / "web-extensions";
        return std::filesystem::is_directory(folder, ec) ? std::filesystem::weakly_canonical(folder, ec).string()
                                                         : std::string();
    }();
    return installed.empty() ? KELVA_WEB_EXTENSIONS_DIR : installed;
}

void initializeExtensions(WebKitWebContext* context, gpointer) {
    webkit_web_context_set_web_process_extensions_directory(context, extensionsDirectory().c_str());
    webkit_web_context_set_web_process_extensions_initialization_user_data(
        context, g_variant_new_string(processAgent().c_str()));
}

// Before the first view: WebKit reads the directory before anything loads.
void useExtensions() {
    static const bool connected = [] {
        WebKitWebContext* context = webkit::sharedWebContext();
        g_signal_connect(context, "initialize-web-process-extensions", G_CALLBACK(initializeExtensions), nullptr);
        // A sandboxed web process sees only what it is given.
        webkit_web_context_add_path_to_sandbox(context, extensionsDirectory().c_str(), TRUE);
        return true;
    }();
    (void)connected;
}

// Processes already running hear of a new agent; those started later get it
// from initializeExtensions.
void setProcessAgent(const std::string& agent) {
    processAgent() = agent;
    WebKitUserMessage* message = webkit_user_message_new(userAgentMessage, g_variant_new_string(agent.c_str()));
    webkit_web_context_send_message_to_all_extensions(webkit::sharedWebContext(), message);
}

// A navigation on its way to the client's decision.
struct Navigation {
    GObjectOwner<WebKitPolicyDecision> decision;
    GObjectOwner<WebKitURIRequest> uriRequest;
    URLRequest request;
    NavigationType type = NavigationType::Other;
    bool newWindow = false;
    bool redirect = false;
};

std::optional<std::string> viewAddress(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? std::optional<std::string>(uri) : std::nullopt;
}

// The address of the page that has just come. Its main resource's, which is
// final once the answer is in: the view's may already name a load asked for
// meanwhile.
std::optional<std::string> committedAddress(WebKitWebView* view) {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    const char* uri = resource ? webkit_web_resource_get_uri(resource) : nullptr;
    return uri ? std::optional<std::string>(uri) : viewAddress(view);
}

}  // namespace

struct WebKitWebEngine::State {
    GObjectOwner<WebKitWebView> view;
    // Cancels the scripts still running when the engine goes.
    GObjectOwner<GCancellable> scripts{g_cancellable_new()};
    GObjectOwner<WebKitNetworkSession> ownSession;  // an ephemeral engine's own
    // Cleared when the engine goes; handlers check it after calling the view,
    // which may release the engine from inside its callback.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    OwnerLoad ownerLoad = OwnerLoad::None;
    bool started = false;  // a load has started and not yet ended
    bool failed = false;   // ... and it failed
    bool refused = false;  // a navigation was refused since the last start
    // Refusals that are failures, not the client's quiet no: a response WebKit
    // cannot show, a redirect the client would not follow.
    std::optional<int> refusalFailure;
    unsigned loadGeneration = 0;      // loads started so far
    unsigned mainResourceFailed = 0;  // the load whose main resource failed
    unsigned committed = 0;           // the last load whose page came
    unsigned timedOut = 0;            // the load stopped for want of an answer
    DocumentAddress document;         // WebKit's address runs ahead of the document held
    // How long a load may wait for its page: the owner's last request's.
    double answerTimeoutSeconds = URLRequest().timeoutSeconds;
    std::string agent;         // the agent asked for, when WebKit would not take it
    std::string ownAgent;      // WebKit's default
    bool atTop = true;         // the page shows its top
    bool textPending = false;  // the navigation under way shows the owner's text
    bool showingText = false;  // the page shown is the owner's text
    std::string text;          // the owner's last text and its base address
    std::optional<std::string> textBase;
    std::string ownerScheme;                                  // the scheme of the owner's last request, as given
    std::unique_ptr<webkit::RequestingDocuments> requesters;  // who asked for a bridge address
    std::unique_ptr<webkit::MemoryWatch> memoryWatch;         // ends the page's process past its limit
};

struct WebKitWebEngine::Signals {
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
        auto* engine = static_cast<WebKitWebEngine*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            // No downloads here: what WebKit cannot show is not loaded.
            if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
                webkit_policy_decision_use(decision);
            } else {
                if (webkit_response_policy_decision_is_main_frame_main_resource(
                        WEBKIT_RESPONSE_POLICY_DECISION(decision)))
                    engine->state_->refusalFailure = WebErrorCode::CannotShowMIMEType;
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        State& state = *engine->state_;
        bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        OwnerLoad owner = newWindow ? OwnerLoad::None : std::exchange(state.ownerLoad, OwnerLoad::None);
        // The owner's own text, and a new-window load already decided on, go ahead unasked.
        if (owner == OwnerLoad::Text || owner == OwnerLoad::Approved) {
            state.textPending = owner == OwnerLoad::Text;
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        Navigation navigation;
        navigation.type = owner == OwnerLoad::Request  ? NavigationType::Other
                          : owner == OwnerLoad::Reload ? NavigationType::Reload
                          : webkit_navigation_action_is_redirect(action)
                              ? NavigationType::Other
                              : navigationType(webkit_navigation_action_get_navigation_type(action));
        navigation.newWindow = newWindow;
        navigation.redirect = webkit_navigation_action_is_redirect(action);
        // The client may release this engine (and the view's last other reference)
        // from inside its decision: what is used after it is held here.
        navigation.decision = retain(decision);
        navigation.uriRequest = retain(webkit_navigation_action_get_request(action));
        navigation.request = toRequest(navigation.uriRequest.get());
        auto target = URL::parse(navigation.request.url);
        bool clientScheme = target && isClientRequestScheme(target->scheme());
        // No server's answer, a page's or a frame's, may send the view to the
        // client's own request schemes: those requests come from documents only.
        if (clientScheme && !newWindow && owner == OwnerLoad::None && navigation.redirect) {
            log("web: a redirect to the %@ scheme refused", target->scheme());
            state.refusalFailure = WebErrorCode::CannotShowURL;
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (owner == OwnerLoad::Request)
            navigation.request.url = webkit::withWrittenScheme(navigation.request.url, state.ownerScheme);
        if (clientScheme && owner == OwnerLoad::None) {
            findRequester(engine, std::move(navigation));
            return TRUE;
        }
        decide(engine, navigation, engine->url());
        return TRUE;
    }

    // Which document asked for a request of the client's schemes: WebKit does
    // not say, so the decision waits for the page to tell (RequestingDocuments).
    static void findRequester(WebKitWebEngine* engine, Navigation navigation) {
        State& state = *engine->state_;
        auto held = std::make_shared<Navigation>(std::move(navigation));
        std::string url = held->request.url;
        state.requesters->find(url, held->type,
                               [engine, alive = state.alive, held](webkit::RequestingDocuments::Answer answer) {
                                   if (!*alive) {
                                       webkit_policy_decision_ignore(held->decision.get());
                                       return;
                                   }
                                   held->request.url = answer.url;
                                   decide(engine, *held, answer.document);
                               });
    }

    static void decide(WebKitWebEngine* engine, Navigation& navigation, const std::optional<std::string>& requester) {
        State& state = *engine->state_;
        WebKitPolicyDecision* decision = navigation.decision.get();
        auto heldView = retain(state.view.get());
        auto alive = state.alive;
        bool allowed = engine->client()
                           ? engine->client()->engineShouldStartLoad(navigation.request, navigation.type, requester)
                           : true;
        if (!*alive) {
            webkit_policy_decision_ignore(decision);
        } else if (!allowed && !navigation.newWindow && navigation.redirect) {
            // A site sending the load where the client will not go (a local file):
            // the load fails, so the page can say so instead of showing nothing.
            state.refusalFailure = WebErrorCode::CannotShowURL;
            webkit_policy_decision_ignore(decision);
        } else if (!allowed) {
            // Refused quietly: no failure follows (see loadFailed).
            state.refused = true;
            webkit_policy_decision_ignore(decision);
        } else if (navigation.newWindow) {
            // No second window: the page opens in this view.
            webkit_policy_decision_ignore(decision);
            state.ownerLoad = OwnerLoad::Approved;
            state.document.asked();
            webkit_web_view_load_request(heldView.get(), navigation.uriRequest.get());
        } else {
            state.textPending = false;
            webkit_policy_decision_use(decision);
        }
    }

    // The page's reports, from our web process extension's own script world.
    static gboolean pageReported(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
        if (g_strcmp0(webkit_user_message_get_name(message), pageReportMessage) != 0) return FALSE;
        GVariant* parameters = webkit_user_message_get_parameters(message);
        if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sas)"))) return TRUE;
        const char* kind = nullptr;
        GVariantIter* iter = nullptr;
        g_variant_get(parameters, "(&sas)", &kind, &iter);
        std::vector<std::string> fields;
        for (const char* field = nullptr; g_variant_iter_next(iter, "&s", &field);) fields.emplace_back(field);
        g_variant_iter_free(iter);
        auto* engine = static_cast<WebKitWebEngine*>(data);
        if (std::string_view(kind) == "scroll") engine->state_->atTop = !fields.empty() && fields[0] == "top";
        else engine->state_->requesters->reported(kind, fields);
        return TRUE;
    }

    static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* engine = static_cast<WebKitWebEngine*>(data);
        State& state = *engine->state_;
        if (event == WEBKIT_LOAD_COMMITTED) {
            state.committed = state.loadGeneration;
            state.document.committed(committedAddress(view));
            state.requesters->pageCommitted();
            state.memoryWatch->pageCommitted();
            state.atTop = true;  // a new document; it says so if it is restored further down
            state.showingText = std::exchange(state.textPending, false);
        }
        if (event == WEBKIT_LOAD_STARTED) {
            state.document.started();
            ++state.loadGeneration;
            state.started = true;
            state.failed = false;
            state.refused = false;
            state.refusalFailure.reset();
            waitForAnswer(engine);
            if (engine->client()) engine->client()->engineDidStartLoad();
        } else if (event == WEBKIT_LOAD_FINISHED) {
            // WebKit ends a failed load too; the view has heard of the failure already.
            bool finished = state.started && !state.failed;
            state.started = false;
            if (finished && engine->client()) engine->client()->engineDidFinishLoad();
        }
    }

    // Runs `check` for the load under way now after a while, unless the engine
    // has gone by then.
    static void later(WebKitWebEngine* engine, guint milliseconds,
                      void (*check)(WebKitWebEngine& engine, unsigned generation)) {
        struct Later {
            WebKitWebEngine* engine;
            std::shared_ptr<bool> alive;
            unsigned generation;
            void (*check)(WebKitWebEngine&, unsigned);
        };
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, milliseconds,
            +[](gpointer p) -> gboolean {
                auto* later = static_cast<Later*>(p);
                if (*later->alive) later->check(*later->engine, later->generation);
                return G_SOURCE_REMOVE;
            },
            new Later{engine, engine->state_->alive, engine->state_->loadGeneration, check},
            +[](gpointer p) { delete static_cast<Later*>(p); });
    }

    // WebKit waits for a site that never answers as long as the connection
    // lasts; a load whose page has not come within the request's time is
    // stopped and fails as timed out, as the client's own requests do.
    static void waitForAnswer(WebKitWebEngine* engine) {
        constexpr double longest = 24 * 60 * 60;
        double seconds = std::clamp(engine->state_->answerTimeoutSeconds, 0.0, longest);
        later(engine, static_cast<guint>(seconds * 1000), [](WebKitWebEngine& engine, unsigned generation) {
            State& state = *engine.state_;
            if (state.started && state.loadGeneration == generation && state.committed != generation) {
                state.timedOut = generation;
                log("web: no answer from the page's site in time; the load stops");
                webkit_web_view_stop_loading(state.view.get());
            }
        });
    }

    // WebKit drops a redirect to a place it will not load from a web page (a local
    // file) without a word: the load stops with neither an end nor a failure, and
    // the view shows nothing. A load that has stopped and still not ended a moment
    // later is reported as failed.
    static void loadingChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
        auto* engine = static_cast<WebKitWebEngine*>(data);
        State& state = *engine->state_;
        // Only a load whose own request failed, and not because the client refused
        // something meanwhile (its refusals stop loads quietly).
        if (webkit_web_view_is_loading(view) || !state.started || state.refused ||
            state.mainResourceFailed != state.loadGeneration)
            return;
        later(engine, 200, [](WebKitWebEngine& engine, unsigned generation) {
            State& state = *engine.state_;
            if (state.started && !state.refused && state.loadGeneration == generation &&
                !webkit_web_view_is_loading(state.view.get())) {
                state.started = false;
                log("web: a load stopped without an answer it could show");
                if (engine.client())
                    engine.client()->engineDidFailLoad(WebErrorCode::CannotShowURL,
                                                       "the load stopped without an answer");
            }
        });
    }

    static void resourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest*,
                                    gpointer data) {
        if (webkit_web_view_get_main_resource(view) != resource) return;
        auto* engine = static_cast<WebKitWebEngine*>(data);
        struct Watch {
            WebKitWebEngine* engine;
            std::shared_ptr<bool> alive;
            unsigned generation;
        };
        g_signal_connect_data(
            resource, "failed", G_CALLBACK(+[](WebKitWebResource*, GError*, gpointer p) {
                auto* watch = static_cast<Watch*>(p);
                if (*watch->alive) watch->engine->state_->mainResourceFailed = watch->generation;
            }),
            new Watch{engine, engine->state_->alive, engine->state_->loadGeneration},
            +[](gpointer p, GClosure*) { delete static_cast<Watch*>(p); }, GConnectFlags(0));
    }

    // A page whose web process passed its memory limit has been ended (by WebKit
    // or by our own watch) and shows nothing: it fails as a load does, so its
    // owner can show an error page.
    static void endedOverMemoryLimit(WebKitWebEngine* engine) {
        engine->state_->started = false;
        log("web: the page passed its process's memory limit and was ended");
        if (engine->client()) engine->client()->engineDidFailLoad(URLErrorCode::Unknown, "memory limit exceeded");
    }

    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
        auto* engine = static_cast<WebKitWebEngine*>(data);
        engine->state_->memoryWatch->processEnded();
        if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) endedOverMemoryLimit(engine);
    }

    // Answers TRUE always, so WebKit shows no error page of its own.
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
        auto* engine = static_cast<WebKitWebEngine*>(data);
        State& state = *engine->state_;
        state.failed = true;
        bool interrupted = error && error->domain == WEBKIT_POLICY_ERROR &&
                           error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
        auto refusalFailure = std::exchange(state.refusalFailure, std::nullopt);
        if (interrupted && state.refused && !refusalFailure) return TRUE;
        bool timedOut = state.timedOut == state.loadGeneration;
        int code = timedOut                        ? URLErrorCode::TimedOut
                   : interrupted && refusalFailure ? *refusalFailure
                                                   : webErrorCode(error);
        std::string message = timedOut ? "The request timed out." : error ? error->message : "";
        // The address without what may be secret (a login answer carries its token).
        log("web: load of %@ failed: %@ (%d)", URL::forLog(uri ? uri : ""), message, code);
        if (engine->client()) engine->client()->engineDidFailLoad(code, message);
        return TRUE;
    }
};

WebKitWebEngine::WebKitWebEngine(WebEngineStorage storage) : state_(std::make_unique<State>()) {
    useExtensions();
    WebKitNetworkSession* session = webkit::sharedNetworkSession();
    if (storage == WebEngineStorage::Ephemeral) {
        state_->ownSession.reset(webkit_network_session_new_ephemeral());
        session = state_->ownSession.get();
    }
    state_->view.reset(
        WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session,
                                                   "web-context", webkit::sharedWebContext(), nullptr))));
    WebKitWebView* view = state_->view.get();
    state_->ownAgent = webkit_settings_get_user_agent(webkit_web_view_get_settings(view));
    g_signal_connect(view, "decide-policy", G_CALLBACK(Signals::decidePolicy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(Signals::loadChanged), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(Signals::loadFailed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(Signals::processTerminated), this);
    g_signal_connect(view, "notify::is-loading", G_CALLBACK(Signals::loadingChanged), this);
    g_signal_connect(view, "resource-load-started", G_CALLBACK(Signals::resourceLoadStarted), this);
    g_signal_connect(view, "user-message-received", G_CALLBACK(Signals::pageReported), this);
    state_->requesters = std::make_unique<webkit::RequestingDocuments>(view);
    state_->memoryWatch = std::make_unique<webkit::MemoryWatch>(view, [this] { Signals::endedOverMemoryLimit(this); });
}

WebKitWebEngine::~WebKitWebEngine() {
    *state_->alive = false;
    g_cancellable_cancel(state_->scripts.get());
    g_signal_handlers_disconnect_by_data(state_->view.get(), this);
    state_->requesters.reset();
    state_->memoryWatch.reset();
    webkit_web_view_stop_loading(state_->view.get());
    // WebKit keeps a closed page's process running, the page's memory with it
    // (a script's 400 MB stayed), until something else ends it. Nothing else
    // shares it: each view has a process of its own.
    webkit_web_view_terminate_web_process(state_->view.get());
    state_->view.reset();
    state_->ownSession.reset();
}

void WebKitWebEngine::install() {
    setWebEngineFactory([] { return std::make_unique<WebKitWebEngine>(); }, defaultAgent);
    setEphemeralWebEngineFactory([] { return std::make_unique<WebKitWebEngine>(WebEngineStorage::Ephemeral); });
    setWebsiteDataClearer(webkit::clearSharedSessionData);
}

// Settings alone carry WebKit's agent: no view, no widget, no web process.
std::string WebKitWebEngine::defaultAgent() {
    GObjectOwner<WebKitSettings> settings(webkit_settings_new());
    const char* agent = webkit_settings_get_user_agent(settings.get());
    return agent ? agent : "";
}

GtkWidget* WebKitWebEngine::widget() const { return GTK_WIDGET(state_->view.get()); }

bool WebKitWebEngine::isScrolledToTop() const { return state_->atTop; }

namespace {

// The ports WebKit will not connect to on the web (the Fetch standard's bad
// ports). It refuses such a load without a word: no start, no failure, the view
// blank and loading for good.
bool isPortWebKitRefuses(const std::optional<URL>& url) {
    static constexpr int refused[] = {
        1,   7,   9,   11,  13,  15,  17,  19,  20,  21,  22,  23,  25,  37,  42,  43,   53,   69,   77,   79,
        87,  95,  101, 102, 103, 104, 109, 110, 111, 113, 115, 117, 119, 123, 135, 137,  139,  143,  161,  179,
        389, 427, 465, 512, 513, 514, 515, 526, 530, 531, 532, 540, 548, 554, 556, 563,  587,  601,  636,  989,
        990, 993, 995, 1719, 1720, 1723, 2049, 3659, 4045, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669,
        6697, 10080};
    if (!url || !url->isWeb() || !url->port()) return false;
    return std::find(std::begin(refused), std::end(refused), *url->port()) != std::end(refused);
}

}  // namespace

void WebKitWebEngine::loadRequest(const URLRequest& request) {
    // WebKit loads only GET requests here; the headers go along. WebKit reads the
    // address as Latin-1, so non-ASCII text must arrive as UTF-8 escapes.
    std::string address = URL::escaped(request.url);
    GObjectOwner<WebKitURIRequest> uriRequest(webkit_uri_request_new(address.c_str()));
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest.get())) {
        for (const auto& [name, value] : request.headers)
            soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    state_->ownerLoad = OwnerLoad::Request;
    state_->answerTimeoutSeconds = request.timeoutSeconds;
    auto given = URL::parse(address);
    state_->ownerScheme = given ? given->schemeAsWritten() : std::string();
    if (isPortWebKitRefuses(given)) {
        // Failed as a closed port fails, on a later loop turn, so the page shows its error page.
        log("web: load of %@ failed: WebKit refuses port %d", URL::forLog(address), *given->port());
        struct Refusal {
            WebKitWebEngine* engine;
            std::shared_ptr<bool> alive;
        };
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer p) -> gboolean {
                auto* refusal = static_cast<Refusal*>(p);
                if (*refusal->alive && refusal->engine->client())
                    refusal->engine->client()->engineDidFailLoad(URLErrorCode::CannotConnectToHost,
                                                                 "WebKit refuses the port");
                return G_SOURCE_REMOVE;
            },
            new Refusal{this, state_->alive}, +[](gpointer p) { delete static_cast<Refusal*>(p); });
        return;
    }
    state_->document.asked();
    webkit_web_view_load_request(state_->view.get(), uriRequest.get());
}

void WebKitWebEngine::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) {
    state_->ownerLoad = OwnerLoad::Text;
    std::optional<std::string> base = baseURL ? std::optional(URL::escaped(*baseURL)) : std::nullopt;
    state_->text = html;
    state_->textBase = base;
    state_->document.asked();
    webkit_web_view_load_html(state_->view.get(), html.c_str(), base ? base->c_str() : nullptr);
}

void WebKitWebEngine::reload() {
    if (!webkit_web_view_get_uri(state_->view.get())) return;
    // The owner's text shows again as it was loaded, without a decision (its base
    // address is no page to decide on), as the first time.
    if (state_->showingText) {
        state_->ownerLoad = OwnerLoad::Text;
        state_->document.asked();
        webkit_web_view_load_html(state_->view.get(), state_->text.c_str(),
                                  state_->textBase ? state_->textBase->c_str() : nullptr);
        return;
    }
    state_->ownerLoad = OwnerLoad::Reload;
    webkit_web_view_reload(state_->view.get());
}

void WebKitWebEngine::stopLoading() { webkit_web_view_stop_loading(state_->view.get()); }

void WebKitWebEngine::evaluateJavaScript(const std::string& script, ScriptCompletion done) {
    // Reports nothing once the engine is gone: its cancellable ends the script.
    webkit::evaluate(state_->view.get(), script, nullptr, state_->scripts.get(), std::move(done));
}

std::optional<std::string> WebKitWebEngine::evaluateJavaScriptAndWait(const std::string& script) {
    // A view that has shown nothing has no web process yet; starting one only to
    // read the agent navigator reports (ours, or WebKit's) would cost a process
    // launch and a wait on the main thread.
    if (script == "navigator.userAgent" && !webkit_web_view_get_uri(state_->view.get())) return userAgent();
    struct Wait {
        bool done = false;
        std::optional<std::string> result;
    };
    auto wait = std::make_shared<Wait>();
    GObjectOwner<GCancellable> cancellable(g_cancellable_new());
    webkit::evaluate(state_->view.get(), script, nullptr, cancellable.get(),
                     [wait](const std::optional<std::string>& result) {
                         wait->done = true;
                         wait->result = result;
                     });
    bool timedOut = false;
    GOwned<GSource, g_source_unref> timeout(g_timeout_source_new_seconds(evaluationTimeoutSeconds));
    g_source_set_callback(
        timeout.get(),
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    g_source_attach(timeout.get(), nullptr);
    // Other events keep flowing meanwhile, so the page can answer.
    while (!wait->done && !timedOut) g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(timeout.get());
    if (!wait->done) {
        log("web: script gave no answer in %u s", evaluationTimeoutSeconds);
        g_cancellable_cancel(cancellable.get());
    }
    return wait->result;
}

std::optional<std::string> WebKitWebEngine::url() const { return viewAddress(state_->view.get()); }

std::optional<std::string> WebKitWebEngine::documentURL() const { return state_->document.document(url()); }

bool WebKitWebEngine::isLoading() const { return webkit_web_view_is_loading(state_->view.get()); }

bool WebKitWebEngine::canGoBack() const { return webkit_web_view_can_go_back(state_->view.get()); }

void WebKitWebEngine::goBack() {
    state_->document.asked();
    webkit_web_view_go_back(state_->view.get());
}

std::string WebKitWebEngine::userAgent() const {
    if (!state_->agent.empty()) return state_->agent;
    const char* agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(state_->view.get()));
    return agent ? agent : "";
}

// WebKit refuses agents outside the HTTP grammar, such as the client's own
// (";client-kelva;{mac:...}" appended to WebKit's). Our web process extension
// (extension/) puts the agent into the header as it is, for every view, and a
// script gives it whole to navigator.userAgent. WebKit keeps a valid stand-in,
// its agent with the added tail as a comment (" (;client-kelva;{mac:...})"),
// which goes out only if the extension is missing.
void WebKitWebEngine::setUserAgent(const std::string& agent) {
    WebKitSettings* settings = webkit_web_view_get_settings(state_->view.get());
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(state_->view.get());
    webkit_user_content_manager_remove_all_scripts(content);
    if (webKitAcceptsAgent(agent)) {
        state_->agent.clear();
        webkit_settings_set_user_agent(settings, agent.c_str());
        setProcessAgent(agent);
        return;
    }
    state_->agent = agent;
    setProcessAgent(agent);
    std::string header = state_->ownAgent;
    if (agent.rfind(state_->ownAgent, 0) == 0) {
        std::string tail;
        for (char c : agent.substr(state_->ownAgent.size())) {
            if (c == '(' || c == ')' || c == '\\') tail += '\\';
            if (static_cast<unsigned char>(c) >= 0x20) tail += c;
        }
        header += " (" + tail + ")";
    }
    webkit_settings_set_user_agent(settings, webKitAcceptsAgent(header) ? header.c_str() : state_->ownAgent.c_str());
    GOwned<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(agentScript(agent).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
}

}  // namespace kit
