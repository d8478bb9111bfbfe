#pragma once
// The client's one cookie store, shared by its own requests and the web views.
#include <functional>
#include <string>
#include <vector>

namespace kit {

// One cookie as the shared store keeps it. `domain` starts with "." for a cookie
// that also goes to subdomains; `expires` is seconds since 1970, 0 for a cookie
// that lasts only while the client runs.
struct Cookie {
    std::string domain, path, name, value;
    bool secure = false;
    double expires = 0;
    bool httpOnly = false;
    bool operator==(const Cookie&) const = default;
};

// What one change of the store did: cookies added or given new values, and
// cookies gone.
struct CookieChanges {
    std::vector<Cookie> set;
    std::vector<Cookie> removed;
    bool empty() const { return set.empty() && removed.empty(); }
};

// The one cookie store of the client: its own requests use it, and the web
// engine keeps the web views' cookies in step with it (kit/web). Any thread.
class CookieStore {
public:
    static CookieStore& shared();
    std::vector<Cookie> cookies() const;
    // Adds the cookie, or replaces the one of the same domain, path and name.
    // False for a cookie that cannot be kept (no name or domain, control characters).
    bool setCookie(const Cookie& cookie);
    void deleteCookie(const Cookie& cookie);
    void clear();

    // Keeps the cookies that outlast the run in `file`: reads what it holds now
    // and writes it anew after every change (cookies of the run only stay out).
    void persistIn(const std::string& file);

    // Called after every change, on the thread that made it, with the lock released.
    using Observer = std::function<void(const CookieChanges&)>;
    void addObserver(Observer observer);
};

}  // namespace kit
