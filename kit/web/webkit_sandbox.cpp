#include "kit/web/webkit_sandbox.h"

#include <glib.h>
#include <cstring>
#include <future>
#include <utility>
#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"

namespace kit::webkit {
namespace {
constexpr const char* sandboxOffVariable = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

struct CheckAnswer {
    bool starts = false;
    std::string reason;
};

CheckAnswer checkBubblewrap() {
    CheckAnswer answer;
    answer.starts = bubblewrapStarts("bwrap", answer.reason);
    return answer;
}

// The check started at launch; empty when none was.
std::future<CheckAnswer>& pendingCheck() {
    static std::future<CheckAnswer> check;
    return check;
}

// WebKit keeps its sandbox unless the variable holds something other than "0".
bool turnedOffAlready() {
    const char* value = g_getenv(sandboxOffVariable);
    return value && std::strcmp(value, "0") != 0;
}

}  // namespace

bool bubblewrapStarts(const std::string& bubblewrap, std::string& reason) {
    GCharOwner program(g_find_program_in_path(bubblewrap.c_str()));
    if (!program) {
        reason = bubblewrap + " not found";
        return false;
    }
    // Every namespace bubblewrap can make, and a fresh /proc and /dev, as a
    // web process's sandbox has.
    const char* argv[] = {program.get(), "--ro-bind", "/",    "/",    "--proc", "/proc", "--dev", "/dev",
                          "--unshare-all", "--die-with-parent", "--",   "true", nullptr};
    gchar* errorOutput = nullptr;
    gint status = 0;
    GError* error = nullptr;
    bool spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                                nullptr, nullptr, &errorOutput, &status, &error);
    GCharOwner errorText(errorOutput);
    if (!spawned) {
        reason = error ? error->message : "bubblewrap did not start";
        g_clear_error(&error);
        return false;
    }
    if (!g_spawn_check_wait_status(status, &error)) {
        std::string said = errorText ? g_strstrip(errorText.get()) : "";
        reason = !said.empty() ? said : error ? error->message : "bubblewrap failed";
        g_clear_error(&error);
        return false;
    }
    return true;
}

void startSandboxCheck() {
    if (g_getenv(sandboxOffVariable)) return;
    // Set now, while no other thread reads the environment: turning the sandbox
    // off later only replaces the value, and the environment does not move.
    g_setenv(sandboxOffVariable, "0", TRUE);
    pendingCheck() = std::async(std::launch::async, checkBubblewrap);
}

void keepSandboxWherePossible() {
    std::future<CheckAnswer> started = std::move(pendingCheck());
    if (turnedOffAlready()) {
        log("web: WebKit sandbox off, as asked by %@", std::string(sandboxOffVariable));
        return;
    }
    CheckAnswer answer = started.valid() ? started.get() : checkBubblewrap();
    if (answer.starts) return;
    log("web: WebKit sandbox off: bubblewrap cannot start (%@); pages still run in their own processes",
        answer.reason);
    g_setenv(sandboxOffVariable, "1", TRUE);
}

void settleSandboxBeforeFirstProcess() {
    static const bool settled = (keepSandboxWherePossible(), true);
    (void)settled;
}

}  // namespace kit::webkit
