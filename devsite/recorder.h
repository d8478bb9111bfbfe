#pragma once
// The record of every request the site received (control requests aside): kept
// in memory for GET /__control/requests and, with --record FILE, appended to the
// file as one JSON line each:
//   {"method":"POST","path":"/member/post.php","query":"action=post_applogin",
//    "headers":{"Host":"127.0.0.1:8080",...},"body":"<base64>"}
// path and query are as sent (not decoded), without the "?"; header names keep
// their case, repeated fields are joined with ", ".
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
}

namespace devsite {

class Recorder {
public:
    explicit Recorder(const std::optional<std::string>& file = std::nullopt);

    void add(const httplib::Request& request);
    static nlohmann::ordered_json entry(const httplib::Request& request);

    // Every entry, or those with this exact path.
    nlohmann::ordered_json entries(const std::optional<std::string>& path = std::nullopt) const;
    void clear();  // the in-memory record only; the file keeps everything

private:
    mutable std::mutex mutex_;
    std::vector<nlohmann::ordered_json> entries_;
    std::ofstream file_;
};

}  // namespace devsite
