/*
 * Clears the shared cookie store and URL cache at once, then passes the engine's clearing to the
 * installed clearer and waits for its done callback. A Completion is shared between the waiting
 * caller and that callback. On the main thread the wait turns the run loop; on any other thread it
 * blocks on the condition variable. Both waits end at the timeout.
 */
#include "kit/net/website_data.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include "kit/foundation/log.h"
#include "kit/foundation/queue.h"
#include "kit/foundation/run_loop.h"
#include "kit/net/cookie_store.h"
#include "kit/net/url_cache.h"

namespace kit {
namespace {

std::mutex clearerMutex;
WebsiteDataClearer& installedClearer() {
    static WebsiteDataClearer clearer;
    return clearer;
}

// The engine's answer, shared with whoever waits for it.
struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    void finish() {
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    }
    bool isDone() {
        std::lock_guard lock(mutex);
        return done;
    }
};

}  // namespace

void setWebsiteDataClearer(WebsiteDataClearer clearer) {
    std::lock_guard lock(clearerMutex);
    installedClearer() = std::move(clearer);
}

void clearCookiesAndCaches(double engineTimeoutSeconds) {
    auto& store = CookieStore::shared();
    for (const auto& cookie : store.cookies()) store.deleteCookie(cookie);
    URLCache::shared().removeAllCachedResponses();

    WebsiteDataClearer clearer;
    {
        std::lock_guard lock(clearerMutex);
        clearer = installedClearer();
    }
    // When no clearer is installed, only the shared store and cache are cleared, and the call
    // returns at once.
    if (!clearer) return;

    // Held by a shared pointer because the done callback can still arrive after a timed-out wait
    // has returned.
    auto completion = std::make_shared<Completion>();
    auto start = [clearer, completion] { clearer([completion] { completion->finish(); }); };
    bool done;
    // The clearer calls done on the main thread, so blocking that thread on the condition variable
    // would keep done from ever arriving. The run loop is turned instead.
    if (MainQueue::isMainThread()) {
        start();
        done = RunLoop::runUntil([&] { return completion->isDone(); }, engineTimeoutSeconds);
    } else {
        // The clearer runs on the main thread, so from another thread it is queued there. wait_for
        // then reports whether done became true before the timeout.
        MainQueue::async(start);
        std::unique_lock lock(completion->mutex);
        done = completion->changed.wait_for(lock, std::chrono::duration<double>(engineTimeoutSeconds),
                                            [&] { return completion->done; });
    }
    if (!done) log("kelva: the web engine did not clear its website data in time");
}

}  // namespace kit
