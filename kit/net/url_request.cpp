/*
 * Gives requests and responses case-insensitive header lookup. Both valueForHeader methods go
 * through findField, which compares names with sameField and joins every match in list order.
 * setValue removes all fields of that name before it appends, while addValue only appends.
 */
#include "kit/net/url_request.h"

#include <algorithm>
#include <cctype>

namespace kit {
namespace {

// The sizes are compared first, so std::equal never reads past the end of b. Each byte goes
// through unsigned char so that tolower never gets a negative value.
bool sameField(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> findField(const HeaderFields& headers, const std::string& field) {
    std::optional<std::string> joined;
    // Repeated fields read as one value, comma-separated (HTTP's rule).
    for (const auto& [name, value] : headers) {
        if (!sameField(name, field)) continue;
        // For example, "Accept: a" then "accept: b" read as "a,b". When no name matches, the
        // answer stays absent.
        joined = joined ? *joined + "," + value : value;
    }
    return joined;
}

}  // namespace

void URLRequest::addValue(const std::string& value, const std::string& field) { headers.emplace_back(field, value); }

void URLRequest::setValue(const std::string& value, const std::string& field) {
    std::erase_if(headers, [&](const auto& h) { return sameField(h.first, field); });
    headers.emplace_back(field, value);
}

std::optional<std::string> URLRequest::valueForHeader(const std::string& field) const {
    return findField(headers, field);
}

std::optional<std::string> URLResponse::valueForHeader(const std::string& field) const {
    return findField(headers, field);
}

}  // namespace kit
