#pragma once
// The WebKit network sessions of the client's web views (internal to kit/web).
typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace kit::webkit {

// The one session of the ordinary views, made on first use (main thread): its
// website data under <data>/WebKit, its cache under <caches>/WebKit, and its
// cookies kept in step with the shared CookieStore, which persists them. It also
// joins clearCookiesAndCaches. Lives until the process ends.
WebKitNetworkSession* sharedNetworkSession();

}  // namespace kit::webkit
