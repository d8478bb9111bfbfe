/*
 * Sends text messages and link cards to WeChat through the WeChat client, shows an alert for each
 * request WeChat sends to the application, and passes a send's outcome to the stored callback. The
 * send methods that take a handler store it first, so the later onResp reports that send's
 * outcome. The same stored callback serves every send until it is replaced, so only the latest
 * handler hears about results. Alerts are delegated back to this object, which must therefore be
 * owned by a shared_ptr, as the one from sharedHandler is.
 */
#include "share/BNVWeixinHandler.h"

#include "kit/foundation/text.h"
#include "kit/graphics/codecs.h"
#include "kit/graphics/image.h"
#include "net/site_address.h"

// A function-local static is built once, on the first call, so every caller gets the same handler.
std::shared_ptr<BNVWeixinHandler> BNVWeixinHandler::sharedHandler() {
    static std::shared_ptr<BNVWeixinHandler> instance = std::make_shared<BNVWeixinHandler>();
    return instance;
}

BNVWeixinHandler::BNVWeixinHandler() : scene_(1) {}

void BNVWeixinHandler::sendText(const OptString& text, kit::WeChatScene scene) {
    kit::WeChatSendRequest request;
    request.text = text;
    request.bText = true;
    request.scene = scene;
    kit::WeChatClient::sendReq(request);
}

void BNVWeixinHandler::sendTextContentToFriends(const OptString& text) { sendText(text, kit::WeChatScene::Timeline); }

void BNVWeixinHandler::sendTextContentToFriends(const OptString& text, const Callback& handler) {
    setCallback(handler);
    sendText(text, kit::WeChatScene::Timeline);
}

void BNVWeixinHandler::sendTextContent(const OptString& text) { sendText(text, kit::WeChatScene::Session); }

// The third argument is ignored. The title and description are both the text, and the thumbnail is
// left empty when the resource picture is missing or cannot be encoded as PNG.
void BNVWeixinHandler::sendLinkContentToFriends(const OptString& text, const OptString& link, const OptString&,
                                                const Callback& handler) {
    setCallback(handler);
    kit::WeChatMediaMessage message;
    message.title = text;
    message.description = text;
    if (auto thumb = kit::Image::named("weixin_thumb.png"))
        if (auto png = kit::encodePNG(*thumb)) message.thumbData = *png;
    kit::WeChatWebPage page;
    // An absent or empty link falls back to the mobile site's root address.
    page.webpageUrl = link && !link->empty() ? *link : mobileSiteAddress("/");
    message.mediaObject = page;

    kit::WeChatSendRequest request;
    request.bText = false;
    request.message = message;
    request.scene = kit::WeChatScene::Timeline;
    kit::WeChatClient::sendReq(request);
}

void BNVWeixinHandler::showAlert(const std::string& title, const std::string& message, int tag) {
    // weak_from_this is empty unless this handler is owned by a shared_ptr, in which case the
    // alert would have no delegate; the weak reference also keeps the alert from holding the
    // handler alive.
    auto alert = std::make_shared<kit::AlertView>(title, message, weak_from_this(), "OK");
    alert->setTag(tag);
    alert->show();
}

void BNVWeixinHandler::onReq(const kit::WeChatRequest& request) {
    switch (request.kind) {
    case kit::WeChatRequest::Kind::GetMessage: {
        const std::string title = "微信请求App提供内容";
        showAlert(title, title + "，请App以一条内容应答回复微信。", kContentRequestAlertTag);
        break;
    }
    case kit::WeChatRequest::Kind::ShowMessage: {
        const auto& m = request.message;
        // The size is cast to unsigned because the format string reads it with %u.
        auto thumbBytes = static_cast<unsigned>(m.thumbData.size());
        showAlert("微信请求App显示内容",
                  kit::format("标题：%@ \n内容：%@ \n附带信息：%@ \n缩略图:%u bytes\n\n", m.title, m.description,
                              m.extInfo, thumbBytes),
                  0);
        break;
    }
    case kit::WeChatRequest::Kind::Launch: showAlert("从微信启动", "这是从微信启动的消息", 0); break;
    case kit::WeChatRequest::Kind::Other: break;
    }
}

void BNVWeixinHandler::onResp(const kit::WeChatResponse& response) {
    // Responses of any other kind are dropped, as is every response when no callback is stored. An
    // errCode of 0 is reported as success and any other code as failure.
    if (response.kind != kit::WeChatResponse::Kind::SendMessage || !callback_) return;
    // A copy: the callback may replace itself while it runs.
    Callback callback = callback_;
    callback(response.errCode == 0);
}
