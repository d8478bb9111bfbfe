#include "devsite/site.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "devsite/accepted_connections.h"
#include "devsite/recorder.h"
#include "devsite/routes.h"
#include "devsite/state.h"
#include "devsite/text.h"

namespace devsite {
namespace {

// httplib parses multipart bodies itself, keeps no raw bytes and refuses a body
// without the closing delimiter, which is what the client sends. It also refuses
// a POST with no length field, which HTTP reads as an empty body. So before the
// body is read the request is made plain for it, and given back to the handlers
// as it was sent.
constexpr char kHiddenType[] = "X-Devsite-Content-Type";
constexpr char kAddedLength[] = "X-Devsite-Added-Length";

void disguise(httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    if (type.rfind("multipart/", 0) == 0) {
        req.headers.erase("Content-Type");
        req.headers.emplace("Content-Type", "application/octet-stream");
        req.headers.emplace(kHiddenType, type);
    }
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
        req.headers.emplace("Content-Length", "0");
        req.headers.emplace(kAddedLength, "1");
    }
}

void undisguise(httplib::Request& req) {
    if (req.has_header(kHiddenType)) {
        std::string type = req.get_header_value(kHiddenType);
        req.headers.erase(kHiddenType);
        req.headers.erase("Content-Type");
        req.headers.emplace("Content-Type", type);
    }
    if (req.has_header(kAddedLength)) {
        req.headers.erase(kAddedLength);
        req.headers.erase("Content-Length");
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("the local site cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

Files::Files(const std::string& dir) {
    for (const char* name : {"page.html", "bridge.html", "foreign.html", "consent.html", "site.js", "style.css",
                             "versioninfo.xml", "avatar.png", "huge.png", "large.png", "site.css"})
        byName[name] = readFile(dir + "/" + name);
    // The bodies of the site's pages, by the name "pages/NAME.html".
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/pages"))
        if (entry.path().extension() == ".html")
            byName["pages/" + entry.path().filename().string()] = readFile(entry.path().string());
}

struct Site::Impl {
    Options options;
    Files files;
    State state;
    Recorder recorder;
    Router router;
    httplib::Server server;
    int port = -1;
    std::thread thread;

    explicit Impl(Options o)
        : options(std::move(o)), files(options.siteDir.empty() ? KELVA_DEVSITE_DIR : options.siteDir),
          recorder(options.recordFile) {
        addControlRoutes(router);
        addPageRoutes(router);
        addPictureRoutes(router);
        addOAuthRoutes(router);
        addShareRoutes(router);  // before the catch-all sinks of the posts
        addPostRoutes(router);
        // WebKit keeps several connections open; don't let idle ones starve the pool.
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server.set_keep_alive_timeout(2);
        server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
            disguise(const_cast<httplib::Request&>(req));
            return httplib::Server::HandlerResponse::Unhandled;
        });
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            handle(const_cast<httplib::Request&>(req), res);
        };
        server.Get(".*", handler);
        server.Post(".*", handler);
        server.Put(".*", handler);
        server.Delete(".*", handler);
        server.Options(".*", handler);
        server.Patch(".*", handler);
    }

    void handle(httplib::Request& req, httplib::Response& res) {
        undisguise(req);
        bool control = req.path.rfind("/__control/", 0) == 0;
        if (!control) recorder.add(req);
        Exchange x{req, res, state, recorder, files, port};
        if (!control && req.path != "/__report" && x.onForeignHost()) return foreignPage(x);
        std::string method = req.method == "HEAD" ? "GET" : req.method;
        if (const Handler* h = router.find(method, req.path)) return (*h)(x);
        if (method == "GET" && options.wwwDir && staticFile(x, *options.wwwDir)) return;
        res.status = 404;
        x.text("未找到：" + req.path + "\n");
    }
};

Site::Site(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Site::~Site() { stop(); }

int Site::bind(int port) {
    // A connection closed on purpose (answerNothing) must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (port == 0) impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    else impl_->port = impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
    return impl_->port;
}

void Site::serve() { impl_->server.listen_after_bind(); }

int Site::start(int port) {
    if (bind(port) < 0) return -1;
    // The socket listens from bind on, so requests made now wait in its backlog.
    impl_->thread = std::thread([this] { serve(); });
    return impl_->port;
}

void Site::stop() {
    impl_->state.releaseHeld();
    impl_->server.stop();
    // Clients keep idle connections open; the site stops without waiting them out.
    endAcceptedConnections(impl_->port);
    if (impl_->thread.joinable()) impl_->thread.join();
}

int Site::port() const { return impl_->port; }
State& Site::state() { return impl_->state; }
Recorder& Site::recorder() { return impl_->recorder; }

}  // namespace devsite
