/*
 * Keeps one shared user object that supplies a device identifier kept in the keychain and runs QQ
 * login, sharing and logout through a login session it makes on first use. The identifier can be
 * read early on a background thread by readUUIDAhead; getUUID takes that pending read, or reads
 * directly, and caches the result, while resetUUID writes a fresh one. Login stores the token,
 * open id and expiry in user defaults, then asks for user info; getUserInfoResponse stores the
 * nickname and picture and calls the saved completion with storedLoginData. Status messages are
 * progress overlays on the newest window, each hidden again by its own timer.
 */
#include "member/RVQUser.h"

#include <chrono>
#include <future>
#include <mutex>
#include "kit/foundation/config.h"
#include "kit/foundation/keychain.h"
#include "kit/foundation/user_defaults.h"
#include "kit/foundation/text.h"
#include "kit/ui/application.h"
#include "kit/ui/progress_hud.h"
#include "kit/ui/window.h"
#include "kit/foundation/run_loop.h"

namespace {

constexpr const char* kKeychainService = "com.kelva.kelva";
constexpr const char* kKeychainAccount = "user";
constexpr const char* kDefaultsKeychainService = "com.kelva.kelva.defaults";

kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }

double now() {
    using namespace std::chrono;
    // Seconds since the Unix epoch as a double, the same scale as secondsSince1970 in
    // loadSavedSession.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::shared_ptr<kit::Window> lastWindow() {
    const auto& windows = kit::Application::shared().windows();
    // The newest window is the last in the application's list; with no windows the result is null
    // and overlays are skipped.
    return windows.empty() ? nullptr : windows.back();
}

std::mutex& aheadMutex() {
    // The mutex and the future are function-local statics, so both exist on first use; the mutex
    // guards the future shared by readUUIDAhead, getUUID and resetUUID.
    static std::mutex mutex;
    return mutex;
}

// The identifier's read started by readUUIDAhead, until someone takes it.
std::future<std::optional<std::string>>& aheadRead() {
    static std::future<std::optional<std::string>> read;
    return read;
}

// Moving the future out leaves the stored one invalid, so only one caller receives a pending read,
// and readUUIDAhead may then start another.
std::future<std::optional<std::string>> takeAheadRead() {
    std::lock_guard lock(aheadMutex());
    return std::move(aheadRead());
}

std::optional<std::string> readStoredUUID() { return kit::Keychain::read(kKeychainService, kKeychainAccount); }

void hideNewestOverlay() {
    if (auto window = lastWindow()) kit::ProgressHUD::hideHUDForView(window, true);
}

}  // namespace

// Start-up makes a session object before it reads any QQ value, so this comes first.
RVQUser::RVQUser() { keepSecretsInKeychain(); }

// Only "QQToken" is routed to this keychain service; the other QQ keys stay in plain defaults.
void RVQUser::keepSecretsInKeychain() { defaults().setSecretKeys(kDefaultsKeychainService, {"QQToken"}); }

std::shared_ptr<RVQUser> RVQUser::sharedUser() {
    static std::shared_ptr<RVQUser> shared;
    // Made on first call and kept for the process; make_shared gives weak_from_this an owner for
    // the session delegate and the share callback.
    if (!shared) shared = std::make_shared<RVQUser>();
    return shared;
}

// Device identifier

void RVQUser::readUUIDAhead() {
    std::lock_guard lock(aheadMutex());
    // A read still waiting to be taken is left alone, so repeated calls start at most one
    // background read.
    if (aheadRead().valid()) return;
    kit::Keychain::prepareForThreads();
    // std::launch::async runs the read on a new thread at once instead of deferring it to get().
    aheadRead() = std::async(std::launch::async, readStoredUUID);
}

std::string RVQUser::getUUID() {
    if (uuid_) return *uuid_;
    auto ahead = takeAheadRead();
    // get() blocks until the early read ends; an absent result from either read falls through to
    // resetUUID, which makes a new identifier.
    if (auto stored = ahead.valid() ? ahead.get() : readStoredUUID()) {
        uuid_ = *stored;
        return *uuid_;
    }
    return resetUUID();
}

