#pragma once
// A local site on a free port for the length of one test, and a client for it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "devsite/site.h"
#include "devsite/text.h"

namespace devsite {

class SiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        site = std::make_unique<Site>(options());
        port = site->start(0);
        ASSERT_GT(port, 0);
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        client->set_read_timeout(5, 0);
    }
    void TearDown() override { site->stop(); }
    virtual Options options() { return {}; }

    void control(const std::string& path) {
        auto r = client->Post(path);
        ASSERT_TRUE(r) << path;
        ASSERT_EQ(r->status, 200) << path << ": " << r->body;
    }
    void setMode(const std::string& name, const std::string& value) {
        control("/__control/mode?name=" + name + "&value=" + value);
    }
    nlohmann::json requests(const std::string& path = "") {
        auto r = client->Get("/__control/requests" + (path.empty() ? "" : "?path=" + path));
        return r ? nlohmann::json::parse(r->body) : nlohmann::json();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    std::unique_ptr<Site> site;
    int port = 0;
    std::unique_ptr<httplib::Client> client;
};

// A body as the client's site posts lay it out: a leading line break, one part
// per field, and no closing delimiter.
inline const std::string kBoundary = "---------------------------14737809831466499882746641449";
inline const std::string kSeparator = "\r\n--" + kBoundary + "\r\n";
inline const std::string kClientType = "multipart/form-data; boundary=" + kBoundary;

inline std::string clientBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    const std::string& sep = kSeparator;
    std::string body = sep;
    for (const auto& [name, value] : fields)
        body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + sep;
    return body;
}

// Sends raw request text on a new connection; answers everything the site sent
// back before it closed the connection.
inline std::string rawExchange(int port, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    }
    close(fd);
    return answer;
}

}  // namespace devsite
