#pragma once
// QQ messaging: incoming callback addresses of the QQ messaging scheme and news
// messages to QZone, posted to the configured endpoint ("qq.shareEndpoint", or the
// sharing endpoint when that is not set).
#include <memory>
#include <string>

namespace kit {

struct QQMessagingResponse {
    std::string type;    // the callback's "type" parameter
    std::string result;  // its "error" parameter, "0" when absent
};

class QQMessagingDelegate {
public:
    virtual ~QQMessagingDelegate() = default;
    virtual void onReq(const std::string& request) = 0;
    virtual void onResp(const QQMessagingResponse& response) = 0;
    virtual void isOnlineResponse(const std::string& answer) = 0;
};

struct QQNewsMessage {
    std::string url, title, description, previewImageURL;
};

namespace QQApiInterface {
// The QQ messaging scheme: "QQ" and the app id as eight upper-case hex digits.
std::string messagingScheme(const std::string& appId);
// Answers true and tells `delegate` when the address is a QQ messaging callback.
bool handleOpenURL(const std::string& url, const std::weak_ptr<QQMessagingDelegate>& delegate);
// Posts the message to QZone in the background; the answer is only logged.
void sendReqToQZone(const QQNewsMessage& message);
}  // namespace QQApiInterface

}  // namespace kit
