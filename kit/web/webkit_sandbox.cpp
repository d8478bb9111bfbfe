#include "kit/web/webkit_sandbox.h"

#include <glib.h>
#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"

namespace kit::webkit {
namespace {
constexpr const char* sandboxOffVariable = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";
}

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

void keepSandboxWherePossible() {
    if (g_getenv(sandboxOffVariable)) {
        log("web: WebKit sandbox off, as asked by %@", std::string(sandboxOffVariable));
        return;
    }
    std::string reason;
    if (bubblewrapStarts("bwrap", reason)) return;
    log("web: WebKit sandbox off: bubblewrap cannot start (%@); pages still run in their own processes", reason);
    g_setenv(sandboxOffVariable, "1", TRUE);
}

}  // namespace kit::webkit
