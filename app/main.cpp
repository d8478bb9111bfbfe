// The kelva executable: reads its options, prepares the configuration, the data
// directory and the user defaults, then runs the application loop with
// BNAppDelegate as the application's delegate.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "app/BNAppDelegate.h"
#include "app/test_automation.h"
#include "member/RVQUser.h"
#include "kit/foundation/config.h"
#include "kit/foundation/paths.h"
#include "kit/net/cookie_store.h"
#include "kit/foundation/user_defaults.h"
#include "kit/gtk/desktop_services.h"
#include "kit/gtk/run_application.h"

namespace {

constexpr const char* kUsage =
    "usage: kelva [--config FILE] [--data-dir DIR] [ADDRESS...]\n"
    "  --config FILE    configuration read over the built-in one and $XDG_CONFIG_HOME/kelva/config.json\n"
    "  --data-dir DIR   where the client keeps its data (default $XDG_DATA_HOME/kelva)\n"
    "  --help           print this and exit\n"
    "  --version        print the version and exit\n";

struct Options {
    std::optional<std::string> configFile;
    std::optional<std::string> dataDir;
    std::vector<char*> rest;  // the program name and incoming addresses
    std::optional<int> exitNow;  // --help, --version or a bad option: the status to end with
};

Options readOptions(int argc, char** argv) {
    Options options;
    options.rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            options.exitNow = 0;
            return options;
        } else if (arg == "--version") {
            std::printf("kelva %s\n", KELVA_VERSION);
            options.exitNow = 0;
            return options;
        } else if ((arg == "--config" || arg == "--data-dir") && i + 1 < argc) {
            (arg == "--config" ? options.configFile : options.dataDir) = argv[++i];
        } else if (arg.find("://") != std::string::npos) {
            options.rest.push_back(argv[i]);
        } else {
            std::fputs(kUsage, stderr);
            options.exitNow = 2;
            return options;
        }
    }
    return options;
}

// One running client per data directory: a second launch on the same directory
// hands its addresses to the first, one on another directory runs by itself.
std::string applicationIdFor(const std::optional<std::string>& dataDir) {
    if (!dataDir) return "com.kelva.kelva";
    char hash[32];
    std::snprintf(hash, sizeof hash, "d%016zx", std::hash<std::string>{}(*dataDir));
    return std::string("com.kelva.kelva.") + hash;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = readOptions(argc, argv);
    if (options.exitNow) return *options.exitNow;

    // Read and checked whole here, before the display opens: a fault ends the client.
    kit::Config::loadDefault(options.configFile);
    if (options.dataDir) kit::Paths::setDataDir(*options.dataDir);
    auto& defaults = kit::UserDefaults::standard();
    RVQUser::keepSecretsInKeychain();
    defaults.loadFrom(kit::Paths::dataDir() + "/defaults.json");
    // One cookie store for the client's requests and its pages, kept across launches.
    kit::CookieStore::shared().persistIn(kit::Paths::dataDir() + "/Cookies/cookies.txt");
    int status = kit::gtk::runApplication(
        static_cast<int>(options.rest.size()), options.rest.data(),
        [] {
            kit::gtk::installDesktopServices();
            auto delegate = std::make_shared<BNAppDelegate>();
            if (TestAutomation::requested()) TestAutomation::start();
            return delegate;
        },
        applicationIdFor(options.dataDir),
        // The device identifier goes into the user agent of the first page load;
        // its keyring read runs while the display opens instead of before that load.
        [] { RVQUser::readUUIDAhead(); });
    defaults.synchronize();
    return status;
}
