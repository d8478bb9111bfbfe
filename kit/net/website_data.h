#pragma once
// The client's cookies and caches, in one place: the shared cookie store and URL
// cache (cookie_store.h, url_cache.h), and the web engine's own website data (its cookies and its
// memory and disk caches).
#include <functional>

namespace kit {

// Clears the installed engine's cookies and caches and calls `done` on the main
// thread when they are gone. Runs on the main thread.
using WebsiteDataClearer = std::function<void(std::function<void()> done)>;
// The engine that the application installs sets its clearer (main thread, at start).
void setWebsiteDataClearer(WebsiteDataClearer clearer);

// Deletes every cookie of the shared store, removes every cached response of the
// shared URL cache, then clears the engine's website data. Returns when all is
// cleared, or after `engineTimeoutSeconds` when the engine never answers. Any
// thread; on the main thread the main loop keeps turning while the engine works.
void clearCookiesAndCaches(double engineTimeoutSeconds = 30);

}  // namespace kit
