#pragma once
// QQ login: the OAuth 2 implicit flow of QQ's web API in a modal screen of our own
// (never the system browser), then the open id and profile requests. Endpoints and
// identifiers come from the configuration ("qq.apiBase", "qq.appId", "qq.redirectUri").
// Everything runs and calls back on the main thread.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "kit/foundation/user_defaults.h"
#include "kit/services/json.h"

namespace kit {

class QQLoginScreen;

class QQLoginDelegate {
public:
    virtual ~QQLoginDelegate() = default;
    virtual void qqDidLogin() = 0;
    virtual void qqDidNotLogin(bool cancelled) = 0;
    virtual void qqDidNotNetWork() = 0;
    // retCode 0 is success; `fields` is the answer's JSON object (absent without one).
    virtual void getUserInfoResponse(int retCode, const std::optional<JSONValue>& fields) = 0;
    virtual void qqDidLogout() {}
    virtual bool onTencentReq(const std::string&) { return true; }
    virtual bool onTencentResp(const std::string&) { return true; }
};

class QQLoginSession : public std::enable_shared_from_this<QQLoginSession> {
public:
    static std::shared_ptr<QQLoginSession> make(const std::string& appId, std::weak_ptr<QQLoginDelegate> delegate);

    const std::string& appId() const { return appId_; }

    // Shows the authorisation screen over the key window's root controller. Exactly
    // one of the delegate's login results follows. False when nothing could be shown.
    bool authorize(const std::vector<std::string>& permissions, bool inSafari = false);
    // The authorize address for `permissions`.
    std::string authorizeURL(const std::vector<std::string>& permissions) const;

    const std::optional<std::string>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<std::string> v) { accessToken_ = std::move(v); }
    const std::optional<std::string>& openId() const { return openId_; }
    void setOpenId(std::optional<std::string> v) { openId_ = std::move(v); }
    const std::optional<Date>& expirationDate() const { return expirationDate_; }
    void setExpirationDate(std::optional<Date> v) { expirationDate_ = std::move(v); }
    // A token, an open id and an expiry in the future.
    bool isSessionValid() const;

    // Requests the profile; the delegate hears getUserInfoResponse. False when not logged in.
    bool getUserInfo();
    // Forgets the token, open id and expiry and tells `delegate`.
    void logout(std::weak_ptr<QQLoginDelegate> delegate);

    // The authorisation screen's outcomes.
    void redirectReached(const std::string& url);
    void screenClosed();
    void connectionFailed();

    // Incoming callback addresses of the QQ login scheme ("tencent<appId>://...").
    static bool canHandleOpenURL(const std::string& url);
    // Hands the address's token answer to the session in progress; false when none took it.
    static bool handleOpenURL(const std::string& url);

    const std::shared_ptr<QQLoginScreen>& screen() const { return screen_; }

private:
    QQLoginSession() = default;
    void closeScreen(bool animated = true);
    void fetchOpenId();
    void finishNotDone(bool cancelled);
    std::shared_ptr<QQLoginDelegate> delegate() const { return delegate_.lock(); }

    std::string appId_;
    std::weak_ptr<QQLoginDelegate> delegate_;
    std::optional<std::string> accessToken_;
    std::optional<std::string> openId_;
    std::optional<Date> expirationDate_;
    std::shared_ptr<QQLoginScreen> screen_;
    bool authorising_ = false;
    std::string state_;           // ties the redirect to our authorisation
    unsigned authorisation_ = 0;  // counts authorisations: a fetch belongs to one

    std::string pendingToken_;  // until the open id has come
    Date pendingExpiry_;
};

// The address's parameters after "#" (or after "?" when it has no fragment), decoded.
std::vector<std::pair<std::string, std::string>> qqAnswerParameters(const std::string& url);
// The open id in QQ's callback form: callback( {"client_id":"..","openid":".."} );
std::optional<std::string> qqOpenIdFromCallback(const std::string& text);

}  // namespace kit
