#include "kit/web/webkit_memory_limits.h"

#include <webkit/webkit.h>

#include <atomic>

namespace kit::webkit {
namespace {

// Far above what a mobile site's page needs, far below what takes the machine down.
std::atomic<unsigned> webLimitMB{1024}, networkLimitMB{1024};
std::atomic<bool> applied{false};

WebKitMemoryPressureSettings* settingsFor(unsigned megabytes) {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, megabytes);
    // WebKit frees caches from a third and a half of the limit, and ends the
    // process at the limit itself (by default it never does); checked every second.
    webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(settings, 1.0);
    return settings;
}

}  // namespace

bool setMemoryLimits(unsigned webProcessMB, unsigned networkProcessMB) {
    if (applied) return false;
    webLimitMB = webProcessMB;
    networkLimitMB = networkProcessMB;
    return true;
}

WebKitWebContext* sharedWebContext() {
    static WebKitWebContext* context = [] {
        applied = true;
        WebKitMemoryPressureSettings* settings = settingsFor(webLimitMB);
        auto* made = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", settings, nullptr));
        webkit_memory_pressure_settings_free(settings);
        return made;
    }();
    return context;
}

void limitNetworkProcessMemory() {
    static const bool done = [] {
        applied = true;
        WebKitMemoryPressureSettings* settings = settingsFor(networkLimitMB);
        webkit_network_session_set_memory_pressure_settings(settings);
        webkit_memory_pressure_settings_free(settings);
        return true;
    }();
    (void)done;
}

}  // namespace kit::webkit
