// RVQUser's posts to the site: the login registration and the unread-count fetch.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include "member/session_values.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/queue.h"
#include "kit/foundation/text.h"
#include "kit/foundation/user_defaults.h"
#include "kit/graphics/codecs.h"
#include "kit/graphics/image.h"
#include "kit/net/url_loader.h"
#include "kit/services/json.h"
#include "member/RVQUser.h"
#include "net/HttpHelper.h"
#include "net/site_address.h"

namespace {

constexpr const char* kLoginPath = "/member/post.php?action=post_applogin";
constexpr const char* kMsgCountPath = "/member/post.php?action=post_msgcount";

// The login post and the avatar fetch give up after this long (10 s, as the
// HTTP utility's requests do).
double waitSeconds() { return kit::Config::number("timing.loginWaitSeconds"); }
// The avatar is decoded at most at the size it is shown.
constexpr int kAvatarSide = 200;

using Fields = std::vector<std::pair<std::string, std::optional<std::string>>>;

std::vector<std::string_view> valuesOf(const Fields& fields) {
    std::vector<std::string_view> values;
    for (const auto& field : fields)
        if (field.second) values.emplace_back(*field.second);
    return values;
}

kit::URLRequest sitePost(const std::string& pathAndQuery, const Fields& fields) {
    kit::URLRequest request;
    request.url = mobileSiteAddress(pathAndQuery);
    request.method = "POST";
    request.addValue(kit::format("multipart/form-data; boundary=%@", RVQUser::siteFormBoundary(valuesOf(fields))),
                     "Content-Type");
    request.body = RVQUser::siteFormBody(fields);
    request.timeoutSeconds = waitSeconds();
    return request;
}

// user_id and user_name come as strings; a number is kept as its text.
std::optional<std::string> textValue(const kit::JSONValue& object, const std::string& key) {
    auto value = object.member(key);
    if (!value) return std::nullopt;
    if (auto text = value->string()) return text;
    if (value->number()) return value->dump();
    return std::nullopt;
}

std::optional<std::string> stringMember(const kit::JSONValue& object, const std::string& key) {
    auto value = object.member(key);
    return value ? value->string() : std::nullopt;
}

// The avatar saved as "qquser.png" in the documents; the stand-in picture
// otherwise. Runs off the main thread: it waits for the picture.
std::string saveAvatar(const std::string& address, const std::string& documentsDir, const std::string& unlogon) {
    if (!address.empty()) {
        kit::URLRequest request;
        request.url = address;
        request.timeoutSeconds = waitSeconds();
        request.maxAnswerBytes = kit::URLRequest::kPictureAnswerBytes;
        auto result = kit::URLLoader::sendSynchronous(request);
        auto image =
            result.response ? kit::Image::fromData(result.data, kAvatarSide, kit::Image::kMaxDecodedPixels) : nullptr;
        if (auto png = image ? kit::encodePNG(*image) : std::nullopt) {
            std::string path = documentsDir + "/qquser.png";
            if (kit::writeFileAtomically(path, *png, kit::FileAccess::Shared)) return path;
            // A full disk: the stand-in, not a path to no file (or to an earlier member's).
            kit::log("kelva: could not write %@", path);
        }
    }
    return unlogon;
}

// One registration at a time: the session values are the process's.
bool registrationOut = false;

}  // namespace

std::string RVQUser::siteFormBoundary(const std::vector<std::string_view>& contents) {
    std::string boundary = HttpHelper::kBoundary;
    auto heldByAny = [&] {
        return std::any_of(contents.begin(), contents.end(),
                           [&](std::string_view content) { return content.find(boundary) != std::string_view::npos; });
    };
    // Only a value made to look like the boundary gets here. The same values give
    // the same boundary (the body and its header field are made apart).
    for (int suffix = 1; heldByAny(); ++suffix) boundary = HttpHelper::kBoundary + kit::format("-%d", suffix);
    return boundary;
}

std::string RVQUser::siteFormBody(const Fields& fields) {
    const std::string separator = kit::format("\r\n--%@\r\n", siteFormBoundary(valuesOf(fields)));
    std::string body = separator;
    for (const auto& [name, value] : fields) {
        body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        body += kit::format("%@", value);
        body += separator;
    }
    return body;
}

std::optional<std::string> RVQUser::decodeFromPercentEscapeString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return kit::percentUnescape(*text);
}

bool RVQUser::registrationUnderWay() { return registrationOut; }

