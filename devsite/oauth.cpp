// QQ's web login as the client sees it: the implicit-flow authorize page, the
// open id lookup, the profile, and the member's picture.
#include <nlohmann/json.hpp>

#include "devsite/routes.h"
#include "devsite/state.h"
#include "devsite/text.h"

namespace devsite {
namespace {

// The query as received, undecoded, so the consent links repeat it unchanged.
std::string rawQuery(const httplib::Request& req) {
    size_t mark = req.target.find('?');
    return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

void authorize(Exchange& x) {
    std::string clientId = x.param("client_id"), redirect = x.param("redirect_uri");
    if (clientId.empty() || redirect.empty() || x.param("response_type") != "token") {
        x.res.status = 400;
        return x.html("<!DOCTYPE html><meta charset=\"utf-8\"><title>参数错误</title>"
                      "<p>参数错误：需要 client_id、redirect_uri 和 response_type=token</p>");
    }
    // Kept so that /oauth2.0/me names the same client.
    x.state.setValue("client_id", clientId);

    // An explicit decision parameter wins; otherwise mode "auto" or auto=1 grants and mode "deny"
    // refuses, checked last so it overrides auto=1; with neither, the consent page is shown.
    std::string decision = x.param("decision");
    if (decision.empty()) {
        std::string mode = x.state.mode("authorize");
        if (mode == "auto" || x.param("auto") == "1") decision = "grant";
        if (mode == "deny") decision = "deny";
    }
    std::string answerMode = x.state.mode("authorize-answer");
    // "nostate": the answer names no authorisation, as a forged one would.
    std::string state =
        x.req.has_param("state") && answerMode != "nostate" ? "&state=" + percentEscape(x.param("state")) : "";
    // "cacheable": the answer may be kept by whoever asked (as some servers say).
    if (answerMode == "cacheable") x.res.set_header("Cache-Control", "max-age=600");
    // Token and expires_in come from the state and go in the fragment after redirect_uri, with the
    // escaped state last when kept: REDIRECT#access_token=T&expires_in=E&state=S.
    if (decision == "grant")
        return x.res.set_redirect(redirect + "#access_token=" + x.state.value("token") +
                                  "&expires_in=" + x.state.value("expires_in") + state);
    if (decision == "deny")
        return x.res.set_redirect(redirect +
                                  "#error=access_denied&error_description=" + percentEscape("用户取消了授权") + state);

    // The consent links replay the original query with a decision added:
    // "?client_id=a&redirect_uri=b&response_type=token" gives the same query plus &decision=grant
    // or &decision=deny, escaped because they go into the page.
    std::string back = "/oauth2.0/authorize?" + rawQuery(x.req) + "&decision=";
    x.html(x.render("consent.html", {{"client_id", htmlEscape(clientId)},
                                     {"scope", htmlEscape(x.param("scope"))},
                                     {"grant", htmlEscape(back + "grant")},
                                     {"deny", htmlEscape(back + "deny")}}));
}

bool tokenValid(Exchange& x) { return x.param("access_token") == x.state.value("token"); }

// QQ answers in the form of a script call: callback( {...} );
void me(Exchange& x) {
    // "noanswer" cuts the connection; "error" or a wrong token gives error 100016; otherwise the
    // client_id and openid held in the state.
    std::string mode = x.state.mode("me");
    if (mode == "noanswer") return x.answerNothing();
    nlohmann::ordered_json answer;
    if (mode == "error" || !tokenValid(x))
        answer = {{"error", 100016}, {"error_description", "access token check failed"}};
    else answer = {{"client_id", x.state.value("client_id")}, {"openid", x.state.value("openid")}};
    x.res.set_content("callback( " + answer.dump() + " );\n", "text/javascript; charset=utf-8");
}

void userInfo(Exchange& x) {
    std::string mode = x.state.mode("userinfo");
    if (mode == "noanswer") return x.answerNothing();
    // Both the token and the openid must match the state.
    if (mode == "error" || !tokenValid(x) || x.param("openid") != x.state.value("openid"))
        return x.json(nlohmann::ordered_json{{"ret", 100030}, {"msg", "用户未授权该api"}}.dump());

    std::string picture = "http://" + x.host() + "/avatar.png?size=";
    nlohmann::ordered_json answer = {{"ret", 0}, {"msg", ""}, {"is_lost", 0}};
    // ordered_json keeps insertion order, so nickname, when present, comes before gender and the
    // pictures.
    if (mode != "nonickname") answer["nickname"] = x.state.value("nickname");
    answer.update({{"gender", "男"},
                   {"figureurl", picture + "30"},
                   {"figureurl_1", picture + "50"},
                   {"figureurl_2", picture + "100"},
                   {"figureurl_qq_1", picture + "40"},
                   {"figureurl_qq_2", picture + "100"},
                   {"is_yellow_vip", "0"},
                   {"vip", "0"},
                   {"level", "0"}});
    x.json(answer.dump());
}

void avatar(Exchange& x) {
    // Modes are checked in this order; the size query is never read, so every size gets the same
    // file.
    std::string mode = x.state.mode("avatar");
    if (mode == "noanswer") return x.answerNothing();
    if (mode == "notimage") return x.res.set_content("这不是图片", "image/png");
    if (mode == "stall") return x.stall();
    // A small file of a picture 20000 x 20000 pixels; one of 1000 x 800.
    if (mode == "huge" || mode == "large") return x.res.set_content(x.files[mode + ".png"], "image/png");
    x.res.set_content(x.files["avatar.png"], "image/png");
}

}  // namespace

void addOAuthRoutes(Router& router) {
    // All four routes take GET only and match exact paths.
    router.add("GET", "/oauth2.0/authorize", authorize);
    router.add("GET", "/oauth2.0/me", me);
    router.add("GET", "/user/get_user_info", userInfo);
    router.add("GET", "/avatar.png", avatar);
}

}  // namespace devsite
