/*
 * Per-request helpers of Exchange and the route lookup of Router. A handler gets an Exchange
 * bundling the request and response with the shared state, recorder and files; render fills page
 * templates, while stall, drip and answerNothing give slow, trickled or absent answers. Router
 * keeps routes in the order they were added and returns the first that fits.
 */
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

#include "devsite/routes.h"
#include "devsite/state.h"
#include "devsite/text.h"

namespace devsite {

std::string Exchange::host() const {
    std::string h = req.get_header_value("Host");
    return h.empty() ? siteHost() : h;
}

std::string Exchange::siteHost() const { return "127.0.0.1:" + std::to_string(port); }
std::string Exchange::foreignHost() const { return "localhost:" + std::to_string(port); }

bool Exchange::onForeignHost() const {
    std::string h = req.get_header_value("Host");
    return h.substr(0, h.find(':')) == "localhost";
}

// fields is a copy and emplace leaves keys already there, so a caller's value for "host" or any
// other default wins; placeholders with no field stay in the text.
std::string Exchange::render(const std::string& name, std::map<std::string, std::string> fields) const {
    fields.emplace("host", host());
    fields.emplace("site", siteHost());
    fields.emplace("foreign", foreignHost());
    fields.emplace("path", htmlEscape(req.target));
    fields.emplace("style", files["style.css"]);
    fields.emplace("script", files["site.js"]);
    std::string text = files[name];
    for (const auto& [key, value] : fields) text = replaceAll(std::move(text), "{{" + key + "}}", value);
    return text;
}

void Exchange::stall() {
    state.hold(120);
    answerNothing();
}

void Exchange::drip(const std::string& text, const std::string& type) {
    State* site = &state;
    // The provider keeps a copy of the text and a pointer to the state, since it runs after drip
    // returns; it writes one byte per call and calls hold(1) before every byte but the first,
    // ending the answer when hold returns false.
    res.set_content_provider(text.size(), type, [site, text](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0 && !site->hold(1)) return false;
        return sink.write(text.data() + offset, 1);
    });
}

void Exchange::answerNothing() {
    // httplib keeps the socket to itself: find it by the two ports of this
    // connection and shut it down, so the client sees the connection close
    // before a single byte of an answer.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        sockaddr_in local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        // Entries "." and ".." read as 0 and are skipped with stdin, stdout and stderr by fd <= 2;
        // both ports must match, so other connections on the same server port are left alone.
        if (fd <= 2 || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 || local.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

void Router::add(const std::string& method, const std::string& path, Handler handler) {
    routes_.push_back({method, path, std::move(handler)});
}

const Handler* Router::find(const std::string& method, const std::string& path) const {
    for (const auto& r : routes_) {
        if (r.method != "*" && r.method != method) continue;
        bool below =
            r.path.size() > 1 && r.path.ends_with("/*") && path.rfind(r.path.substr(0, r.path.size() - 1), 0) == 0;
        if (r.path == path || below) return &r.handler;
    }
    return nullptr;
}

}  // namespace devsite
