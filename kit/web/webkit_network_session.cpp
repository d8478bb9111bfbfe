#include "kit/web/webkit_network_session.h"

#include "kit/web/webkit_web_context.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <webkit/webkit.h>

#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/queue.h"
#include "kit/net/cookie_store.h"

namespace kit::webkit {
namespace {

// How long a wait for the network process may take before we go on without it.
constexpr gint64 waitLimitUs = 10 * G_USEC_PER_SEC;

using SoupCookiePtr = GOwned<SoupCookie, soup_cookie_free>;

// A list of cookies WebKit hands over or takes, with the cookies.
void freeCookieList(GList* list) {
    g_list_free_full(list, [](gpointer c) { soup_cookie_free(static_cast<SoupCookie*>(c)); });
}
using CookieList = GOwned<GList, freeCookieList>;

using Key = std::tuple<std::string, std::string, std::string>;
Key keyOf(const Cookie& c) { return {c.domain, c.path, c.name}; }

SoupCookiePtr toSoup(const Cookie& c) {
    SoupCookiePtr cookie(
        soup_cookie_new(c.name.c_str(), c.value.c_str(), c.domain.c_str(), c.path.empty() ? "/" : c.path.c_str(), -1));
    if (c.expires > 0) {
        GOwned<GDateTime, g_date_time_unref> expires(g_date_time_new_from_unix_utc(static_cast<gint64>(c.expires)));
        soup_cookie_set_expires(cookie.get(), expires.get());
    }
    soup_cookie_set_secure(cookie.get(), c.secure);
    soup_cookie_set_http_only(cookie.get(), c.httpOnly);
    return cookie;
}

Cookie fromSoup(SoupCookie* s) {
    Cookie c;
    c.domain = soup_cookie_get_domain(s) ? soup_cookie_get_domain(s) : "";
    c.path = soup_cookie_get_path(s) ? soup_cookie_get_path(s) : "/";
    c.name = soup_cookie_get_name(s) ? soup_cookie_get_name(s) : "";
    c.value = soup_cookie_get_value(s) ? soup_cookie_get_value(s) : "";
    c.secure = soup_cookie_get_secure(s);
    c.httpOnly = soup_cookie_get_http_only(s);
    if (GDateTime* expires = soup_cookie_get_expires(s)) c.expires = static_cast<double>(g_date_time_to_unix(expires));
    return c;
}

// Runs `start` on the main thread and waits until it calls its `done`, at most
// waitLimitUs. On the main thread the loop keeps turning meanwhile.
void runAndWait(const std::function<void(std::function<void()> done)>& start) {
    struct Wait {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    auto done = [wait] {
        std::lock_guard lock(wait->mutex);
        wait->done = true;
        wait->cv.notify_all();
    };
    if (MainQueue::isMainThread()) {
        start(done);
        gint64 deadline = g_get_monotonic_time() + waitLimitUs;
        GOwned<GSource, g_source_unref> tick(g_timeout_source_new(50));
        g_source_set_callback(
            tick.get(), [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        g_source_attach(tick.get(), nullptr);
        while (g_get_monotonic_time() < deadline) {
            {
                std::lock_guard lock(wait->mutex);
                if (wait->done) break;
            }
            g_main_context_iteration(nullptr, TRUE);
        }
        g_source_destroy(tick.get());
    } else {
        MainQueue::async([start, done] { start(done); });
        std::unique_lock lock(wait->mutex);
        wait->cv.wait_for(lock, std::chrono::microseconds(waitLimitUs), [&] { return wait->done; });
    }
    std::lock_guard lock(wait->mutex);
    if (!wait->done) log("web: the network process did not answer in time");
}

// Keeps WebKit's cookie jar and the shared CookieStore the same. The store is
// the one that lasts (it persists itself); WebKit holds a copy that pages may
// change. `known` is what WebKit holds as far as we know: a change on either
// side is passed on only when it differs from it, so nothing echoes back.
// Main thread only.
class CookieMirror {
public:
    explicit CookieMirror(WebKitCookieManager* manager) : manager_(manager) {}

    // Gives WebKit the store's cookies before the first page loads.
    void start() {
        auto cookies = CookieStore::shared().cookies();
        CookieList list;
        for (const auto& c : cookies) {
            list.reset(g_list_prepend(list.release(), toSoup(c).release()));
            known_[keyOf(c)] = c;
        }
        // A new session's jar is empty: only cookies to hand over need the wait.
        if (list)
            runAndWait([&](std::function<void()> done) {
                webkit_cookie_manager_replace_cookies(
                    manager_, list.get(), nullptr,
                    [](GObject* source, GAsyncResult* result, gpointer data) {
                        GError* rawError = nullptr;
                        bool replaced = webkit_cookie_manager_replace_cookies_finish(WEBKIT_COOKIE_MANAGER(source),
                                                                                     result, &rawError);
                        GErrorOwner error(rawError);
                        if (!replaced) log("web: cookies not handed to WebKit: %@", error ? error->message : "");
                        auto* finished = static_cast<std::function<void()>*>(data);
                        (*finished)();
                        delete finished;
                    },
                    new std::function<void()>(std::move(done)));
            });
        g_signal_connect(manager_, "changed", G_CALLBACK(webKitChanged), this);
        CookieStore::shared().addObserver([this](const CookieChanges& changes) {
            if (MainQueue::isMainThread()) storeChanged(changes);
            else MainQueue::async([this, changes] { storeChanged(changes); });
        });
    }

    // After a clearing: WebKit holds nothing.
    void forgetAll() { known_.clear(); }

private:
    // The store changed: bring WebKit to what the store holds now for each
    // cookie named (it may have changed again since).
    void storeChanged(const CookieChanges& changes) {
        std::map<Key, Cookie> current;
        for (auto& c : CookieStore::shared().cookies()) current[keyOf(c)] = std::move(c);
        auto reconcile = [&](const Cookie& changed) {
            Key key = keyOf(changed);
            auto now = current.find(key);
            auto held = known_.find(key);
            if (now != current.end()) {
                if (held != known_.end() && held->second == now->second) return;
                webkit_cookie_manager_add_cookie(manager_, toSoup(now->second).get(), nullptr, nullptr, nullptr);
                known_[key] = now->second;
            } else if (held != known_.end()) {
                webkit_cookie_manager_delete_cookie(manager_, toSoup(held->second).get(), nullptr, nullptr, nullptr);
                known_.erase(held);
            }
        };
        for (const auto& c : changes.set) reconcile(c);
        for (const auto& c : changes.removed) reconcile(c);
    }

    static void webKitChanged(WebKitCookieManager*, gpointer data) {
        auto* self = static_cast<CookieMirror*>(data);
        // One listing at a time; changes meanwhile ask for one more.
        if (self->listing_) {
            self->listAgain_ = true;
            return;
        }
        self->list();
    }

    void list() {
        listing_ = true;
        listAgain_ = false;
        webkit_cookie_manager_get_all_cookies(
            manager_, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* self = static_cast<CookieMirror*>(data);
                GError* rawError = nullptr;
                CookieList list(
                    webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &rawError));
                GErrorOwner error(rawError);
                if (error) {
                    log("web: cookies not read from WebKit: %@", error->message);
                } else {
                    std::map<Key, Cookie> current;
                    for (GList* item = list.get(); item; item = item->next) {
                        Cookie c = fromSoup(static_cast<SoupCookie*>(item->data));
                        current[keyOf(c)] = c;
                    }
                    self->webKitHolds(std::move(current));
                }
                self->listing_ = false;
                if (self->listAgain_) self->list();
            },
            this);
    }

    // WebKit's jar as listed: what pages set or removed goes to the store.
    void webKitHolds(std::map<Key, Cookie> current) {
        std::vector<Cookie> set, removed;
        for (const auto& [key, c] : current) {
            auto held = known_.find(key);
            if (held == known_.end() || !(held->second == c)) set.push_back(c);
        }
        for (const auto& [key, c] : known_)
            if (!current.count(key)) removed.push_back(c);
        known_ = std::move(current);
        auto& store = CookieStore::shared();
        for (const auto& c : set) store.setCookie(c);
        for (const auto& c : removed) store.deleteCookie(c);
    }

    WebKitCookieManager* manager_;
    std::map<Key, Cookie> known_;
    bool listing_ = false;
    bool listAgain_ = false;
};

CookieMirror*& sharedMirror() {
    static CookieMirror* mirror = nullptr;
    return mirror;
}

}  // namespace

WebKitNetworkSession* sharedNetworkSession() {
    static WebKitNetworkSession* session = [] {
        namespace fs = std::filesystem;
        std::string data = (fs::path(Paths::dataDir()) / "WebKit").string();
        std::string cache = (fs::path(Paths::cachesDir()) / "WebKit").string();
        g_mkdir_with_parents(data.c_str(), 0700);
        g_mkdir_with_parents(cache.c_str(), 0700);
        // The network process's memory limit comes with the context, before any session.
        sharedWebContext();
        WebKitNetworkSession* made = webkit_network_session_new(data.c_str(), cache.c_str());
        // The shared store keeps the cookies on disk; WebKit's jar stays in memory.
        sharedMirror() = new CookieMirror(webkit_network_session_get_cookie_manager(made));
        sharedMirror()->start();
        return made;
    }();
    return session;
}

void clearSharedSessionData(std::function<void()> done) {
    WebKitNetworkSession* session = sharedNetworkSession();
    sharedMirror()->forgetAll();
    auto types = static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_COOKIES | WEBKIT_WEBSITE_DATA_DISK_CACHE |
                                                     WEBKIT_WEBSITE_DATA_MEMORY_CACHE);
    webkit_website_data_manager_clear(
        webkit_network_session_get_website_data_manager(session), types, 0, nullptr,
        [](GObject* manager, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> finished(static_cast<std::function<void()>*>(data));
            GError* error = nullptr;
            if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error)) {
                log("web: website data not cleared: %@", std::string(error ? error->message : "unknown error"));
                g_clear_error(&error);
            }
            (*finished)();
        },
        new std::function<void()>(std::move(done)));
}

}  // namespace kit::webkit
