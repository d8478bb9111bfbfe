/*
 * Sends a WeChat request as a multipart HTTP POST to the configured endpoint and returns at once.
 * When the answer arrives it is reduced to an error code and text. That outcome is delivered as a
 * sendresp address of the app's own scheme through the reply route, or through the application's
 * incoming-address handler when no route is set. handleOpenURL reads such addresses back, checks
 * the scheme against the configured identifier and dispatches to the delegate by command. The only
 * shared state is the reply route, which sendReq's callbacks read.
 */
#include "kit/services/wechat_client.h"

#include <vector>

#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "kit/net/url_loader.h"
#include "kit/services/json.h"
#include "kit/services/multipart_body.h"
#include "kit/services/qq_login.h"
#include "kit/ui/application.h"

namespace kit::WeChatClient {
namespace {

// A send that gets no answer within 30 seconds ends with a transport error, which responseFrom
// reports as code -1.
constexpr double kSendTimeoutSeconds = 30;

ReplyRoute& replyRoute() {
    // A function-local static starts as an empty route, which deliverReply takes to mean the
    // application's default handler.
    static ReplyRoute route;
    return route;
}

void deliverReply(const std::string& url) {
    // A route set for testing takes precedence; with none set, the address goes to the application
    // along with a source identifier.
    if (const auto& route = replyRoute()) route(url);
    else Application::shared().handleIncomingURL(url, std::string("com.tencent.xin"));
}

// When a name occurs twice the first value wins; nullopt means absent, which callers keep distinct
// from an empty value.
std::optional<std::string> valueOf(const std::vector<std::pair<std::string, std::string>>& params,
                                   const std::string& name) {
    for (const auto& [k, v] : params)
        if (k == name) return v;
    return std::nullopt;
}

// The command of a WeChat-scheme address: its host ("wx..://sendresp?..."), or
// without "//" the start of its path ("wx..:sendresp?...").
std::string commandOf(const URL& url) {
    if (url.host()) return *url.host();
    // When the path has no '/', find gives npos and substr takes the whole path.
    return url.path().substr(0, url.path().find('/'));
}

// WeChat's answer to a send: errcode and errstr in a JSON object. Anything else
// counts as the general failure code -1.
WeChatResponse responseFrom(const URLResult& result) {
    WeChatResponse response;
    response.kind = WeChatResponse::Kind::SendMessage;
    // A transport failure carries its own message as errStr with code -1, and the body is not
    // read.
    if (result.error) {
        response.errCode = -1;
        response.errStr = result.error->message;
        return response;
    }
    auto answer = JSONValue::parseObject(result.data);
    std::optional<std::int64_t> code;
    if (answer)
        if (auto c = answer->member("errcode")) code = c->integer();
    // A 2xx status and an integer errcode are both required, so a 404 with well-formed JSON still
    // counts as unreadable.
    if (!result.response || result.response->statusCode < 200 || result.response->statusCode >= 300 || !code) {
        response.errCode = -1;
        response.errStr = "unreadable answer";
        return response;
    }
    // An errcode outside the int range, such as 5000000000, becomes -1 instead of being truncated.
    response.errCode = *code > INT32_MAX || *code < INT32_MIN ? -1 : static_cast<int>(*code);
    // A missing errstr leaves the text empty, and a non-string errstr gives "".
    if (auto s = answer->member("errstr")) response.errStr = s->string().value_or("");
    return response;
}

}  // namespace

// True means the request was queued; the outcome arrives later only as a delivered sendresp
// address.
bool sendReq(const WeChatSendRequest& request) {
    auto appId = Config::optionalString("wechat.appId");
    auto endpoint = Config::optionalString("wechat.endpoint");
    // Both settings must be present and non-empty, or nothing is posted and no reply is ever
    // delivered.
    if (!appId || appId->empty() || !endpoint || endpoint->empty()) {
        log("wechat: not configured, nothing sent");
        return false;
    }
    MultipartBody body;
    body.field("appid", *appId);
    // The scene goes as its enum number: 0 for a chat, 1 for the timeline.
    body.field("scene", std::to_string(static_cast<int>(request.scene)));
    body.field("type", request.bText ? "text" : "media");
    if (request.bText) {
        body.field("text", request.text.value_or(""));
    } else {
        body.field("title", request.message.title);
        body.field("description", request.message.description);
        // The optional web-page address and thumbnail are included only when present, and the
        // thumbnail goes as a PNG file part.
        if (request.message.mediaObject) body.field("webpage_url", request.message.mediaObject->webpageUrl);
        if (!request.message.thumbData.empty()) body.file("thumb", "thumb.png", "image/png", request.message.thumbData);
    }
    URLRequest post;
    post.url = *endpoint;
    post.method = "POST";
    post.timeoutSeconds = kSendTimeoutSeconds;
    post.cachePolicy = CachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
    post.setValue(body.contentType(), "Content-Type");
    post.body = body.finish();
    // The identifier is captured by value at send time and becomes the scheme of the reply
    // address.
    std::string scheme = *appId;
    URLLoader::sendAsynchronous(post, [scheme](const URLResult& result) {
        WeChatResponse response = responseFrom(result);
        deliverReply(scheme + "://sendresp?errcode=" + std::to_string(response.errCode) +
                     "&errstr=" + percentEscape(response.errStr));
    });
    return true;
}

bool handleOpenURL(const std::string& url, const std::weak_ptr<WeChatDelegate>& delegate) {
    auto appId = Config::optionalString("wechat.appId");
    // Without a configured identifier no address can match, so every address is declined.
    if (!appId || appId->empty()) return false;
    auto parsed = URL::parse(url);
    // The scheme is compared exactly as written, so a difference in letter case does not match.
    if (!parsed || parsed->schemeAsWritten() != *appId) return false;
    auto d = delegate.lock();
    // The address is still claimed when the delegate is gone, so the caller treats it as handled
    // even though nobody is told.
    if (!d) return true;
    const std::string command = commandOf(*parsed);
    auto params = qqAnswerParameters(url);
    if (command == "sendresp") {
        WeChatResponse response;
        response.kind = WeChatResponse::Kind::SendMessage;
        // A missing errcode is reported as -1.
        response.errCode = leadingInteger(valueOf(params, "errcode").value_or("-1"));
        response.errStr = valueOf(params, "errstr").value_or("");
        d->onResp(response);
    } else if (command == "getreq") {
        d->onReq({WeChatRequest::Kind::GetMessage, {}});
    } else if (command == "showreq") {
        WeChatRequest request{WeChatRequest::Kind::ShowMessage, {}};
        request.message.title = valueOf(params, "title");
        request.message.description = valueOf(params, "description");
        request.message.extInfo = valueOf(params, "extinfo");
        // A thumbnail that does not decode leaves the thumbnail empty instead of dropping the
        // request.
        if (auto thumb = valueOf(params, "thumb")) request.message.thumbData = base64Decode(*thumb).value_or("");
        d->onReq(request);
    } else if (command == "launch") {
        d->onReq({WeChatRequest::Kind::Launch, {}});
    } else if (command == "resp") {
        WeChatResponse response;
        response.errCode = leadingInteger(valueOf(params, "errcode").value_or("-1"));
        response.errStr = valueOf(params, "errstr").value_or("");
        d->onResp(response);
    } else {
        // Any unrecognised command still reaches the delegate, as a request of kind Other.
        d->onReq({WeChatRequest::Kind::Other, {}});
    }
    return true;
}

// Passing an empty route restores delivery to the application's handler.
void setReplyRouteForTesting(ReplyRoute route) { replyRoute() = std::move(route); }

}  // namespace kit::WeChatClient
