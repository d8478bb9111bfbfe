#pragma once
// URL requests and responses.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

enum class CachePolicy { UseProtocolCachePolicy, ReloadIgnoringLocalAndRemoteCacheData };

struct URLRequest {
    std::string url;
    std::string method = "GET";
    HeaderFields headers;  // in the order they were added
    std::string body;      // raw bytes
    double timeoutSeconds = 60;
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;

    // addValue appends another field of that name; setValue replaces all of that name.
    void addValue(const std::string& value, const std::string& field);
    void setValue(const std::string& value, const std::string& field);
    std::optional<std::string> valueForHeader(const std::string& field) const;  // case-insensitive
};

struct URLResponse {
    std::string url;
    long statusCode = 0;
    HeaderFields headers;
    std::optional<std::string> valueForHeader(const std::string& field) const;
};

// Error codes as the client's callers know them.
namespace URLErrorCode {
constexpr int Cancelled = -999;
constexpr int BadURL = -1000;
constexpr int TimedOut = -1001;
constexpr int CannotFindHost = -1003;
constexpr int CannotConnectToHost = -1004;
constexpr int RedirectToNonExistentLocation = -1010;
constexpr int NotConnectedToInternet = -1009;
constexpr int Unknown = -1;
}  // namespace URLErrorCode

struct URLError {
    int code = URLErrorCode::Unknown;
    std::string message;
};

struct URLResult {
    std::optional<URLResponse> response;  // absent when no answer came
    std::string data;                     // body bytes
    std::optional<URLError> error;
};

}  // namespace kit