std::string RVQUser::resetUUID() {
    {
        // Destroying a future from std::async waits for its task, so the old read has ended before
        // the write and its result is thrown away.
        auto stale = takeAheadRead();  // read before this write: out of date (waits for it to end)
    }
    std::string fresh = kit::makeUUID();
    // A failed write leaves the new identifier to this object alone.
    kit::Keychain::write(kKeychainService, kKeychainAccount, fresh);
    uuid_ = fresh;
    return fresh;
}

// QQ login road

std::shared_ptr<kit::QQLoginSession> RVQUser::qqLoginSession() {
    if (!qqLoginSession_) {
        // The session holds the user only weakly, so neither keeps the other alive.
        qqLoginSession_ = kit::QQLoginSession::make(kit::Config::string("qq.appId"), weak_from_this());
        permissions_ = std::vector<std::string>{"get_user_info", "get_simple_userinfo", "add_share"};
    }
    return qqLoginSession_;
}

void RVQUser::setQqLoginSession(std::shared_ptr<kit::QQLoginSession> session) { qqLoginSession_ = std::move(session); }

void RVQUser::loginQQWithCompletionHandler(LoginCompletion completion) {
    // Each login replaces any earlier completion, so only the latest caller hears the result.
    completionHandler_ = std::move(completion);
    auto session = qqLoginSession();
    // A session set through setQqLoginSession came without the list.
    if (!permissions_) permissions_ = std::vector<std::string>{"get_user_info", "get_simple_userinfo", "add_share"};
    session->authorize(*permissions_, false);
}

void RVQUser::callCompletionHandlerStatus(bool status, const std::optional<LoginData>& loginData) {
    // A copy: the callback may start another login, which replaces the stored one.
    if (auto completion = completionHandler_) completion(status, loginData);
}

void RVQUser::qqDidLogin() {
    auto session = qqLoginSession();
    // Written before user info is fetched, so logout and loadSavedSession can rebuild the session
    // from defaults.
    defaults().setString("QQToken", session->accessToken());
    defaults().setString("QQOpenID", session->openId());
    // An absent expiry removes the old one, so loadSavedSession does not accept an expiry from an
    // earlier login.
    if (auto expiry = session->expirationDate()) defaults().setObject("QQExpirationDate", kit::DefaultsValue(*expiry));
    else defaults().removeObject("QQExpirationDate");
    // The 10 second overlay covers the user info request; getUserInfoResponse hides the newest
    // overlay when the answer comes.
    showStatusString("请稍候...", 10.0);
    session->getUserInfo();
}

void RVQUser::qqDidNotLogin(bool cancelled) {
    showStatusString(cancelled ? "登录取消" : "登录失败");
    callCompletionHandlerStatus(false, std::nullopt);
}

void RVQUser::qqDidNotNetWork() {
    showStatusString("登录失败");
    callCompletionHandlerStatus(false, std::nullopt);
}

void RVQUser::getUserInfoResponse(int retCode, const std::optional<kit::JSONValue>& fields) {
    hideHUD();
    // Cleared on every answer, so a failed request leaves no fields from an earlier login for
    // composeLoginUrl.
    userInfo_.clear();
    std::optional<std::string> nickname;
    std::optional<std::string> figureUrl;
    if (retCode == 0 && fields) {
        for (const auto& key : fields->keys()) {
            auto value = fields->member(key);
            auto text = value->string();
            // A value that is not a string is kept as its JSON text, e.g. the number 1 becomes
            // "1".
            userInfo_.emplace_back(key, text ? *text : value->dump());
            // Only strings count: anything else is no nickname or picture.
            if (key == "nickname") nickname = text;
            else if (key == "figureurl_qq_1") figureUrl = text;
        }
    }
    defaults().setString("QQNickName", nickname);
    defaults().setString("QQFigureUrl", figureUrl);

    showStatusString("登录成功");
    // storedLoginData stops at the first absent key: with a token but no nickname it returns only
    // [("QQToken", …)], leaving out the stored open id.
    callCompletionHandlerStatus(true, storedLoginData());
}

