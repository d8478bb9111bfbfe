#pragma once
// WebKit's memory-pressure limits for the web and network processes: a process
// past its limit is ended (a page that sends an endless body, or builds one, would
// otherwise take gigabytes before its load time runs out). Internal to kit/web.
typedef struct _WebKitWebContext WebKitWebContext;

namespace kit::webkit {

// The limits in MB; they take effect for processes started later, so only before
// the first view is made (false after that).
bool setMemoryLimits(unsigned webProcessMB, unsigned networkProcessMB);

// The one web context of the client's views, its web processes under their limit.
WebKitWebContext* sharedWebContext();
// Before the first network session is made.
void limitNetworkProcessMemory();

}  // namespace kit::webkit
