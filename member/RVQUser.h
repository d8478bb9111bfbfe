#pragma once
// The member session: the device identifier, the QQ login road with its status
// messages, and the site posts that register a login and fetch the unread count.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "kit/foundation/run_loop.h"
#include "kit/net/url_request.h"
#include "kit/services/qq_login.h"
#include "kit/services/qq_messaging.h"
#include "member/LoginData.h"

using LoginCompletion = std::function<void(bool status, const std::optional<LoginData>& loginData)>;

// Pairs of the last QQ profile answer, in the answer's order. Values that are not
// JSON strings are kept as their JSON text.
using QQUserInfo = std::vector<std::pair<std::string, std::string>>;

class RVQUser : public kit::QQLoginDelegate,
                public kit::QQMessagingDelegate,
                public std::enable_shared_from_this<RVQUser> {
public:
    RVQUser();
    ~RVQUser() override = default;

    // The one session of the process, made on first use (main thread only).
    static std::shared_ptr<RVQUser> sharedUser();

    // The session's secret defaults (the QQ access token) live in the keyring,
    // not in the defaults file. Before the first QQ value is read.
    static void keepSecretsInKeychain();

    // The device identifier from the keychain, made and stored when missing.
    std::string getUUID();
    std::string resetUUID();
    // Starts reading the stored identifier on a thread of its own, so that the
    // keyring's answer is there when the first getUUID asks (at launch, while
    // the display opens). The first getUUID of any object takes that answer.
    static void readUUIDAhead();

    // Starts a QQ login; the latest completion replaces any earlier one and is
    // called for every later result of the login client.
    void loginQQWithCompletionHandler(LoginCompletion completion);

    // Registers a finished QQ login with the site: the post and the avatar fetch
    // run off the main thread; done runs on the main thread once the session
    // values are written (or the registration failed). While one registration is
    // under way another does nothing (done is not called).
    void qqLoginCompleteStatus(bool status, const std::optional<LoginData>& loginData, kit::Task done = {});
    static bool registrationUnderWay();
    // Fetches the unread count and level in the background when someone is logged in.
    void getUserinfoFromServer();
    // The unread-count answer (main thread).
    void fetchedUserinfo(const std::string& data);
    static std::optional<std::string> decodeFromPercentEscapeString(const std::optional<std::string>& text);

    bool logout();
    bool loadSavedSession();
    // At start: a QQ token in the keyring that no stored session owns (no open id in
    // the defaults file: the client ended between writing the two) is removed.
    static void forgetUnownedToken();
    void addShareToQQZone(const std::string& url, const std::string& title, const std::string& description,
                          const std::string& image);
    std::string composeLoginUrl(const std::string& returnUrl);

    // The site post body, under siteFormBoundary of its values.
    static std::string siteFormBody(const std::vector<std::pair<std::string, std::optional<std::string>>>& fields);
    // The site's fixed boundary; when one of `contents` holds it (a value could then
    // start a part of its own), the fixed one with a suffix that none of them holds.
    static std::string siteFormBoundary(const std::vector<std::string_view>& contents = {});

    const std::optional<std::vector<std::string>>& permissions() const { return permissions_; }
    const QQUserInfo& userInfo() const { return userInfo_; }
    void setUserInfo(QQUserInfo info) { userInfo_ = std::move(info); }
    std::shared_ptr<kit::QQLoginSession> qqLoginSession();
    void setQqLoginSession(std::shared_ptr<kit::QQLoginSession> session);

    // kit::QQLoginDelegate
    void qqDidLogin() override;
    void qqDidNotLogin(bool cancelled) override;
    void qqDidNotNetWork() override;
    void getUserInfoResponse(int retCode, const std::optional<kit::JSONValue>& fields) override;
    bool onTencentReq(const std::string&) override { return true; }
    bool onTencentResp(const std::string&) override { return true; }

    // kit::QQMessagingDelegate
    void onReq(const std::string&) override {}
    void onResp(const kit::QQMessagingResponse& response) override { (void)response.type; }
    void isOnlineResponse(const std::string&) override {}

    void showStatusString(const std::string& text) { showStatusString(text, 1.0); }
    void showStatusString(const std::string& text, double timeout);
    void hideHUD();

private:
    // The answer to the login post (main thread); false when it gives no login.
    static bool registeredLogin(const kit::URLResult& result, const kit::Task& done);
    void callCompletionHandlerStatus(bool status, const std::optional<LoginData>& loginData);
    void internalAddShareToQQZone(const std::string& url, const std::string& title, const std::string& description,
                                  const std::string& image);

    std::optional<std::vector<std::string>> permissions_;
    LoginCompletion completionHandler_;
    std::optional<std::string> uuid_;
    QQUserInfo userInfo_;
    std::shared_ptr<kit::QQLoginSession> qqLoginSession_;
};
