#pragma once
// Our own watch on the size of a view's web process (internal to kit/web).
// WebKit's memory-pressure check (webkit_web_context.cpp) does not end a page
// reliably: a page that keeps its process busy, such as an endless body, grew
// past twice its limit. Here the UI process reads the web process's resident
// size about once a second and ends the process past the web processes' limit.
#include <functional>
#include <memory>
#include <optional>

typedef struct _WebKitWebView WebKitWebView;

namespace kit::webkit {

// A process's resident size in KiB (VmRSS of /proc/<pid>/status); nothing once
// the process has gone.
std::optional<long> residentKiB(int pid);

class MemoryWatch {
public:
    // `view` outlives the watch. `exceeded` runs after the view's web process was
    // ended for passing the limit; it may destroy the watch.
    MemoryWatch(WebKitWebView* view, std::function<void()> exceeded);
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    // A new page has come, maybe in another process: asks the page which one
    // and watches that.
    void pageCommitted();
    // The view's process has ended: nothing to watch until the next page.
    void processEnded();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace kit::webkit
