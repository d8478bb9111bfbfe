#pragma once
// An HTTP server on 127.0.0.1 for tests: routes set up before it starts, every
// request recorded as it arrived (raw target, header fields, body bytes). It
// stops at once, also while a client keeps a connection open.
#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kit::testing {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query exactly as sent
    httplib::Headers headers;
    std::string body;                     // empty for multipart bodies: httplib takes them apart
    httplib::MultipartFormDataMap files;  // ... into these

    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
};

class LoopbackServer {
public:
    explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& pathAndQuery) const { return "http://" + host() + pathAndQuery; }

    std::vector<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;
    std::size_t requestCount() const;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

// A loopback port that nothing listens on: connections to it are refused.
int closedPort();

}  // namespace kit::testing
