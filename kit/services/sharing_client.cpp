/*
 * Sends shares to targets through the sharing service and routes incoming callback addresses to
 * the QQ messaging or WeChat client. The shared client keeps the registration key and the list of
 * connections. shareContent needs registerApp and a connection for its target, reports Begin at
 * once, then builds a multipart form and posts it. readAnswer turns the HTTP result into success
 * or a ShareError, which finish reports together with the status notice. A test interceptor can
 * take the place of the network.
 */
#include "kit/services/sharing_client.h"

#include <fstream>
#include <sstream>

#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/queue.h"
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "kit/net/url_loader.h"
#include "kit/services/json.h"
#include "kit/services/multipart_body.h"
#include "kit/services/qq_messaging.h"
#include "kit/services/wechat_client.h"
#include "kit/ui/status_notice.h"

namespace kit {
namespace {

// Seconds before a share request gives up.
constexpr double kShareTimeoutSeconds = 30;
// Seconds the success or failure notice stays up; the sending notice is shown with 0 instead.
constexpr double kNoticeSeconds = 2;

// The client's own status-bar notices.
constexpr const char* kNoticeSending = "正在分享...";
constexpr const char* kNoticeSuccess = "分享成功";
constexpr const char* kNoticeFailure = "分享失败";

// What the target answered: nothing for success, else the error.
std::optional<ShareError> readAnswer(const URLResult& result) {
    // Transport errors come first and keep the loader's own code and message.
    if (result.error) return ShareError{result.error->code, result.error->message};
    if (!result.response) return ShareError{URLErrorCode::Unknown, "no answer"};
    auto answer = JSONValue::parseObject(result.data);
    std::optional<std::int64_t> ret;
    std::optional<std::string> msg;
    if (answer) {
        if (auto r = answer->member("ret")) ret = r->integer();
        if (auto m = answer->member("msg")) msg = m->string();
    }
    long status = result.response->statusCode;
    // Success needs both a 2xx status and a "ret" of 0; {"ret":0} with status 500 falls through to
    // the HTTP error below.
    if (status >= 200 && status < 300 && ret && *ret == 0) return std::nullopt;
    // A non-zero "ret" wins over the status: status 200 with {"ret":5,"msg":"x"} gives code 5 and
    // description "x".
    if (ret && *ret != 0) {
        // "ret" is read as 64 bits; values beyond the int range are clamped to its limits rather
        // than wrapped.
        int code = *ret > INT32_MAX ? INT32_MAX : *ret < INT32_MIN ? INT32_MIN : static_cast<int>(*ret);
        return ShareError{code, msg.value_or("")};
    }
    if (status < 200 || status >= 300) return ShareError{static_cast<int>(status), format("HTTP status %d", status)};
    // A 2xx status whose body has no readable "ret", either because it is not a JSON object or
    // because the member is absent.
    return ShareError{URLErrorCode::Unknown, "unreadable answer"};
}

}  // namespace

std::string shareTargetName(ShareTarget target) {
    switch (target) {
    case ShareTarget::WeChatSession: return "wechatsession";
    case ShareTarget::WeChatTimeline: return "wechattimeline";
    case ShareTarget::SinaWeibo: return "sinaweibo";
    case ShareTarget::TencentWeibo: return "tencentweibo";
    case ShareTarget::QZone: return "qzone";
    case ShareTarget::QQ: return "qq";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

std::optional<ShareAttachment> SharingClient::imageWithPath(const std::string& path) {
    // An empty path gives no attachment without touching the file system.
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Only a hard read error rejects the file; otherwise its whole content is held in memory.
    if (in.bad()) return std::nullopt;
    return ShareAttachment{path, bytes.str()};
}

ShareContent SharingClient::content(const std::optional<std::string>& content,
                                    const std::optional<std::string>& defaultContent,
                                    const std::optional<ShareAttachment>& image,
                                    const std::optional<std::string>& title, const std::optional<std::string>& url,
                                    const std::optional<std::string>& description, ShareContentType mediaType) {
    ShareContent c;
    c.content = content;
    c.defaultContent = defaultContent;
    c.image = image;
    c.title = title;
    c.url = url;
    c.description = description;
    c.mediaType = mediaType;
    return c;
}

void SharingClient::shareContent(const ShareContent& content, ShareTarget target, bool statusBarTips,
                                 ShareResultHandler result) {
    // Wraps the handler so that every report below does nothing when no handler was given.
    auto report = [result, target](ShareResponseState state, const std::optional<ShareError>& error) {
        if (result) result(target, state, error);
    };
    const ShareConnection* connection = nullptr;
    // There is no break, so when a target was connected more than once, the connection made last
    // is used.
    for (const auto& c : connections_)
        if (c.target == target) connection = &c;
    if (!appKey_ || !connection) {
        report(ShareResponseState::Fail, ShareError{-1, "share target not connected: " + shareTargetName(target)});
        return;
    }
    if (statusBarTips) StatusNotice::show(kNoticeSending, 0);
    // Begin is reported synchronously, before any request leaves, and only after the checks above
    // passed; a failed check reports Fail without a Begin.
    report(ShareResponseState::Begin, std::nullopt);

    // Shared by the interceptor path and the network path: it replaces the sending notice with the
    // outcome and reports Success or Fail.
    auto finish = [report, statusBarTips](const std::optional<ShareError>& error) {
        if (statusBarTips) StatusNotice::show(error ? kNoticeFailure : kNoticeSuccess, kNoticeSeconds);
        report(error ? ShareResponseState::Fail : ShareResponseState::Success, error);
    };
    if (interceptor_) {
        auto error = interceptor_(target, content);
        // Deferred to the main queue so that the outcome arrives after shareContent has returned,
        // in the same order a real answer would.
        MainQueue::async([finish, error] { finish(error); });
        return;
    }

    MultipartBody body;
    body.field("appkey", *appKey_);
    body.field("target", shareTargetName(target));
    body.field("target_key", connection->appKey);
    // A secret or a redirect address goes out only for targets that were connected with one.
    if (!connection->appSecret.empty()) body.field("target_secret", connection->appSecret);
    if (!connection->redirectUri.empty()) body.field("redirect_uri", connection->redirectUri);
    body.field("type", content.mediaType == ShareContentType::News ? "news" : "text");
    body.field("content", content.content);
    body.field("default_content", content.defaultContent);
    body.field("title", content.title);
    body.field("url", content.url);
    body.field("description", content.description);
    if (content.image) body.file("image", "image.png", "image/png", content.image->data);

    // Trailing slashes are trimmed, so an endpoint written as ".../share/" or ".../share" both
    // give ".../share/qzone" for QZone.
    std::string endpoint = Config::string("sharing.endpoint");
    while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
    URLRequest request;
    request.url = endpoint + "/" + shareTargetName(target);
    request.method = "POST";
    request.timeoutSeconds = kShareTimeoutSeconds;
    // Every share goes to the network; no cached answer can stand in for it.
    request.cachePolicy = CachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
    request.setValue(body.contentType(), "Content-Type");
    request.body = body.finish();
    // finish captures only copies, so the answer may arrive well after this call has returned.
    URLLoader::sendAsynchronous(request, [finish](const URLResult& answer) { finish(readAnswer(answer)); });
}

SharingClient& SharingClient::shared() {
    // Created on first use; a function-local static is initialised only once, even when several
    // threads reach it.
    static SharingClient client;
    return client;
}

// Calling this again replaces the earlier key.
void SharingClient::registerApp(const std::string& appKey) { appKey_ = appKey; }

void SharingClient::connectWeChatSession(const std::string& appId) {
    // Connecting does not check for duplicates; each call appends another entry.
    connections_.push_back({ShareTarget::WeChatSession, appId, "", "", true});
}

void SharingClient::connectWeChatTimeline(const std::string& appId) {
    connections_.push_back({ShareTarget::WeChatTimeline, appId, "", "", true});
}

void SharingClient::connectSinaWeibo(const std::string& appKey, const std::string& appSecret,
                                     const std::string& redirectUri) {
    connections_.push_back({ShareTarget::SinaWeibo, appKey, appSecret, redirectUri, false});
}

void SharingClient::connectTencentWeibo(const std::string& appKey, const std::string& appSecret,
                                        const std::string& redirectUri) {
    connections_.push_back({ShareTarget::TencentWeibo, appKey, appSecret, redirectUri, false});
}

void SharingClient::connectQZone(const std::string& appKey, const std::string& appSecret) {
    connections_.push_back({ShareTarget::QZone, appKey, appSecret, "", true});
}

void SharingClient::connectQQ(const std::string& appId) {
    connections_.push_back({ShareTarget::QQ, appId, "", "", true});
}

bool SharingClient::handleOpenURL(const std::string& url, const std::optional<std::string>& sourceApplication,
                                  std::weak_ptr<WeChatCallbackDelegate> wxDelegate) {
    auto parsed = URL::parse(url);
    if (!parsed) return false;
    const std::string& scheme = parsed->schemeAsWritten();
    // Connections are checked in the order they were made, and the first whose scheme matches
    // decides; an address that matches no connection is refused.
    for (const auto& c : connections_) {
        if (c.target == ShareTarget::QQ && scheme == QQApiInterface::messagingScheme(c.appKey)) {
            // The QQ messaging client reports to the share road's delegate; none is
            // waiting here yet, so only the answer matters.
            return QQApiInterface::handleOpenURL(url, {});
        }
        // For WeChat the scheme is the app id itself, compared exactly as written.
        if ((c.target == ShareTarget::WeChatSession || c.target == ShareTarget::WeChatTimeline) && scheme == c.appKey) {
            log("sharing: WeChat callback from %@", sourceApplication);
            return WeChatClient::handleOpenURL(url, wxDelegate);
        }
    }
    return false;
}

void SharingClient::resetForTesting() {
    // Returns the shared client to its unregistered, unconnected state, with no interceptor.
    appKey_.reset();
    connections_.clear();
    interceptor_ = nullptr;
}

}  // namespace kit
