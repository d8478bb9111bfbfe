#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <list>
#include <mutex>
#include <unordered_map>

#include "kit/foundation/text.h"
#include "kit/net/url_cache_rules.h"
#include "kit/net/url_cache.h"

namespace kit {
namespace net {
namespace {

constexpr std::size_t kMaxCachedBytes = 8 * 1024 * 1024;
constexpr std::size_t kMaxEntryBytes = 1024 * 1024;

// The comma-separated directives of a Cache-Control or Pragma field, lower-cased,
// each as name and value ("max-age", "60").
std::vector<std::pair<std::string, std::string>> directives(const std::optional<std::string>& field) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!field) return out;
    std::size_t start = 0;
    while (start <= field->size()) {
        auto end = field->find(',', start);
        if (end == std::string::npos) end = field->size();
        auto item = field->substr(start, end - start);
        auto trim = [](std::string& s) {
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t") + 1);
        };
        auto eq = item.find('=');
        std::string name = asciiLower(item.substr(0, eq));
        std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        trim(name);
        trim(value);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (!name.empty()) out.emplace_back(name, value);
        start = end + 1;
    }
    return out;
}

bool has(const std::vector<std::pair<std::string, std::string>>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const auto& d) { return d.first == name; });
}

// HTTP's largest lifetime (RFC 9111, 1.2.2): longer ones count as this, which
// keeps every sum of times far from overflowing.
constexpr long long kMaxDeltaSeconds = 2147483648LL;

std::optional<long long> seconds(const std::string& text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::min(std::strtoll(text.c_str(), nullptr, 10), kMaxDeltaSeconds);
}

std::optional<long long> httpDate(const std::optional<std::string>& field) {
    if (!field) return std::nullopt;
    time_t t = curl_getdate(field->c_str(), nullptr);
    if (t == -1) return std::nullopt;
    return static_cast<long long>(t);
}

struct Entry {
    URLResult result;
    Clock::time_point expires;
    std::size_t bytes = 0;
};

struct Store {
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    std::list<std::string> order;  // oldest first, for eviction
    std::size_t bytes = 0;

    void erase(const std::string& key) {
        auto it = entries.find(key);
        if (it == entries.end()) return;
        bytes -= it->second.bytes;
        entries.erase(it);
        order.remove(key);
    }
};

Store& store() {
    static auto* s = new Store;  // outlives detached transfers at exit
    return *s;
}

bool isGet(const URLRequest& r) { return r.method == "GET"; }
bool isSafe(const URLRequest& r) { return r.method == "GET" || r.method == "HEAD" || r.method == "OPTIONS"; }

}  // namespace

bool mayAnswerFromCache(const URLRequest& request) {
    if (!isGet(request) || request.cachePolicy == CachePolicy::ReloadIgnoringLocalAndRemoteCacheData) return false;
    auto cc = directives(request.valueForHeader("Cache-Control"));
    return !has(cc, "no-cache") && !has(cc, "no-store") &&
           !has(directives(request.valueForHeader("Pragma")), "no-cache");
}

std::optional<std::chrono::seconds> freshnessLifetime(const URLRequest& request, const URLResponse& response) {
    if (!isGet(request) || response.statusCode != 200) return std::nullopt;
    if (has(directives(request.valueForHeader("Cache-Control")), "no-store")) return std::nullopt;
    // Answers that vary by request fields are not told apart by address alone.
    if (response.valueForHeader("Vary")) return std::nullopt;
    auto cc = directives(response.valueForHeader("Cache-Control"));
    if (has(cc, "no-store") || has(cc, "no-cache")) return std::nullopt;
    long long lifetime = 0;
    bool known = false;
    for (const auto& [name, value] : cc) {
        if (name != "max-age") continue;
        auto s = seconds(value);
        if (!s) return std::nullopt;  // a malformed max-age means stale
        lifetime = *s;
        known = true;
    }
    if (!known) {
        auto expires = httpDate(response.valueForHeader("Expires"));
        if (!expires) return std::nullopt;
        auto date = httpDate(response.valueForHeader("Date")).value_or(static_cast<long long>(std::time(nullptr)));
        lifetime = std::clamp(*expires - date, -kMaxDeltaSeconds, kMaxDeltaSeconds);
    }
    if (auto age = response.valueForHeader("Age")) lifetime -= seconds(*age).value_or(0);
    if (lifetime <= 0) return std::nullopt;
    return std::chrono::seconds(lifetime);
}

std::optional<URLResult> cachedResult(const URLRequest& request, Clock::time_point now) {
    if (!mayAnswerFromCache(request)) return std::nullopt;
    auto& s = store();
    std::lock_guard lock(s.mutex);
    auto it = s.entries.find(request.url);
    if (it == s.entries.end()) return std::nullopt;
    if (now >= it->second.expires) {
        s.erase(request.url);
        return std::nullopt;
    }
    return it->second.result;
}

void storeResult(const URLRequest& request, const URLResult& result, Clock::time_point now) {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    if (!isSafe(request)) {
        // A successful unsafe request makes what was cached for its address stale.
        if (result.response && result.response->statusCode < 400) s.erase(request.url);
        return;
    }
    if (!isGet(request) || result.error || !result.response) return;
    auto lifetime = freshnessLifetime(request, *result.response);
    s.erase(request.url);
    if (!lifetime) return;
    std::size_t bytes = request.url.size() + result.data.size();
    for (const auto& [k, v] : result.response->headers) bytes += k.size() + v.size();
    if (bytes > kMaxEntryBytes) return;
    while (!s.order.empty() && s.bytes + bytes > kMaxCachedBytes) s.erase(s.order.front());
    s.entries[request.url] = Entry{result, now + *lifetime, bytes};
    s.order.push_back(request.url);
    s.bytes += bytes;
}

}  // namespace net

URLCache& URLCache::shared() {
    static URLCache cache;
    return cache;
}

void URLCache::removeAllCachedResponses() {
    auto& s = net::store();
    std::lock_guard lock(s.mutex);
    s.entries.clear();
    s.order.clear();
    s.bytes = 0;
}

std::size_t URLCache::entryCount() const {
    auto& s = net::store();
    std::lock_guard lock(s.mutex);
    return s.entries.size();
}

}  // namespace kit
