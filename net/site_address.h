#pragma once
// Which addresses belong to the community site and to the client's own local
// pages. Only those pages may use the page bridge or receive the login values.
#include <optional>
#include <string>

// An http(s) address whose host and port are the configured "hosts.mobile" or
// "hosts.www" (host names compared without letter case, port 80/443 when left out).
bool isSiteAddress(const std::optional<std::string>& address);

// The address the local pages are shown with: the resources folder as a file
// address ending in "/".
std::string localPagesBaseURL();
bool isLocalPageAddress(const std::optional<std::string>& address);

// The site's mobile host with scheme http, followed by `pathAndQuery`.
std::string mobileSiteAddress(const std::string& pathAndQuery);
std::string wwwSiteAddress(const std::string& pathAndQuery);
