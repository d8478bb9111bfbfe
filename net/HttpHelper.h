#pragma once
// A small HTTP request builder and sender: GET with a query, form POST and
// multipart POST, sent synchronously or with a completion on the main queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/net/url_request.h"

// Field name to value (or to file path), in the order they were added.
using HttpParams = std::vector<std::pair<std::string, std::string>>;

class HttpHelper : public std::enable_shared_from_this<HttpHelper> {
public:
    using CompletionHandler =
        std::function<void(const std::optional<kit::URLResponse>& response, const std::optional<std::string>& data,
                           const std::optional<kit::URLError>& error)>;

    static constexpr const char* kBoundary = "---------------------------14737809831466499882746641449";

    // A new helper: method "POST", everything else absent.
    static std::shared_ptr<HttpHelper> create();

    // One-call forms: each uses a fresh helper for this call only. The synchronous
    // ones answer the body, or absent when no answer came.
    static std::optional<std::string> sendGetRequestToURL(const std::string& url, const HttpParams& params);
    static void sendAsyncGetRequestToURL(const std::string& url, const HttpParams& params, CompletionHandler handler);
    static std::optional<std::string> sendPostRequestToURL(const std::string& url, const HttpParams& params);
    static void sendAsyncPostRequestToURL(const std::string& url, const HttpParams& params, CompletionHandler handler);
    static std::optional<std::string> sendPostRequestToURL(const std::string& url, const HttpParams& params,
                                                           const HttpParams& files);
    static void sendAsyncPostRequestToURL(const std::string& url, const HttpParams& params, const HttpParams& files,
                                          CompletionHandler handler);

    // The same six on this helper: they replace response() and error() but leave
    // url, method and both dictionaries alone.
    std::optional<std::string> sendGetRequest(const std::string& url, const HttpParams& params);
    void sendAsyncGetRequest(const std::string& url, const HttpParams& params, CompletionHandler handler);
    std::optional<std::string> sendPostRequest(const std::string& url, const HttpParams& params);
    void sendAsyncPostRequest(const std::string& url, const HttpParams& params, CompletionHandler handler);
    std::optional<std::string> sendPostRequest(const std::string& url, const HttpParams& params,
                                               const HttpParams& files);
    void sendAsyncPostRequest(const std::string& url, const HttpParams& params, const HttpParams& files,
                              CompletionHandler handler);

    // Builders. Keys and values go out exactly as given, nothing escaped.
    static kit::URLRequest buildGetRequestToURL(const std::string& url, const HttpParams& params);
    static kit::URLRequest buildPostRequestToURL(const std::string& url, const HttpParams& params);
    static kit::URLRequest buildPostRequestToURL(const std::string& url, const HttpParams& params,
                                                 const HttpParams& files);
    // "k1=v1&k2=v2"; absent for no parameters.
    static std::optional<std::string> getParamStringFromParams(const HttpParams& params);

    // Property-driven sending.
    bool addValue(const std::string& value, const std::string& param);
    bool addFileName(const std::string& path, const std::string& param);  // refused for GET
    std::optional<std::string> send();
    void sendAsync(CompletionHandler handler);

    std::optional<std::string> sendRequest(const kit::URLRequest& request);
    // The pending send keeps this helper alive until the handler has run.
    void sendAsyncRequest(const kit::URLRequest& request, CompletionHandler handler);

    const std::optional<kit::URLRequest>& request() const { return request_; }
    void setRequest(std::optional<kit::URLRequest> request) { request_ = std::move(request); }
    const std::optional<kit::URLError>& error() const { return error_; }
    const std::optional<kit::URLResponse>& response() const { return response_; }
    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url) { url_ = std::move(url); }
    const std::optional<std::string>& method() const { return method_; }
    void setMethod(std::optional<std::string> method) { method_ = std::move(method); }
    const std::optional<HttpParams>& formParams() const { return formParams_; }
    void setFormParams(std::optional<HttpParams> params) { formParams_ = std::move(params); }
    const std::optional<HttpParams>& fileParams() const { return fileParams_; }
    void setFileParams(std::optional<HttpParams> files) { fileParams_ = std::move(files); }

private:
    HttpHelper() = default;
    std::optional<kit::URLRequest> requestFromProperties() const;

    std::optional<kit::URLRequest> request_;
    std::optional<kit::URLError> error_;
    std::optional<kit::URLResponse> response_;
    std::optional<std::string> url_;
    std::optional<std::string> method_ = std::string("POST");
    std::optional<HttpParams> formParams_;
    std::optional<HttpParams> fileParams_;
};
