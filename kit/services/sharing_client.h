#pragma once
// The social-sharing client: registered once with the sharing service's application
// key, then connected to its targets, each with its own keys. A share is an HTTP
// POST of the content record and the picture's bytes to the target's endpoint
// ("sharing.endpoint" followed by "/" and the target's name), carrying the
// registration key and the target's keys; the answer decides success or failure.
// While a share is on its way a short notice shows at the top of the key window.
// Keys and secrets are never written to the log.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kit/services/wechat_client.h"

namespace kit {

enum class ShareTarget { WeChatSession, WeChatTimeline, SinaWeibo, TencentWeibo, QZone, QQ };

// The name of a target in its endpoint address and in the posted record.
std::string shareTargetName(ShareTarget target);

struct ShareConnection {
    ShareTarget target;
    std::string appKey;                // the target's key or identifier
    std::string appSecret;             // Sina/Tencent Weibo and QZone
    std::string redirectUri;           // Sina/Tencent Weibo
    bool withMessagingClient = false;  // WeChat, QZone and QQ carry content through their client
};

// Hears WeChat requests and responses that come back through the sharing client.
using WeChatCallbackDelegate = WeChatDelegate;

// A picture attached to a share: its file and the bytes read when it was made.
struct ShareAttachment {
    std::string path;
    std::string data;
};

enum class ShareContentType { Text, News };  // plain text, link card

// The content record of one share.
struct ShareContent {
    std::optional<std::string> content;  // body text
    std::optional<std::string> defaultContent;
    std::optional<ShareAttachment> image;
    std::optional<std::string> title;
    std::optional<std::string> url;
    std::optional<std::string> description;
    ShareContentType mediaType = ShareContentType::Text;
};

enum class ShareResponseState { Begin, Success, Fail, Cancel };

struct ShareError {
    int code = 0;
    std::string description;
};

// Called on the main thread: Begin when the share leaves, then Success or Fail
// (with the error) once the target's answer is in.
using ShareResultHandler = std::function<void(ShareTarget, ShareResponseState, const std::optional<ShareError>&)>;

class SharingClient {
public:
    // No attachment when no file is at the path (or it cannot be read).
    static std::optional<ShareAttachment> imageWithPath(const std::string& path);
    static ShareContent content(const std::optional<std::string>& content,
                                const std::optional<std::string>& defaultContent,
                                const std::optional<ShareAttachment>& image, const std::optional<std::string>& title,
                                const std::optional<std::string>& url, const std::optional<std::string>& description,
                                ShareContentType mediaType);

    static SharingClient& shared();

    void registerApp(const std::string& appKey);
    bool isRegistered() const { return appKey_.has_value(); }
    const std::optional<std::string>& appKey() const { return appKey_; }

    void connectWeChatSession(const std::string& appId);
    void connectWeChatTimeline(const std::string& appId);
    void connectSinaWeibo(const std::string& appKey, const std::string& appSecret, const std::string& redirectUri);
    void connectTencentWeibo(const std::string& appKey, const std::string& appSecret, const std::string& redirectUri);
    void connectQZone(const std::string& appKey, const std::string& appSecret);
    void connectQQ(const std::string& appId);
    // In the order they were connected.
    const std::vector<ShareConnection>& connections() const { return connections_; }

    // Incoming addresses of the QQ messaging and WeChat schemes of connected
    // targets; answers whether one of them took it.
    bool handleOpenURL(const std::string& url, const std::optional<std::string>& sourceApplication,
                       std::weak_ptr<WeChatCallbackDelegate> wxDelegate);

    // Sends `content` to a connected target. A target that was never connected
    // fails at once (code -1).
    void shareContent(const ShareContent& content, ShareTarget target, bool statusBarTips, ShareResultHandler result);

    // Tests: when set, shares are handed here instead of being sent; the answer
    // given is reported as the target's (absent error: success).
    using Interceptor = std::function<std::optional<ShareError>(ShareTarget, const ShareContent&)>;
    void setInterceptorForTesting(Interceptor interceptor) { interceptor_ = std::move(interceptor); }

    void resetForTesting();

private:
    std::optional<std::string> appKey_;
    std::vector<ShareConnection> connections_;
    Interceptor interceptor_;
};

}  // namespace kit
