#include "kit/services/sharing_client.h"

#include "kit/foundation/log.h"
#include "kit/net/url.h"
#include "kit/services/qq_messaging.h"

namespace kit {

SharingClient& SharingClient::shared() {
    static SharingClient client;
    return client;
}

void SharingClient::registerApp(const std::string& appKey) { appKey_ = appKey; }

void SharingClient::connectWeChatSession(const std::string& appId) {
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
                                  std::weak_ptr<WeChatCallbackDelegate> /*wxDelegate*/) {
    auto parsed = URL::parse(url);
    if (!parsed) return false;
    const std::string& scheme = parsed->schemeAsWritten();
    for (const auto& c : connections_) {
        if (c.target == ShareTarget::QQ &&
            scheme == QQApiInterface::messagingScheme(c.appKey)) {
            // The QQ messaging client reports to the share road's delegate; none is
            // waiting here yet, so only the answer matters.
            return QQApiInterface::handleOpenURL(url, {});
        }
        if ((c.target == ShareTarget::WeChatSession || c.target == ShareTarget::WeChatTimeline) &&
            scheme == c.appKey) {
            log("sharing: WeChat callback from %@", sourceApplication);
            return true;
        }
    }
    return false;
}

void SharingClient::resetForTesting() {
    appKey_.reset();
    connections_.clear();
}

}  // namespace kit
