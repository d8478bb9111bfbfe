#include "web/RVQCallbackURL.h"

#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool isSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

}  // namespace

std::optional<std::string> RVQCallbackURL::hostOf(const std::string& url) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isSchemeChar(url[i])) return std::nullopt;
    if (url.compare(colon + 1, 2, "//") != 0) return std::nullopt;

    std::size_t authorityStart = colon + 3;
    std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos) authorityEnd = url.size();
    std::string_view authority(url.data() + authorityStart, authorityEnd - authorityStart);

    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        host = close == std::string_view::npos ? authority : authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

RVQCallbackURL::RVQCallbackURL(const std::optional<std::string>& url) {
    if (!url || url->empty()) return;
    methodName_ = hostOf(*url);

    std::size_t question = url->find('?');
    std::string_view query = question == std::string::npos
                                 ? std::string_view(*url)
                                 : std::string_view(*url).substr(question + 1);
    for (std::string_view piece : split(query, '&')) {
        std::vector<std::string_view> parts = split(piece, '=');
        if (parts.size() < 2) continue;
        methodParams_[std::string(parts[0])] = std::string(parts[1]);
    }
}

std::optional<std::string> RVQCallbackURL::getParamNamed(const std::string& name) const {
    auto found = methodParams_.find(name);
    if (found == methodParams_.end()) return std::nullopt;
    return found->second;
}
