#include "net/site_address.h"

#include <algorithm>
#include <cctype>
#include "kit/foundation/config.h"
#include "kit/foundation/paths.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct Origin {
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

// "host[:port]" with the scheme's port filled in; IPv6 literals keep their brackets.
Origin originOf(const std::string& authority, const std::string& defaultPort) {
    std::string host = authority, port;
    std::size_t close = authority.rfind(']');
    std::size_t colon = authority.rfind(':');
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    return {lower(host), port.empty() ? defaultPort : port};
}

std::optional<Origin> originOfAddress(const std::string& address) {
    std::size_t sep = address.find("://");
    if (sep == std::string::npos) return std::nullopt;
    std::string scheme = lower(address.substr(0, sep));
    std::string defaultPort;
    if (scheme == "http") defaultPort = "80";
    else if (scheme == "https") defaultPort = "443";
    else return std::nullopt;
    std::size_t start = sep + 3;
    std::size_t end = address.find_first_of("/?#", start);
    std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.find('@') != std::string::npos) return std::nullopt;  // no credentials on our own pages
    if (authority.empty()) return std::nullopt;
    return originOf(authority, defaultPort);
}

}  // namespace

bool isSiteAddress(const std::optional<std::string>& address) {
    if (!address) return false;
    auto origin = originOfAddress(*address);
    if (!origin) return false;
    for (const char* key : {"hosts.mobile", "hosts.www"}) {
        auto configured = kit::Config::optionalString(key);
        if (!configured || configured->empty()) continue;
        if (originOf(*configured, origin->port == "443" ? "443" : "80") == *origin) return true;
    }
    return false;
}

std::string localPagesBaseURL() {
    std::string dir = kit::Paths::resourcesDir();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return "file://" + dir;
}

bool isLocalPageAddress(const std::optional<std::string>& address) {
    return address && *address == localPagesBaseURL();
}

std::string mobileSiteAddress(const std::string& pathAndQuery) {
    return "http://" + kit::Config::string("hosts.mobile") + pathAndQuery;
}

std::string wwwSiteAddress(const std::string& pathAndQuery) {
    return "http://" + kit::Config::string("hosts.www") + pathAndQuery;
}
