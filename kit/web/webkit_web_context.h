#pragma once
// The one web context of the client's web views, and WebKit's memory limits for
// the processes behind them (internal to kit/web). A page that grows without end
// (an endless or huge body, a script that keeps what it makes) would otherwise
// take gigabytes before anything ends it: past its limit its web process is
// ended and the view reports the load failed.
typedef struct _WebKitWebContext WebKitWebContext;

namespace kit::webkit {

struct ProcessMemoryLimits {
    unsigned webProcessMB = 1024;
    unsigned networkProcessMB = 2048;
};

// The limits take effect for processes started later: they count only when set
// before the first view is made (false after that).
bool setProcessMemoryLimits(const ProcessMemoryLimits& limits);

// The limits the processes run with (MemoryWatch ends a web process past its own).
const ProcessMemoryLimits& processMemoryLimits();

// Made on first use (main thread), with the web processes' limit; the network
// processes started from then on get theirs. Lives until the process ends.
WebKitWebContext* sharedWebContext();

}  // namespace kit::webkit
