#include "net/site_address.h"

#include "kit/foundation/config.h"
#include "kit/foundation/paths.h"
#include "kit/net/url.h"

bool isSiteAddress(const std::optional<std::string>& address) {
    if (!address) return false;
    auto url = kit::URL::parse(*address);
    if (!url || !url->isWeb()) return false;
    if (url->userInfo()) return false;  // no credentials on our own pages
    for (const char* key : {"hosts.mobile", "hosts.www"}) {
        auto configured = kit::Config::optionalString(key);
        if (!configured || configured->empty()) continue;
        // "host[:port]", its port left out meaning the address scheme's default.
        auto site = kit::URL::parse(url->scheme() + "://" + *configured + "/");
        if (site && url->sameOrigin(*site)) return true;
    }
    return false;
}

std::string localPagesBaseURL() {
    std::string dir = kit::Paths::resourcesDir();
    if (dir.empty() || dir.back() != '/') dir += '/';
    // Escaped as the engine reports it back, so a folder with spaces or
    // non-ASCII names still compares equal.
    return kit::URL::escaped("file://" + dir);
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
