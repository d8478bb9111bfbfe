// kelva-devsite: the local site for the demo and the end-to-end tests.
#include <pthread.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "devsite/config.h"
#include "devsite/site.h"

namespace {

constexpr char kUsage[] = "usage: kelva-devsite [--port N] [--www DIR] [--record FILE]\n"
                          "                     [--write-config FILE] [--base-config FILE]\n"
                          "  --port N            port on 127.0.0.1 (0, the default, picks a free one)\n"
                          "  --www DIR           extra static files\n"
                          "  --record FILE       append every request received as one JSON line\n"
                          "  --write-config FILE write a client configuration pointing at this site\n"
                          "  --base-config FILE  the configuration it starts from (default: the source tree's)\n";

// Exit status 2 marks a usage error; the catch in main uses it for other failures too.
int usage(const std::string& problem) {
    std::cerr << "kelva-devsite: " << problem << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    devsite::Options options;
    int port = 0;
    std::optional<std::string> configFile;
    std::string baseConfig = devsite::defaultBaseConfig();

    // Every option but --help takes the next argument as its value, so "--port" as the last
    // argument is an error.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc) return usage("missing value for " + arg);
        std::string value = argv[++i];
        if (arg == "--port") {
            try {
                // stoi takes leading digits, so "80x" gives 80; no digits or an out-of-range
                // number lands in the catch.
                port = std::stoi(value);
            } catch (...) {
                return usage("bad port " + value);
            }
        } else if (arg == "--www") {
            options.wwwDir = value;
        } else if (arg == "--record") {
            options.recordFile = value;
        } else if (arg == "--write-config") {
            configFile = value;
        } else if (arg == "--base-config") {
            baseConfig = value;
        } else {
            return usage("unknown option " + arg);
        }
    }

    // SIGINT and SIGTERM end the site through a thread that waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask is set before the site and the stopper thread exist, so every thread created
    // afterwards inherits it and SIGINT or SIGTERM stay pending for sigwait instead of ending the
    // process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        devsite::Site site(options);
        // bind returns the port it got, a free one when 0 was asked, or a negative number on
        // failure.
        port = site.bind(port);
        if (port < 0) {
            std::cerr << "kelva-devsite: cannot listen on the requested port\n";
            return 1;
        }
        // Written after binding, so the configuration carries the real port.
        if (configFile) devsite::writeSiteConfig(baseConfig, *configFile, port);
        // endl flushes, so the line shows at once even when stdout is a pipe.
        std::cout << "listening on 127.0.0.1:" << port << std::endl;

        std::thread stopper([&] {
            int signal = 0;
            sigwait(&signals, &signal);
            site.stop();
        });
        site.serve();
        // Wake the waiting thread if the site ended by itself, so it can be joined.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    } catch (const std::exception& e) {
        std::cerr << "kelva-devsite: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
