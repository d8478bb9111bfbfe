#pragma once
// The process-wide curl state behind the loader and the cookie store
// (internal to kit/net).
#include <curl/curl.h>

#include <memory>

namespace kit::net {

// curl_global_init once, then one share handle holding the cookie jar and the
// DNS cache, locked for use from any thread. Lives until the process ends.
CURLSH* sharedCurlHandle();
// Whether the share exists yet. Before it does, curl is not even loaded
// (kit/net/curl_library.cpp) and the cookie jar holds nothing.
bool sharedCurlHandleMade();

// An easy handle joined to the shared cookie jar.
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
EasyHandle makeSharedEasyHandle();

}  // namespace kit::net
