#include "kit/web/webkit_web_context.h"

#include <webkit/webkit.h>
#include "kit/web/webkit_sandbox.h"

namespace kit::webkit {
namespace {

ProcessMemoryLimits& chosenLimits() {
    static ProcessMemoryLimits limits;
    return limits;
}

bool& contextMade() {
    static bool made = false;
    return made;
}

// WebKit frees its caches from a third and from half of the limit, and ends the
// process at the limit itself (by default it never does). It looks every second:
// a local site can send hundreds of megabytes in the default 30 s.
WebKitMemoryPressureSettings* pressureSettings(unsigned megabytes) {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, megabytes);
    webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(settings, 1.0);
    return settings;
}

}  // namespace

bool setProcessMemoryLimits(const ProcessMemoryLimits& limits) {
    if (contextMade()) return false;
    chosenLimits() = limits;
    return true;
}

const ProcessMemoryLimits& processMemoryLimits() { return chosenLimits(); }

WebKitWebContext* sharedWebContext() {
    static WebKitWebContext* context = [] {
        contextMade() = true;
        // WebKit reads whether to sandbox as it makes its first process.
        settleSandboxBeforeFirstProcess();
        WebKitMemoryPressureSettings* network = pressureSettings(chosenLimits().networkProcessMB);
        webkit_network_session_set_memory_pressure_settings(network);
        webkit_memory_pressure_settings_free(network);
        WebKitMemoryPressureSettings* web = pressureSettings(chosenLimits().webProcessMB);
        auto* made = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", web, nullptr));
        webkit_memory_pressure_settings_free(web);
        return made;
    }();
    return context;
}

}  // namespace kit::webkit
