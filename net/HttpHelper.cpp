/*
 * Builds kit::URLRequest values for three request kinds and sends them through kit::URLLoader,
 * either blocking or with a completion: a GET with a query string, a URL-encoded form POST, and a
 * multipart POST. The static one-call forms make a fresh helper with create and forward to the
 * matching member form. Each member form builds a request and passes it to sendRequest or
 * sendAsyncRequest. Those two store the loader's response and error on the helper, then answer the
 * body, which is absent whenever an error came back. The property-driven path reads url_, method_,
 * formParams_ and fileParams_ in requestFromProperties, where a non-empty file list forces a
 * multipart POST whatever method_ says.
 */
#include "net/HttpHelper.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/foundation/log.h"
#include "kit/foundation/text.h"
#include "kit/net/url_loader.h"

namespace {

// Only GET requests get this timeout; both POST builders leave the request's own timeout
// untouched.
constexpr double kGetTimeoutSeconds = 10.0;

// Uppercases ASCII only, so method checks accept "get" or "Post"; every other byte passes
// unchanged.
std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// ASCII with lossy conversion: each character outside ASCII becomes one "?".
std::string lossyAscii(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        // A lead byte and all its following continuation bytes (10xxxxxx) collapse to one "?",
        // e.g. "é" stored as C3 A9 becomes a single "?".
        out += '?';
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return out;
}

// Answers absent for a missing path, a directory, a failed open or a read error; an empty file
// answers an empty string. The error_code overload keeps is_regular_file from throwing, and binary
// mode keeps the bytes as stored.
std::optional<std::string> readWholeFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

// Only '/' separates: "a/b/c.png" gives "c.png", a path with no slash comes back whole.
std::string lastPathComponent(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Any error discards the data, even data that was received.
std::optional<std::string> bodyOf(const kit::URLResult& result) {
    if (result.error) return std::nullopt;
    return result.data;
}

}  // namespace

// The constructor is private, so make_shared cannot reach it and new is used directly. Every
// helper must live in a shared_ptr, because sendAsyncRequest calls shared_from_this.
std::shared_ptr<HttpHelper> HttpHelper::create() { return std::shared_ptr<HttpHelper>(new HttpHelper); }

// One-call forms.

std::optional<std::string> HttpHelper::sendGetRequestToURL(const std::string& url, const HttpParams& params) {
    return create()->sendGetRequest(url, params);
}

void HttpHelper::sendAsyncGetRequestToURL(const std::string& url, const HttpParams& params, CompletionHandler handler) {
    // Nothing else holds this temporary helper; the capture in sendAsyncRequest keeps it alive
    // until the completion runs.
    create()->sendAsyncGetRequest(url, params, std::move(handler));
}

std::optional<std::string> HttpHelper::sendPostRequestToURL(const std::string& url, const HttpParams& params) {
    return create()->sendPostRequest(url, params);
}

void HttpHelper::sendAsyncPostRequestToURL(const std::string& url, const HttpParams& params,
                                           CompletionHandler handler) {
    create()->sendAsyncPostRequest(url, params, std::move(handler));
}

std::optional<std::string> HttpHelper::sendPostRequestToURL(const std::string& url, const HttpParams& params,
                                                            const HttpParams& files) {
    return create()->sendPostRequest(url, params, files);
}

void HttpHelper::sendAsyncPostRequestToURL(const std::string& url, const HttpParams& params, const HttpParams& files,
                                           CompletionHandler handler) {
    create()->sendAsyncPostRequest(url, params, files, std::move(handler));
}

// The same on this helper.

std::optional<std::string> HttpHelper::sendGetRequest(const std::string& url, const HttpParams& params) {
    return sendRequest(buildGetRequestToURL(url, params));
}

void HttpHelper::sendAsyncGetRequest(const std::string& url, const HttpParams& params, CompletionHandler handler) {
    sendAsyncRequest(buildGetRequestToURL(url, params), std::move(handler));
}

std::optional<std::string> HttpHelper::sendPostRequest(const std::string& url, const HttpParams& params) {
    return sendRequest(buildPostRequestToURL(url, params));
}

void HttpHelper::sendAsyncPostRequest(const std::string& url, const HttpParams& params, CompletionHandler handler) {
    sendAsyncRequest(buildPostRequestToURL(url, params), std::move(handler));
}

std::optional<std::string> HttpHelper::sendPostRequest(const std::string& url, const HttpParams& params,
                                                       const HttpParams& files) {
    return sendRequest(buildPostRequestToURL(url, params, files));
}

void HttpHelper::sendAsyncPostRequest(const std::string& url, const HttpParams& params, const HttpParams& files,
                                      CompletionHandler handler) {
    sendAsyncRequest(buildPostRequestToURL(url, params, files), std::move(handler));
}

// Builders.

std::optional<std::string> HttpHelper::getParamStringFromParams(const HttpParams& params) {
    // For no parameters, GET adds no "?" and a form POST sends an empty body.
    if (params.empty()) return std::nullopt;
    std::string joined;
    // Each pair adds "&key=value" and substr(1) drops the first "&": {{"a","1"},{"b","2"}} gives
    // "&a=1&b=2" and then "a=1&b=2". Duplicate keys stay as given.
    for (const auto& [key, value] : params) joined += kit::format("&%@=%@", key, value);
    return joined.substr(1);
}

kit::URLRequest HttpHelper::buildGetRequestToURL(const std::string& url, const HttpParams& params) {
    kit::URLRequest request;
    request.url = url;
    if (auto query = getParamStringFromParams(params)) request.url += kit::format("?%@", *query);
    // Ignores every cache, so each GET reaches the server.
    request.cachePolicy = kit::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
    request.timeoutSeconds = kGetTimeoutSeconds;
    return request;
}

kit::URLRequest HttpHelper::buildPostRequestToURL(const std::string& url, const HttpParams& params) {
    kit::URLRequest request;
    request.url = url;
    request.method = "POST";
    // The body is converted before it is measured, so Content-Length counts the bytes sent: "n=é"
    // becomes "n=?", which is 3 bytes.
    request.body = lossyAscii(getParamStringFromParams(params).value_or(""));
    request.setValue(kit::format("%d", static_cast<int>(request.body.size())), "Content-Length");
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    return request;
}

kit::URLRequest HttpHelper::buildPostRequestToURL(const std::string& url, const HttpParams& params,
                                                  const HttpParams& files) {
    // Each delimiter starts with CRLF, which ends the previous part's bytes without altering them;
    // the first part also opens with this CRLF.
    const std::string delimiter = kit::format("\r\n--%@\r\n", kBoundary);
    std::string body;
    for (const auto& [name, path] : files) {
        auto bytes = readWholeFile(path);
        // An unreadable file is logged and skipped, and the request still goes out without that
        // part.
        if (!bytes) {
            kit::log("Error: error loading file: %@", path);
            continue;
        }
        body += delimiter;
        body += kit::format("Content-Disposition: form-data; name=\"%@\"; filename=\"%@\"\r\n", name,
                            lastPathComponent(path));
        body += "Content-Type: application/octet-stream\r\n\r\n";
        body += *bytes;
    }
    // Plain fields follow all file parts, each list in its own order.
    for (const auto& [name, value] : params) {
        body += delimiter;
        body += kit::format("Content-Disposition: form-data; name=\"%@\"\r\n\r\n", name);
        body += value;
    }
    // The closing boundary is written only after at least one part. With no readable file and no
    // field, the body stays empty (Content-Length 0) but keeps the multipart Content-Type.
    if (!body.empty()) body += kit::format("\r\n--%@--\r\n", kBoundary);

    kit::URLRequest request;
    request.url = url;
    request.method = "POST";
    request.body = std::move(body);
    request.setValue(kit::format("%d", static_cast<int>(request.body.size())), "Content-Length");
    request.setValue(kit::format("multipart/form-data; boundary=%@", kBoundary), "Content-Type");
    return request;
}

// Property-driven sending.

bool HttpHelper::addValue(const std::string& value, const std::string& param) {
    // The first call creates the list. A key already present keeps its position and gets the new
    // value; a new key is appended. This always answers true.
    if (!formParams_) formParams_.emplace();
    for (auto& [key, existing] : *formParams_) {
        if (key == param) {
            existing = value;
            return true;
        }
    }
    formParams_->emplace_back(param, value);
    return true;
}

bool HttpHelper::addFileName(const std::string& path, const std::string& param) {
    // Only an explicitly set GET refuses. An absent method passes, and a file added before
    // setMethod("GET") is not rechecked; requestFromProperties then sends a multipart POST.
    if (method_ && upper(*method_) == "GET") {
        kit::log("addFileName error: cannot send file with GET request");
        return false;
    }
    if (!fileParams_) fileParams_.emplace();
    for (auto& [key, existing] : *fileParams_) {
        if (key == param) {
            existing = path;
            return true;
        }
    }
    fileParams_->emplace_back(param, path);
    return true;
}

// Precedence is files first, then POST, then GET. With method "get" and no files, the form becomes
// the query string. An absent or other method with no files logs and answers absent.
std::optional<kit::URLRequest> HttpHelper::requestFromProperties() const {
    const auto url = url_.value_or("");
    const auto form = formParams_.value_or(HttpParams{});
    if (fileParams_ && !fileParams_->empty()) return buildPostRequestToURL(url, form, *fileParams_);
    const auto method = method_ ? upper(*method_) : std::string();
    if (method_ && method == "POST") return buildPostRequestToURL(url, form);
    if (method_ && method == "GET") return buildGetRequestToURL(url, form);
    kit::log("sendRequest error: unknown method: %@", method_);
    return std::nullopt;
}

// When no request can be built, response_ and error_ keep their earlier values.
std::optional<std::string> HttpHelper::send() {
    auto request = requestFromProperties();
    if (!request) return std::nullopt;
    return sendRequest(*request);
}

void HttpHelper::sendAsync(CompletionHandler handler) {
    // When no request can be built, the handler is never called.
    if (auto request = requestFromProperties()) sendAsyncRequest(*request, std::move(handler));
}

// This blocks until the loader answers, and it overwrites both fields every time, so a success
// clears an earlier error.
std::optional<std::string> HttpHelper::sendRequest(const kit::URLRequest& request) {
    auto result = kit::URLLoader::sendSynchronous(request);
    response_ = result.response;
    error_ = result.error;
    return bodyOf(result);
}

void HttpHelper::sendAsyncRequest(const kit::URLRequest& request, CompletionHandler handler) {
    kit::URLLoader::sendAsynchronous(
        request, [self = shared_from_this(), handler = std::move(handler)](const kit::URLResult& result) {
            // The fields are stored before the handler runs, so code holding this helper sees the
            // new response and error inside the handler. A null handler is allowed and the result
            // is still stored.
            self->response_ = result.response;
            self->error_ = result.error;
            if (handler) handler(result.response, bodyOf(result), result.error);
        });
}
