#pragma once
// Inside the site: one exchange (request, response and the site's shared
// parts), the table of handlers, and the groups of endpoints that fill it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <httplib.h>

namespace devsite {

class State;
class Recorder;

// The built-in pages and files, read once at start.
struct Files {
    explicit Files(const std::string& dir);
    std::map<std::string, std::string> byName;
    const std::string& operator[](const std::string& name) const { return byName.at(name); }
};

struct Exchange {
    const httplib::Request& req;
    httplib::Response& res;
    State& state;
    Recorder& recorder;
    const Files& files;
    int port;

    std::string host() const;         // as the client addressed us: the Host field
    std::string siteHost() const;     // "127.0.0.1:PORT"
    std::string foreignHost() const;  // "localhost:PORT"
    bool onForeignHost() const;
    std::string param(const std::string& name) const { return req.get_param_value(name); }

    void html(const std::string& text) { res.set_content(text, "text/html; charset=utf-8"); }
    void json(const std::string& text) { res.set_content(text, "application/json; charset=utf-8"); }
    void text(const std::string& text) { res.set_content(text, "text/plain; charset=utf-8"); }
    // A page template with {{name}} fields filled, plus the shared style and script.
    std::string render(const std::string& name, std::map<std::string, std::string> fields) const;
    // Closes the connection without sending a byte, as a site that went away.
    void answerNothing();
    // A site that accepted the request and never answers: holds the connection
    // (up to two minutes, or until the held connections are let go), then closes it.
    void stall();
    // A site that answers one byte a second: the text, slowly, while it is held.
    void drip(const std::string& text, const std::string& type);
};

using Handler = std::function<void(Exchange&)>;

class Router {
public:
    // method "*" matches any; a path ending in "/*" matches everything below it.
    void add(const std::string& method, const std::string& path, Handler handler);
    const Handler* find(const std::string& method, const std::string& path) const;

private:
    struct Route {
        std::string method, path;
        Handler handler;
    };
    std::vector<Route> routes_;
};

void addControlRoutes(Router& router);
void addPageRoutes(Router& router);
void addPictureRoutes(Router& router);
void addOAuthRoutes(Router& router);
void addPostRoutes(Router& router);
void addShareRoutes(Router& router);

// The foreign site's page, for any request on the foreign host.
void foreignPage(Exchange& x);
// A file below the --www folder, if there is one.
bool staticFile(Exchange& x, const std::string& wwwDir);

}  // namespace devsite
