#include "kit/net/url_loader.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <thread>

#include "kit/foundation/queue.h"
#include "kit/net/cookie_changes.h"
#include "kit/net/curl_share.h"
#include "kit/net/url.h"
#include "kit/net/url_cache_rules.h"

namespace kit {
namespace net {
namespace {

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

std::atomic<bool> abandoned{false};

// curl calls this often during a transfer, and about once a second while it waits.
int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return abandoned.load(std::memory_order_relaxed) ? 1 : 0;
}

// Header fields of one answer, all told: far more than any real answer sends.
constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

struct Transfer {
    std::size_t maxBodyBytes = 0;
    URLResponse response;
    std::string body;
    std::size_t headerBytes = 0;
    bool tooLong = false;  // the body or the header fields passed their limit
};

// Returning less than was given makes curl end the transfer (CURLE_WRITE_ERROR).
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (size * count > t->maxBodyBytes - t->body.size()) {
        t->tooLong = true;
        return 0;
    }
    t->body.append(data, size * count);
    return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->headerBytes += size * count;
    if (t->headerBytes > kMaxHeaderBytes) {
        t->tooLong = true;
        return 0;
    }
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new status line: the fields of an earlier answer (redirect, 100) go.
        t->response.headers.clear();
        return size * count;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return size * count;
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return size * count;
}

URLError errorFor(CURLcode code, long osErrno, bool tooLong) {
    // An answer that would not end within its limit reads as a connection that broke.
    if (tooLong) return URLError{URLErrorCode::NetworkConnectionLost, "the answer passed its size limit"};
    int mapped = URLErrorCode::Unknown;
    switch (code) {
    case CURLE_FILESIZE_EXCEEDED: mapped = URLErrorCode::DataLengthExceedsMaximum; break;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: mapped = URLErrorCode::BadURL; break;
    case CURLE_OPERATION_TIMEDOUT: mapped = URLErrorCode::TimedOut; break;
    case CURLE_COULDNT_RESOLVE_HOST: mapped = URLErrorCode::CannotFindHost; break;
    case CURLE_COULDNT_CONNECT:
        mapped = osErrno == ENETUNREACH || osErrno == ENETDOWN ? URLErrorCode::NotConnectedToInternet
                                                               : URLErrorCode::CannotConnectToHost;
        break;
    case CURLE_ABORTED_BY_CALLBACK: mapped = URLErrorCode::Cancelled; break;
    default: break;
    }
    return URLError{mapped, curl_easy_strerror(code)};
}

URLResult perform(const URLRequest& request) {
    if (abandoned.load()) return URLResult{{}, {}, URLError{URLErrorCode::Cancelled, "the client is quitting"}};
    auto easy = makeSharedEasyHandle();
    CURL* c = easy.get();
    Transfer transfer;
    transfer.maxBodyBytes = request.maxAnswerBytes;
    // Non-ASCII text goes out as UTF-8 escapes (curl would send the raw bytes).
    const std::string address = URL::escaped(request.url);
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    // Only the web's own schemes: an address must never reach a file or another protocol.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A declared length past the limit is refused before any of the body comes.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxAnswerBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    if (request.timeoutSeconds > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(request.timeoutSeconds * 1000)));

    if (request.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method == "POST" || !request.body.empty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        }
    }

    curl_slist* raw = nullptr;
    for (const auto& [name, value] : request.headers) {
        // "Name;" is curl's way of sending a field with an empty value.
        auto line = value.empty() ? name + ";" : name + ": " + value;
        raw = curl_slist_append(raw, line.c_str());
    }
    raw = curl_slist_append(raw, "Expect:");  // no 100-continue round trip
    if (request.cachePolicy == CachePolicy::ReloadIgnoringLocalAndRemoteCacheData) {
        if (!request.valueForHeader("Cache-Control")) raw = curl_slist_append(raw, "Cache-Control: no-cache");
        if (!request.valueForHeader("Pragma")) raw = curl_slist_append(raw, "Pragma: no-cache");
    }
    HeaderList headers(raw);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CURLcode code = curl_easy_perform(c);
    URLResult result;
    if (code != CURLE_OK) {
        long osErrno = 0;
        curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osErrno);
        result.error = errorFor(code, osErrno, transfer.tooLong);
        return result;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &transfer.response.statusCode);
    char* effective = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
    transfer.response.url = effective ? effective : request.url;
    result.response = std::move(transfer.response);
    result.data = std::move(transfer.body);
    return result;
}

}  // namespace
}  // namespace net

URLResult URLLoader::sendSynchronous(const URLRequest& request) {
    if (auto cached = net::cachedResult(request)) return *cached;
    auto result = net::perform(request);
    // The answer may have set cookies, which the web views must see too.
    net::noteCookieChanges();
    net::storeResult(request, result);
    return result;
}

void URLLoader::abandonAll() { net::abandoned.store(true); }

void URLLoader::sendAsynchronous(const URLRequest& request, std::function<void(const URLResult&)> completion) {
    // A thread of its own: a slow server must not hold up the shared background queue.
    std::thread([request, completion = std::move(completion)]() mutable {
        auto result = std::make_shared<URLResult>(sendSynchronous(request));
        MainQueue::async([result, completion = std::move(completion)] {
            if (completion) completion(*result);
        });
    }).detach();
}

}  // namespace kit
