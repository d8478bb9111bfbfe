#pragma once
// The social-sharing client: registered once with the sharing service's application
// key, then connected to its targets, each with its own keys. Sending content to a
// target is the share manager's road and joins here later; so far the client keeps
// the registration and takes the incoming callback addresses of its targets.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

enum class ShareTarget { WeChatSession, WeChatTimeline, SinaWeibo, TencentWeibo, QZone, QQ };

struct ShareConnection {
    ShareTarget target;
    std::string appKey;          // the target's key or identifier
    std::string appSecret;       // Sina/Tencent Weibo and QZone
    std::string redirectUri;     // Sina/Tencent Weibo
    bool withMessagingClient = false;   // WeChat, QZone and QQ carry content through their client
};

// Hears WeChat requests and responses that come back through the sharing client.
class WeChatCallbackDelegate {
public:
    virtual ~WeChatCallbackDelegate() = default;
};

class SharingClient {
public:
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

    void resetForTesting();

private:
    std::optional<std::string> appKey_;
    std::vector<ShareConnection> connections_;
};

}  // namespace kit
