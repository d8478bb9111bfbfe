#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/log.h"
#include "kit/net/cookie_changes.h"
#include "kit/net/curl_share.h"
#include "kit/net/cookie_store.h"

namespace kit {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// One line of curl's cookie list (Netscape format, tab-separated):
// domain, include-subdomains, path, secure, expires, name, value.
std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (fields.size() == 6) fields.emplace_back();  // an empty value
    return fields;
}

std::optional<Cookie> parseCookie(const std::vector<std::string>& fields) {
    if (fields.size() != 7) return std::nullopt;
    Cookie c;
    c.domain = fields[0];
    if (c.domain.starts_with(kHttpOnlyPrefix)) {
        c.domain.erase(0, kHttpOnlyPrefix.size());
        c.httpOnly = true;
    }
    c.path = fields[2];
    c.secure = fields[3] == "TRUE";
    c.expires = std::strtod(fields[4].c_str(), nullptr);
    c.name = fields[5];
    c.value = fields[6];
    return c;
}

bool hasControlCharacters(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// The line curl takes back, or absent for a cookie that would break the format.
std::optional<std::string> cookieLine(const Cookie& c) {
    // Nor a domain with an empty label first: curl drops one leading dot of each
    // line it reads, so "..a" would come back as ".a".
    if (c.name.empty() || c.domain.empty() || c.domain == "." || c.domain.starts_with("..")) return std::nullopt;
    for (const auto* field : {&c.domain, &c.path, &c.name, &c.value})
        if (hasControlCharacters(*field)) return std::nullopt;
    if (c.domain.starts_with('#')) return std::nullopt;
    char expires[32];
    std::snprintf(expires, sizeof expires, "%.0f", c.expires > 0 ? c.expires : 0.0);
    return std::string(c.httpOnly ? kHttpOnlyPrefix : "") + c.domain + "\t" +
           (c.domain.starts_with('.') ? "TRUE" : "FALSE") + "\t" + (c.path.empty() ? "/" : c.path) + "\t" +
           (c.secure ? "TRUE" : "FALSE") + "\t" + expires + "\t" + c.name + "\t" + c.value;
}

std::vector<std::string> cookieLines() {
    // No jar yet, so no cookies: nothing loads curl only to learn that.
    if (!net::sharedCurlHandleMade()) return {};
    auto easy = net::makeSharedEasyHandle();
    curl_slist* list = nullptr;
    std::vector<std::string> lines;
    if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        for (auto* item = list; item; item = item->next) lines.emplace_back(item->data);
    }
    curl_slist_free_all(list);
    return lines;
}

std::vector<Cookie> jarCookies() {
    std::vector<Cookie> all;
    for (const auto& line : cookieLines()) {
        if (auto c = parseCookie(splitFields(line))) all.push_back(*c);
    }
    return all;
}

using Key = std::tuple<std::string, std::string, std::string>;
Key keyOf(const Cookie& c) { return {c.domain, c.path, c.name}; }

double now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// What the store last told its observers and wrote to its file.
struct State {
    std::mutex mutex;
    std::map<Key, Cookie> known;
    std::optional<std::string> file;
    std::mutex observersMutex;
    std::vector<CookieStore::Observer> observers;
    std::mutex editing;  // one rebuild of the jar at a time
};

State& state() {
    static auto* s = new State;  // never freed: detached transfers may report late
    return *s;
}

// Writes the cookies that outlast the run, whole, into a new file that then
// takes the old one's place: a kill in between leaves the old file.
void save(const std::string& file, const std::map<Key, Cookie>& cookies) {
    std::string text = "# Netscape HTTP Cookie File\n";
    double t = now();
    for (const auto& [key, c] : cookies) {
        if (c.expires <= 0 || c.expires < t) continue;
        if (auto line = cookieLine(c)) text += *line + "\n";
    }
    if (!writeFileAtomically(file, text)) log("kelva: cookies: cannot write %@", file);
}

void notify(const CookieChanges& changes) {
    auto& s = state();
    std::vector<CookieStore::Observer> observers;
    {
        std::lock_guard lock(s.observersMutex);
        observers = s.observers;
    }
    for (const auto& observer : observers) observer(changes);
}

}  // namespace

namespace net {

void noteCookieChanges() {
    auto& s = state();
    CookieChanges changes;
    {
        std::lock_guard lock(s.mutex);
        std::map<Key, Cookie> current;
        for (auto& c : jarCookies()) current[keyOf(c)] = std::move(c);
        for (const auto& [key, c] : current) {
            auto it = s.known.find(key);
            if (it == s.known.end() || !(it->second == c)) changes.set.push_back(c);
        }
        for (const auto& [key, c] : s.known)
            if (!current.count(key)) changes.removed.push_back(c);
        if (changes.empty()) return;
        s.known = std::move(current);
        if (s.file) save(*s.file, s.known);
    }
    notify(changes);
}

}  // namespace net

CookieStore& CookieStore::shared() {
    static CookieStore store;
    return store;
}

std::vector<Cookie> CookieStore::cookies() const { return jarCookies(); }

bool CookieStore::setCookie(const Cookie& cookie) {
    auto line = cookieLine(cookie);
    if (!line) return false;
    {
        std::lock_guard lock(state().editing);
        auto easy = net::makeSharedEasyHandle();
        curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line->c_str());
    }
    net::noteCookieChanges();
    return true;
}

void CookieStore::deleteCookie(const Cookie& cookie) {
    // curl cannot drop a single cookie: empty the jar and put the others back.
    // The lock keeps two rebuilds from undoing each other.
    {
        std::lock_guard lock(state().editing);
        auto easy = net::makeSharedEasyHandle();
        auto lines = cookieLines();
        curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
        for (const auto& line : lines) {
            auto c = parseCookie(splitFields(line));
            if (c && c->domain == cookie.domain && c->path == cookie.path && c->name == cookie.name) continue;
            curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
        }
    }
    net::noteCookieChanges();
}

void CookieStore::clear() {
    {
        std::lock_guard lock(state().editing);
        auto easy = net::makeSharedEasyHandle();
        curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
    }
    net::noteCookieChanges();
}

void CookieStore::persistIn(const std::string& file) {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.file = file;
    }
    std::ifstream in(file);
    double t = now();
    bool rewrite = false;  // the file holds a line the store does not keep as it is
    {
        std::lock_guard lock(s.editing);
        net::EasyHandle easy;  // made for the first cookie: a launch without any loads no curl
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || (line.starts_with('#') && !line.starts_with(kHttpOnlyPrefix))) continue;
            auto c = parseCookie(splitFields(line));
            auto clean = c && c->expires > 0 && c->expires >= t ? cookieLine(*c) : std::nullopt;
            if (!clean) {
                rewrite = true;
                continue;
            }
            // Kept in the store's own form ("FA\x01LSE" as a flag reads as FALSE).
            if (*clean != line) rewrite = true;
            if (!easy) easy = net::makeSharedEasyHandle();
            curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, clean->c_str());
        }
    }
    net::noteCookieChanges();
    // Rewritten only to drop or clean what was not kept as it was: the launch waits
    // for no write (and sync) when the file is missing or is as the store wrote it.
    std::lock_guard lock(s.mutex);
    if (rewrite) save(file, s.known);
}

void CookieStore::addObserver(Observer observer) {
    auto& s = state();
    std::lock_guard lock(s.observersMutex);
    s.observers.push_back(std::move(observer));
}

}  // namespace kit
