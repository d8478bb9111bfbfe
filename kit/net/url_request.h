#pragma once
// URL requests and responses.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

enum class CachePolicy { UseProtocolCachePolicy, ReloadIgnoringLocalAndRemoteCacheData };

struct URLRequest {
    // The most an answer's body may hold: a text answer (the default) or a picture.
    // A larger declared length is refused before the body comes; a body that grows
    // past it is cut off and fails as a lost connection.
    static constexpr std::size_t kTextAnswerBytes = std::size_t{1} << 20;
    static constexpr std::size_t kPictureAnswerBytes = std::size_t{20} << 20;

    std::string url;
    std::string method = "GET";
    HeaderFields headers;  // in the order they were added
    std::string body;      // raw bytes
    double timeoutSeconds = 60;
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;
    std::size_t maxAnswerBytes = kTextAnswerBytes;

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
constexpr int NetworkConnectionLost = -1005;
constexpr int RedirectToNonExistentLocation = -1010;
constexpr int NotConnectedToInternet = -1009;
constexpr int DataLengthExceedsMaximum = -1103;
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