void RVQUser::qqLoginCompleteStatus(bool, const std::optional<LoginData>& loginData, kit::Task done) {
    if (registrationOut) {
        kit::log("kelva: login registration not started: one is under way");
        return;
    }
    registrationOut = true;
    auto request = sitePost(kLoginPath, {{"nid", loginValue(loginData, "QQOpenID")},
                                         {"acode", loginValue(loginData, "QQToken")},
                                         {"mname", loginValue(loginData, "QQNickName")},
                                         {"mavatar", loginValue(loginData, "QQFigureUrl")},
                                         {"phoneid", gDeviceID}});
    kit::offMainThread([request] { return kit::URLLoader::sendSynchronous(request); },
                       [done = std::move(done)](const kit::URLResult& result) {
                           if (!registeredLogin(result, done)) {
                               registrationOut = false;
                               if (done) done();
                           }
                       });
}

bool RVQUser::registeredLogin(const kit::URLResult& result, const kit::Task& done) {
    // Each way out without a login says why, so a failed registration leaves a trace.
    if (!result.response) {
        kit::log("kelva: login registration failed: no answer from the site (%@)",
                 result.error ? result.error->message : std::string("unknown error"));
        return false;
    }
    // The site may escape its whole JSON text; it is decoded before reading.
    if (!kit::isValidUtf8(result.data)) {
        kit::log("kelva: login registration failed: the site's answer (status %ld) is not UTF-8 text",
                 result.response->statusCode);
        return false;
    }
    auto decoded = decodeFromPercentEscapeString(result.data);
    if (!decoded) {
        kit::log("kelva: login registration failed: the site's answer (status %ld) has a malformed escape",
                 result.response->statusCode);
        return false;
    }
    auto answer = kit::JSONValue::parseObject(*decoded);
    if (!answer) {
        kit::log("kelva: login registration failed: the site's answer (status %ld) is not a JSON object",
                 result.response->statusCode);
        return false;
    }

    auto userId = textValue(*answer, "user_id");
    auto userName = textValue(*answer, "user_name");
    gUserID = userId.value_or("");
    gUserName = userName.value_or("");
    gUserImg = decodeFromPercentEscapeString(stringMember(*answer, "user_ico")).value_or("");
    auto level = answer->member("user_level");
    if (auto text = level ? level->string() : std::nullopt) gUserLevel = kit::leadingInteger(*text);
    if (auto count = stringMember(*answer, "msg_count")) gMsgCount = kit::leadingInteger(*count);

    std::optional<kit::DefaultsValue> storedLevel;
    if (level && level->string()) storedLevel = *level->string();
    else if (level && level->integer()) storedLevel = *level->integer();
    else if (level && level->number()) storedLevel = *level->number();

    kit::offMainThread(
        [address = gUserImg, documents = kit::Paths::documentsDir(),
         unlogon = kit::Paths::resourcePath("unlogon@2x", "png")] { return saveAvatar(address, documents, unlogon); },
        [userId, userName, storedLevel, done](const std::string& avatarPath) {
            gUserImg = avatarPath;
            auto& defaults = kit::UserDefaults::standard();
            defaults.setString("UserID", userId);
            defaults.setString("UserName", userName);
            defaults.setString("UserImg", gUserImg);
            defaults.setObject("UserLevel", storedLevel);
            // A login is written at once, not after the defaults' short delay: the
            // client may be ended right after the site has taken it.
            defaults.synchronize();

            gIsLogin = true;
            registrationOut = false;
            if (done) done();
        });
    return true;
}

void RVQUser::getUserinfoFromServer() {
    if (gUserID.empty()) return;
    std::weak_ptr<RVQUser> self = weak_from_this();
    // Built here on the main thread, which writes the session values: the
    // background work reads none of them.
    kit::URLRequest request = sitePost(kMsgCountPath, {{"userid", gUserID}});
    kit::startThread([self, request] {
        auto result = kit::URLLoader::sendSynchronous(request);
        if (!result.response) return;
        // The object is only touched on the main thread, where it may also be released.
        kit::MainQueue::sync([&] {
            if (auto user = self.lock()) user->fetchedUserinfo(result.data);
        });
    });
}

void RVQUser::fetchedUserinfo(const std::string& data) {
    auto answer = kit::JSONValue::parseObject(data);
    if (!answer) return;
    if (auto count = stringMember(*answer, "msg")) gMsgCount = kit::leadingInteger(*count);
    if (auto level = stringMember(*answer, "level")) gUserLevel = kit::leadingInteger(*level);
}
