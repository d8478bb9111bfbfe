#pragma once
// The WeChat messaging client: send requests (a text, or a media message with a
// title, a description, a thumbnail and a web-page object) to the WeChat timeline or
// a chat, and the requests and responses that come back through the WeChat scheme
// (the application identifier "wechat.appId" as the scheme).
//
// A send is an HTTP POST to "wechat.endpoint" carrying the application identifier.
// WeChat's answer returns the way WeChat returns to an application: as an address
// of the WeChat scheme handed to the application's incoming-address road, where the
// application passes it to handleOpenURL with its delegate.
//
// Addresses of the WeChat scheme:
//   <appid>://sendresp?errcode=N&errstr=TEXT                    a send's outcome
//   <appid>://getreq                                            WeChat asks for content
//   <appid>://showreq?title=T&description=D&extinfo=E&thumb=B64  WeChat asks to show content
//   <appid>://launch                                            WeChat started the application
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {

enum class WeChatScene { Session = 0, Timeline = 1 };  // a chat, the timeline

struct WeChatWebPage {
    std::string webpageUrl;
};

struct WeChatMediaMessage {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::string thumbData;  // PNG bytes of the thumbnail
    std::optional<WeChatWebPage> mediaObject;
    std::optional<std::string> extInfo;  // extra information of a shown message
};

struct WeChatSendRequest {
    std::optional<std::string> text;  // with bText set
    bool bText = true;
    WeChatMediaMessage message;  // with bText clear
    WeChatScene scene = WeChatScene::Session;
};

struct WeChatRequest {
    enum class Kind { GetMessage, ShowMessage, Launch, Other } kind = Kind::Other;
    WeChatMediaMessage message;  // for ShowMessage
};

struct WeChatResponse {
    enum class Kind { SendMessage, Other } kind = Kind::Other;
    int errCode = 0;
    std::string errStr;
};

class WeChatDelegate {
public:
    virtual ~WeChatDelegate() = default;
    virtual void onReq(const WeChatRequest&) {}
    virtual void onResp(const WeChatResponse&) {}
};

namespace WeChatClient {
// Posts the request in the background; false when it cannot be sent at all (no
// application identifier or endpoint configured).
bool sendReq(const WeChatSendRequest& request);
// Answers true and tells `delegate` (when there is one) if the address is of the
// WeChat scheme.
bool handleOpenURL(const std::string& url, const std::weak_ptr<WeChatDelegate>& delegate);

// Where WeChat's answer addresses go; default: the application's incoming-address
// road. Tests route them elsewhere.
using ReplyRoute = std::function<void(const std::string& url)>;
void setReplyRouteForTesting(ReplyRoute route);
}  // namespace WeChatClient

}  // namespace kit
