/*
 * Makes one curl share per process, on first use, that holds the cookie jar and the DNS cache for
 * every easy handle made through makeSharedEasyHandle. curl_global_init runs before the share is
 * made. Each kind of shared data has its own mutex, which curl takes and releases through lockData
 * and unlockData. shareMade flips to true only once the share exists, so sharedCurlHandleMade can
 * report that without making it.
 */
#include "kit/net/curl_share.h"

#include <array>
#include <atomic>
#include <mutex>

namespace kit::net {
namespace {

struct Share {
    CURLSH* handle = nullptr;
    // Indexed by curl_lock_data; CURL_LOCK_DATA_LAST bounds the kinds curl can ask to lock.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

// The access mode is ignored: shared and single access both take the mutex exclusively.
void lockData(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Share*>(user)->locks[data].lock();
}

void unlockData(CURL*, curl_lock_data data, void* user) { static_cast<Share*>(user)->locks[data].unlock(); }

Share* makeShare() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Never freed: detached transfers may still use it while the process exits.
    auto* share = new Share;
    share->handle = curl_share_init();
    curl_share_setopt(share->handle, CURLSHOPT_LOCKFUNC, lockData);
    curl_share_setopt(share->handle, CURLSHOPT_UNLOCKFUNC, unlockData);
    curl_share_setopt(share->handle, CURLSHOPT_USERDATA, share);
    curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    return share;
}

// Atomic so any thread can ask whether the share exists without making it.
std::atomic<bool> shareMade{false};

}  // namespace

CURLSH* sharedCurlHandle() {
    // A function-local static runs its initializer once, even when several threads call this at
    // the same time.
    static Share* share = [] {
        Share* made = makeShare();
        shareMade = true;
        return made;
    }();
    return share->handle;
}

bool sharedCurlHandleMade() { return shareMade; }

EasyHandle makeSharedEasyHandle() {
    CURLSH* share = sharedCurlHandle();
    EasyHandle easy(curl_easy_init());
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, share);
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");  // cookie engine on, no file
    return easy;
}

}  // namespace kit::net
