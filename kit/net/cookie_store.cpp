#include <cstdlib>
#include <mutex>
#include <sstream>

#include "kit/net/curl_share.h"
#include "kit/net/url_loader.h"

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
    if (c.domain.starts_with(kHttpOnlyPrefix)) c.domain.erase(0, kHttpOnlyPrefix.size());
    c.path = fields[2];
    c.secure = fields[3] == "TRUE";
    c.expires = std::strtod(fields[4].c_str(), nullptr);
    c.name = fields[5];
    c.value = fields[6];
    return c;
}

std::vector<std::string> cookieLines() {
    auto easy = net::makeSharedEasyHandle();
    curl_slist* list = nullptr;
    std::vector<std::string> lines;
    if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        for (auto* item = list; item; item = item->next) lines.emplace_back(item->data);
    }
    curl_slist_free_all(list);
    return lines;
}

}  // namespace

CookieStore& CookieStore::shared() {
    static CookieStore store;
    return store;
}

std::vector<Cookie> CookieStore::cookies() const {
    std::vector<Cookie> all;
    for (const auto& line : cookieLines()) {
        if (auto c = parseCookie(splitFields(line))) all.push_back(*c);
    }
    return all;
}

void CookieStore::deleteCookie(const Cookie& cookie) {
    // curl cannot drop a single cookie: empty the jar and put the others back.
    // The lock keeps two deletions from undoing each other.
    static std::mutex deleting;
    std::lock_guard lock(deleting);
    auto easy = net::makeSharedEasyHandle();
    auto lines = cookieLines();
    curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
    for (const auto& line : lines) {
        auto c = parseCookie(splitFields(line));
        if (c && c->domain == cookie.domain && c->path == cookie.path && c->name == cookie.name) continue;
        curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
    }
}

void CookieStore::clear() {
    auto easy = net::makeSharedEasyHandle();
    curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
}

}  // namespace kit
