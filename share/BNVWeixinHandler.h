#pragma once
// Talks to the WeChat messaging client directly, without the sharing client:
// text messages and link cards to WeChat, an alert for each request WeChat sends
// to the application, and a send's outcome reported to the stored callback.
// Nothing in the client makes or calls it; it stands ready on its own.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/services/wechat_client.h"
#include "kit/ui/alert.h"

class BNVWeixinHandler : public kit::WeChatDelegate,
                         public kit::AlertViewDelegate,
                         public std::enable_shared_from_this<BNVWeixinHandler> {
public:
    using Callback = std::function<void(bool success)>;
    using OptString = std::optional<std::string>;

    static std::shared_ptr<BNVWeixinHandler> sharedHandler();

    BNVWeixinHandler();

    std::int32_t scene() const { return scene_; }
    const Callback& callback() const { return callback_; }
    void setCallback(const Callback& callback) { callback_ = callback; }  // a copy is kept

    // Text message to the WeChat timeline; the stored callback stays as it is.
    void sendTextContentToFriends(const OptString& text);
    // Stores the callback, then the same text message.
    void sendTextContentToFriends(const OptString& text, const Callback& handler);
    // Stores the callback, then a link card to the WeChat timeline. The image is not used.
    void sendLinkContentToFriends(const OptString& text, const OptString& link, const OptString& image,
                                  const Callback& handler);
    // Text message to a WeChat chat.
    void sendTextContent(const OptString& text);

    // The WeChat messaging client's callbacks.
    void onReq(const kit::WeChatRequest& request) override;
    void onResp(const kit::WeChatResponse& response) override;

    // The alerts need no answer: closing one does nothing further.
    void clickedButtonAtIndex(kit::AlertView&, int) override {}

    static constexpr int kContentRequestAlertTag = 1000;

private:
    void sendText(const OptString& text, kit::WeChatScene scene);
    void showAlert(const std::string& title, const std::string& message, int tag);

    std::int32_t scene_;
    Callback callback_;
};
