#pragma once
// Loading over libcurl, with the shared cookie store and URL cache.
#include <functional>
#include "kit/net/url_request.h"

namespace kit::URLLoader {
// Blocks the calling thread (any thread).
URLResult sendSynchronous(const URLRequest& request);
// Runs on a worker; the completion runs on the main queue.
void sendAsynchronous(const URLRequest& request, std::function<void(const URLResult&)> completion);
// The process is quitting: every transfer under way ends within about a second
// and every later one fails at once, both as cancelled. Safe from any thread.
void abandonAll();
}  // namespace kit::URLLoader
