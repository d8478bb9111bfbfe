#pragma once
// The local site: a small HTTP server on the loopback address that stands in
// for the community site and for the QQ, sharing, push and statistics services.
// It serves on 127.0.0.1; requests whose Host is "localhost:PORT" get the pages
// of a foreign site instead. See README.md for paths, modes and the record.
#include <memory>
#include <optional>
#include <string>

namespace devsite {

class State;
class Recorder;

struct Options {
    std::string siteDir;                    // built-in pages; empty: the source tree's devsite/www
    std::optional<std::string> wwwDir;      // extra static files
    std::optional<std::string> recordFile;  // one JSON line per request
};

class Site {
public:
    explicit Site(Options options = {});  // throws when a built-in page is missing
    ~Site();

    int bind(int port);       // 0 picks a free port; returns the port, -1 on failure
    void serve();             // blocks until stop()
    int start(int port = 0);  // bind, then serve on a thread of its own
    void stop();

    int port() const;
    State& state();
    Recorder& recorder();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace devsite