// Status messages

void RVQUser::showStatusString(const std::string& text, double timeout) {
    if (auto window = lastWindow()) {
        auto hud = kit::ProgressHUD::showHUDAddedTo(window, true);
        hud->setLabelText(text);
    }
    // Every message schedules its own hide of whatever overlay is newest then.
    kit::after(timeout, [] { hideNewestOverlay(); });
}

void RVQUser::hideHUD() { hideNewestOverlay(); }

// Stored QQ session

bool RVQUser::logout() {
    auto session = qqLoginSession();
    // The stored values are loaded into the session before its logout; the method returns true
    // whatever the outcome.
    session->setAccessToken(defaults().stringForKey("QQToken"));
    session->setOpenId(defaults().stringForKey("QQOpenID"));
    session->setExpirationDate(defaults().dateForKey("QQExpirationDate"));
    session->logout(weak_from_this());
    return true;
}

void RVQUser::forgetUnownedToken() {
    auto& stored = kit::UserDefaults::standard();
    // A stored token is dropped when no open id is stored with it.
    if (!stored.objectForKey("QQOpenID")) stored.removeObject("QQToken");
}

bool RVQUser::loadSavedSession() {
    auto expiry = defaults().dateForKey("QQExpirationDate");
    // A missing expiry, or one at or before now, is rejected without touching the session.
    if (!expiry || expiry->secondsSince1970 <= now()) return false;
    auto session = qqLoginSession();
    session->setAccessToken(defaults().stringForKey("QQToken"));
    session->setOpenId(defaults().stringForKey("QQOpenID"));
    session->setExpirationDate(expiry);
    return session->isSessionValid();
}

void RVQUser::addShareToQQZone(const std::string& url, const std::string& title, const std::string& description,
                               const std::string& image) {
    // A live session, or a saved one still valid, shares at once; otherwise the share waits for a
    // login and happens only when it succeeds.
    if (qqLoginSession()->isSessionValid() || loadSavedSession()) {
        internalAddShareToQQZone(url, title, description, image);
        return;
    }
    std::weak_ptr<RVQUser> self = weak_from_this();
    // The arguments are captured by value and the user weakly, so a pending login does not keep
    // the user alive.
    loginQQWithCompletionHandler([self, url, title, description, image](bool status, const std::optional<LoginData>&) {
        if (auto user = self.lock(); user && status) user->internalAddShareToQQZone(url, title, description, image);
    });
}

void RVQUser::internalAddShareToQQZone(const std::string& url, const std::string& title, const std::string& description,
                                       const std::string& image) {
    kit::QQApiInterface::sendReqToQZone({url, title, description, image});
}

std::string RVQUser::composeLoginUrl(const std::string& returnUrl) {
    // Only what may not stand in an address is escaped: "=", ":", "," and "/" stay,
    // so the site reads a "qqlogin" parameter.
    auto escaped = [](const std::optional<std::string>& value) { return kit::addressEscape(kit::format("%@", value)); };
    auto session = qqLoginSession();
    std::string pairs =
        "\"token\":\"" + escaped(session->accessToken()) + "\",\"openid\":\"" + escaped(session->openId()) + "\"";
    for (const auto& [key, value] : userInfo_) pairs += ",\"" + key + "\":\"" + value + "\"";
    // Building the did parameter calls getUUID, which may create and store a new identifier when
    // none is found.
    return "http://" + kit::Config::string("hosts.login") + "/app/qq/android/?type=login&ckurl=" + escaped(returnUrl) +
           "&phoneid=1&did=" + getUUID() + "&" + escaped("qqlogin={" + pairs + "}");
}

LoginData storedLoginData() {
    LoginData data;
    // The keys are read in this fixed order, and the first absent one ends the list, dropping
    // every key after it.
    for (const char* key : {"QQToken", "QQNickName", "QQOpenID", "QQFigureUrl"}) {
        auto value = kit::UserDefaults::standard().stringForKey(key);
        if (!value) break;
        data.emplace_back(key, *value);
    }
    return data;
}
