#pragma once
// How the shared URL cache decides what to keep and what to answer
// (internal to kit/net).
#include <chrono>
#include <optional>

#include "kit/net/url_request.h"

namespace kit::net {

using Clock = std::chrono::steady_clock;

// How long an answer to this request stays fresh, or absent when it must not
// be kept (no-store, no-cache, no freshness information, not a plain 200 GET).
std::optional<std::chrono::seconds> freshnessLifetime(const URLRequest& request, const URLResponse& response);

// Whether the cache may answer this request at all.
bool mayAnswerFromCache(const URLRequest& request);

// The cache's store (the public URLCache only clears and counts it).
std::optional<URLResult> cachedResult(const URLRequest& request, Clock::time_point now = Clock::now());
void storeResult(const URLRequest& request, const URLResult& result, Clock::time_point now = Clock::now());

}  // namespace kit::net
