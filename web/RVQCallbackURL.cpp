/*
 * Takes a bridge address apart once, at construction: the parsed host becomes the command name,
 * and each query pair becomes a parameter that getParamNamed looks up.
 */
#include "web/RVQCallbackURL.h"

#include <string_view>
#include <vector>
#include "kit/net/url.h"

namespace {

// Keeps empty pieces: "a&&b" gives "a", "", "b", and empty text gives one empty piece.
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

}  // namespace

RVQCallbackURL::RVQCallbackURL(const std::optional<std::string>& url) {
    if (!url || url->empty()) return;
    // The command is the address's host (user info and port left out).
    if (auto parsed = kit::URL::parse(*url)) methodName_ = parsed->host();

    // With no '?', the whole address is split as if it were the query.
    std::size_t question = url->find('?');
    std::string_view query =
        question == std::string::npos ? std::string_view(*url) : std::string_view(*url).substr(question + 1);
    for (std::string_view piece : split(query, '&')) {
        std::vector<std::string_view> parts = split(piece, '=');
        // "k" is skipped, "k=" stores an empty value, "k=v=w" stores "v", and a repeated key keeps
        // its last value.
        if (parts.size() < 2) continue;
        methodParams_[std::string(parts[0])] = std::string(parts[1]);
    }
}

std::optional<std::string> RVQCallbackURL::getParamNamed(const std::string& name) const {
    auto found = methodParams_.find(name);
    if (found == methodParams_.end()) return std::nullopt;
    return found->second;
}
