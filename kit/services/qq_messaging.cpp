/*
 * Recognises callback addresses of the QQ messaging scheme and turns them into delegate calls, and
 * posts news messages to QZone as a URL-encoded form. The scheme is derived from the app id on
 * each call. The app id and the share endpoint are read from the configuration each time, so
 * neither is cached here.
 */
#include "kit/services/qq_messaging.h"

#include <cstdio>
#include <cstdlib>
#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "kit/net/url_loader.h"
#include "kit/services/qq_login.h"

namespace kit::QQApiInterface {

namespace {
// Linear search: with duplicate names the first pair wins, and a missing name gives nullopt.
std::optional<std::string> valueOf(const std::vector<std::pair<std::string, std::string>>& params,
                                   const std::string& name) {
    for (const auto& [k, v] : params)
        if (k == name) return v;
    return std::nullopt;
}

// A configured "qq.shareEndpoint" wins. Otherwise the trailing slashes of "qq.apiBase" are dropped
// before the path is added, so a base with or without a final slash gives the same address.
std::string shareEndpoint() {
    if (auto endpoint = Config::optionalString("qq.shareEndpoint")) return *endpoint;
    std::string base = Config::string("qq.apiBase");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/share/add_share";
}
}  // namespace

std::string messagingScheme(const std::string& appId) {
    char hex[32];
    // The app id is read as a decimal number and written as upper-case hex padded to eight digits;
    // for example, "255" gives "QQ000000FF".
    std::snprintf(hex, sizeof hex, "%08lX", std::strtoul(appId.c_str(), nullptr, 10));
    return std::string("QQ") + hex;
}

bool handleOpenURL(const std::string& url, const std::weak_ptr<QQMessagingDelegate>& delegate) {
    auto appId = Config::optionalString("qq.appId");
    if (!appId) return false;
    auto parsed = URL::parse(url);
    if (!parsed || parsed->schemeAsWritten() != messagingScheme(*appId)) return false;
    auto d = delegate.lock();
    // With no delegate left, the address is still claimed as handled, so no other handler tries
    // it.
    if (!d) return true;
    auto params = qqAnswerParameters(url);
    // A "type" parameter marks a response; without one, the whole address goes to onReq as a
    // request.
    if (auto type = valueOf(params, "type")) d->onResp({*type, valueOf(params, "error").value_or("0")});
    else d->onReq(url);
    return true;
}

void sendReqToQZone(const QQNewsMessage& message) {
    URLRequest request;
    request.url = shareEndpoint();
    request.method = "POST";
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    // Every value is percent-escaped so that an "&" or "=" inside a title or link cannot split the
    // form into extra fields.
    request.body = "oauth_consumer_key=" + percentEscape(Config::string("qq.appId")) +
                   "&url=" + percentEscape(message.url) + "&title=" + percentEscape(message.title) +
                   "&summary=" + percentEscape(message.description) +
                   "&images=" + percentEscape(message.previewImageURL);
    URLLoader::sendAsynchronous(request, [](const URLResult& result) {
        log("kelva: QQ share to QZone: %@", result.response ? result.data : std::string("no answer"));
    });
}

}  // namespace kit::QQApiInterface
