#pragma once
// The WebKit network sessions of the client's web views (internal to kit/web).
#include <functional>

typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace kit::webkit {

// The one session of the ordinary views, made on first use (main thread): its
// website data under <data>/WebKit, its cache under <caches>/WebKit, and its
// cookies kept in step with the shared CookieStore, which persists them. Lives
// until the process ends.
WebKitNetworkSession* sharedNetworkSession();

// The shared session's part of clearCookiesAndCaches (kit/net/website_data.h):
// its cookies and caches go; `done` runs on the main thread when they are gone.
void clearSharedSessionData(std::function<void()> done);

}  // namespace kit::webkit
