/*
 * Runs the QQ OAuth login. authorize shows a QQLoginScreen at the authorize address, carrying a
 * fresh state value, and the outcome comes back through redirectReached, screenClosed or
 * connectionFailed; handleOpenURL reaches redirectReached through the process-wide currentSession.
 * A valid redirect keeps the token and expiry as pending, and fetchOpenId asks the "me" endpoint.
 * Only when that answer carries an open id are the token, expiry and open id stored and qqDidLogin
 * reported. authorising_ and the authorisation_ counter make late answers and callbacks from a
 * finished or replaced authorisation be ignored.
 */
#include "kit/services/qq_login.h"

#include <chrono>
#include <cstdlib>
#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/queue.h"
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "kit/net/url_loader.h"
#include "kit/services/qq_login_screen.h"
#include "kit/ui/application.h"
#include "kit/ui/window.h"

namespace kit {

namespace {

// Result codes of profile requests that got no usable answer.
constexpr int kProfileNoAnswer = -1;
// Also used when the answer parses as an object but has no integer "ret".
constexpr int kProfileBadAnswer = -2;

// The pointer is weak, so this registry never keeps a session alive. The newest made or
// authorising session is the one that handleOpenURL routes to.
std::weak_ptr<QQLoginSession>& currentSession() {
    static std::weak_ptr<QQLoginSession> session;
    return session;
}

std::string apiBase() {
    std::string base = Config::string("qq.apiBase");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

double now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::shared_ptr<ViewController> topController() {
    auto window = Application::shared().keyWindow();
    if (!window) return nullptr;
    auto top = window->rootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    // The separator goes only between items, so {"a","b"} gives "a,b".
    for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

std::optional<std::string> parameter(const std::vector<std::pair<std::string, std::string>>& params,
                                     const std::string& name) {
    // When a name is repeated, the first match wins.
    for (const auto& [k, v] : params)
        if (k == name) return v;
    return std::nullopt;
}

void get(const std::string& url, std::function<void(const URLResult&)> done) {
    URLRequest request;
    request.url = url;
    // For this policy the loader adds no-cache headers, so each answer comes fresh from the
    // server.
    request.cachePolicy = CachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
    URLLoader::sendAsynchronous(request, std::move(done));
}

}  // namespace

std::shared_ptr<QQLoginSession> QQLoginSession::make(const std::string& appId,
                                                     std::weak_ptr<QQLoginDelegate> delegate) {
    std::shared_ptr<QQLoginSession> session(new QQLoginSession());
    session->appId_ = appId;
    session->delegate_ = std::move(delegate);
    currentSession() = session;
    return session;
}

std::string QQLoginSession::authorizeURL(const std::vector<std::string>& permissions) const {
    // Every parameter is percent-escaped. state_ comes back in the redirect, where redirectReached
    // checks it.
    return apiBase() + "/oauth2.0/authorize?response_type=token&client_id=" + percentEscape(appId_) +
           "&redirect_uri=" + percentEscape(Config::string("qq.redirectUri")) +
           "&scope=" + percentEscape(join(permissions, ",")) + "&state=" + percentEscape(state_) + "&display=mobile";
}

bool QQLoginSession::authorize(const std::vector<std::string>& permissions, bool /*inSafari*/) {
    // A newer authorisation replaces one still on screen, at once; the old one reports nothing.
    closeScreen(false);
    currentSession() = weak_from_this();
    state_ = makeUUID();
    ++authorisation_;  // an answer still on its way belongs to the one replaced
    authorising_ = true;
    auto presenter = topController();
    // With no window, the failure is reported on a later main-queue turn, after authorize has
    // returned false. The weak pointer skips the report if the session is gone by then.
    if (!presenter) {
        log("kelva: QQ login: no window to show the authorisation in");
        auto self = weak_from_this();
        MainQueue::async([self] {
            if (auto s = self.lock()) s->finishNotDone(false);
        });
        return false;
    }
    screen_ =
        std::make_shared<QQLoginScreen>(weak_from_this(), authorizeURL(permissions), Config::string("qq.redirectUri"));
    presenter->presentViewController(screen_, true);
    return true;
}

void QQLoginSession::redirectReached(const std::string& url) {
    // A screen that shows is closed by its outcome, whatever became of its road.
    if (!authorising_) return closeScreen();
    auto params = qqAnswerParameters(url);
    auto token = parameter(params, "access_token");
    // An answer to another authorisation than ours is refused, and so is one that
    // names none: any program may hand the client an address of the QQ scheme.
    if (parameter(params, "state") != state_ || !token || token->empty()) {
        closeScreen();
        finishNotDone(false);
        return;
    }
    closeScreen();
    // The token stays pending, not in accessToken_, until the open id arrives, so isSessionValid
    // stays false in the meantime.
    pendingToken_ = *token;
    // expires_in is counted in seconds from now. For example, "7776000" gives now + 7776000. A
    // missing or non-numeric value gives 0, so the expiry is now and the session is already
    // invalid.
    pendingExpiry_ = Date{now() + std::strtod(parameter(params, "expires_in").value_or("0").c_str(), nullptr)};
    fetchOpenId();
}

void QQLoginSession::fetchOpenId() {
    auto self = weak_from_this();
    // The counter is taken as a snapshot, and the token and expiry are captured by value, so a
    // later authorisation that overwrites the pending fields cannot change this answer.
    unsigned authorisation = authorisation_;
    get(apiBase() + "/oauth2.0/me?access_token=" + percentEscape(pendingToken_),
        [self, authorisation, token = pendingToken_, expiry = pendingExpiry_](const URLResult& result) {
            auto s = self.lock();
            // Drops the answer if the session is gone, or if its authorisation has finished or
            // been replaced.
            if (!s || !s->authorising_ || s->authorisation_ != authorisation) return;
            s->authorising_ = false;
            auto delegate = s->delegate();
            // Only a missing response counts as a network failure. An HTTP error status that has a
            // body goes on to open-id parsing.
            if (!result.response) {
                if (delegate) delegate->qqDidNotNetWork();
                return;
            }
            auto openId = qqOpenIdFromCallback(result.data);
            if (!openId) {
                log("kelva: QQ login: no open id in the answer");
                if (delegate) delegate->qqDidNotLogin(false);
                return;
            }
            s->accessToken_ = token;
            s->expirationDate_ = expiry;
            s->openId_ = *openId;
            if (delegate) delegate->qqDidLogin();
        });
}

void QQLoginSession::screenClosed() {
    if (!authorising_) return closeScreen();
    closeScreen();
    // Closing the screen during an authorisation counts as a cancellation.
    finishNotDone(true);
}

void QQLoginSession::connectionFailed() {
    if (!authorising_) return closeScreen();
    authorising_ = false;
    closeScreen();
    if (auto d = delegate()) d->qqDidNotNetWork();
}

void QQLoginSession::finishNotDone(bool cancelled) {
    authorising_ = false;
    if (auto d = delegate()) d->qqDidNotLogin(cancelled);
}

void QQLoginSession::closeScreen(bool animated) {
    if (!screen_) return;
    // screen_ is emptied before dismissal, so a call made during the dismissal finds no screen.
    // The web view delegate is cleared so that the web view reports nothing more to this session.
    auto screen = std::move(screen_);
    screen_.reset();
    if (screen->webView()) screen->webView()->setDelegate({});
    if (screen->presentingViewController()) screen->dismissViewController(animated);
}

bool QQLoginSession::isSessionValid() const {
    // The token, the open id and the expiry must all be present, the token and open id non-empty,
    // and the expiry strictly in the future.
    return accessToken_ && !accessToken_->empty() && openId_ && !openId_->empty() && expirationDate_ &&
           expirationDate_->secondsSince1970 > now();
}

bool QQLoginSession::getUserInfo() {
    // Only missing credentials return false; an expired token is still sent.
    if (!accessToken_ || !openId_) return false;
    auto self = weak_from_this();
    std::string url = apiBase() + "/user/get_user_info?access_token=" + percentEscape(*accessToken_) +
                      "&oauth_consumer_key=" + percentEscape(appId_) + "&openid=" + percentEscape(*openId_);
    get(url, [self](const URLResult& result) {
        auto s = self.lock();
        if (!s) return;
        auto delegate = s->delegate();
        if (!delegate) return;
        if (!result.response) return delegate->getUserInfoResponse(kProfileNoAnswer, std::nullopt);
        auto fields = JSONValue::parseObject(result.data);
        if (!fields) return delegate->getUserInfoResponse(kProfileBadAnswer, std::nullopt);
        auto ret = fields->member("ret");
        // If ret is missing or not an integer, kProfileBadAnswer is used, but the parsed fields
        // are still passed along.
        int code = ret && ret->integer() ? static_cast<int>(*ret->integer()) : kProfileBadAnswer;
        delegate->getUserInfoResponse(code, fields);
    });
    return true;
}

void QQLoginSession::logout(std::weak_ptr<QQLoginDelegate> delegate) {
    accessToken_.reset();
    openId_.reset();
    expirationDate_.reset();
    // The delegate passed in is notified, not the session's own delegate. Any authorisation under
    // way is left as it is.
    if (auto d = delegate.lock()) d->qqDidLogout();
}

bool QQLoginSession::canHandleOpenURL(const std::string& url) {
    auto appId = Config::optionalString("qq.appId");
    if (!appId) return false;
    auto parsed = URL::parse(url);
    // The scheme, as written, must be exactly "tencent" followed by the configured app id. Without
    // qq.appId, no address is handled.
    return parsed && parsed->schemeAsWritten() == "tencent" + *appId;
}

bool QQLoginSession::handleOpenURL(const std::string& url) {
    if (!canHandleOpenURL(url)) return false;
    auto session = currentSession().lock();
    // Only a session in the middle of an authorisation takes the address. Otherwise the method
    // returns false and leaves the address to others.
    if (!session || !session->authorising_) return false;
    session->redirectReached(url);
    return true;
}

std::vector<std::pair<std::string, std::string>> qqAnswerParameters(const std::string& url) {
    std::vector<std::pair<std::string, std::string>> params;
    // The answer is in the fragment, else in the query.
    auto parsed = URL::parse(url);
    if (!parsed) return params;
    // The fragment is used when it exists, even if a query exists too.
    auto answer = parsed->fragment() ? parsed->fragment() : parsed->query();
    if (!answer) return params;
    const std::string& rest = *answer;
    size_t pos = 0;
    // The loop uses <= so that the last segment is read. For "a=1&&b", it yields a="1" and b="",
    // skipping the empty segment. A value that fails to unescape keeps its raw text.
    while (pos <= rest.size()) {
        size_t end = rest.find('&', pos);
        if (end == std::string::npos) end = rest.size();
        std::string pair = rest.substr(pos, end - pos);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            std::string key = pair.substr(0, eq);
            std::string raw = eq == std::string::npos ? "" : pair.substr(eq + 1);
            params.emplace_back(key, percentUnescape(raw).value_or(raw));
        }
        pos = end + 1;
    }
    return params;
}

std::optional<std::string> qqOpenIdFromCallback(const std::string& text) {
    // Text around the object, such as a wrapping call, is cut away. For x({"openid":"A"}); the
    // slice {"openid":"A"} is parsed.
    auto open = text.find('{');
    auto close = text.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    auto object = JSONValue::parseObject(text.substr(open, close - open + 1));
    if (!object) return std::nullopt;
    auto openId = object->member("openid");
    // An open id that is missing, not a string or empty is rejected.
    if (!openId || !openId->string() || openId->string()->empty()) return std::nullopt;
    return openId->string();
}

}  // namespace kit
