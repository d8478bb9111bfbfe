// The site's posts (login, unread count, photo upload), the update
// description, and the sinks of the sharing, push and statistics services.
#include <nlohmann/json.hpp>

#include "devsite/multipart.h"
#include "devsite/routes.h"
#include "devsite/state.h"
#include "devsite/text.h"

namespace devsite {
namespace {

// The boundary comes from the request's Content-Type header. Each call parses the whole body
// again.
std::vector<FormPart> partsOf(const Exchange& x) {
    return formParts(x.req.body, multipartBoundary(x.req.get_header_value("Content-Type")));
}

// The site answers the login with JSON percent-escaped as a whole, the avatar
// address inside it escaped once more.
std::string loginAnswer(Exchange& x, const std::string& mode) {
    // The name comes from the form's "mname" field; it is empty when the field is absent.
    const std::string name = formField(partsOf(x), "mname");
    // Built from the Host field the client used, so the avatar address points back at this server
    // however it was reached.
    const std::string avatar = "http://" + x.host() + "/avatar.png?uid=" + x.state.value("userid");
    // ordered_json keeps the keys in this order when dumped. user_ico is percent-escaped here and
    // escaped again with the rest at the end, so it reaches the client escaped twice.
    nlohmann::ordered_json j = {{"user_id", x.state.value("userid")},
                                {"user_name", mode == "badescape" ? name + "%" : name},
                                {"user_ico", percentEscape(avatar)},
                                {"user_level", x.state.value("level")},
                                {"msg_count", x.state.value("msgcount")}};
    if (mode == "noico") j.erase("user_ico");
    // integerOr turns the stored strings into JSON numbers, falling back to 0, where the other
    // modes send them as strings.
    if (mode == "numbers") {
        j["user_level"] = integerOr(x.state.value("level"), 0);
        j["msg_count"] = integerOr(x.state.value("msgcount"), 0);
    }
    // These two skip the outer escaping. badescape adds a lone "%" after the name.
    if (mode == "plain" || mode == "badescape") return j.dump();
    if (mode == "garbage") return "<html><body>服务器繁忙，请稍后再试</body></html>";
    if (mode == "array") return percentEscape("[" + j.dump() + "]");
    // Two raw bytes come before the escaped JSON.
    if (mode == "notutf8") return "\xff\xfe" + percentEscape(j.dump());
    return percentEscape(j.dump());
}

std::string msgcountAnswer(Exchange& x, const std::string& mode) {
    nlohmann::ordered_json j = {{"msg", x.state.value("msgcount")}, {"level", x.state.value("level")}};
    if (mode == "numbers")
        j = {{"msg", integerOr(x.state.value("msgcount"), 0)}, {"level", integerOr(x.state.value("level"), 0)}};
    // garbage and array take precedence over numbers, since they return before the plain dump.
    if (mode == "garbage") return "<html><body>服务器繁忙</body></html>";
    if (mode == "array") return "[" + j.dump() + "]";
    return j.dump();
}

void memberPost(Exchange& x) {
    // The query's "action" chooses both the answer and which mode key is read.
    std::string action = x.param("action");
    if (action != "post_applogin" && action != "post_msgcount") {
        x.res.status = 400;
        return x.text("unknown action " + action + "\n");
    }
    std::string mode = x.state.mode(action == "post_applogin" ? "applogin" : "msgcount");
    if (mode == "noanswer") return x.answerNothing();
    if (mode == "stall") return x.stall();
    // This answer is the normal login reply, whichever of the two actions was asked.
    if (mode == "drip") return x.drip(loginAnswer(x, "ok"), "text/plain; charset=utf-8");
    // A logged-in member is known to the site's pages by a cookie of a month.
    if (action == "post_applogin") {
        // 2592000 seconds is 30 days. sitePage reads this cookie and shows a member only while its
        // value equals the stored userid.
        x.res.set_header("Set-Cookie", "kelva_member=" + x.state.value("userid") + "; Max-Age=2592000; Path=/");
        // The submitted name is stored for the pages' member line, which prefers it to the
        // nickname.
        x.state.setValue("membername", formField(partsOf(x), "mname"));
    }
    x.text(action == "post_applogin" ? loginAnswer(x, mode) : msgcountAnswer(x, mode));
}

// Answer: a status digit, one separator, then the stored picture's address.
void upload(Exchange& x) {
    std::string mode = x.state.mode("upload");
    // Both modes apply before the action is checked, so even a wrong action gets no reply.
    if (mode == "noanswer") return x.answerNothing();
    if (mode == "stall") return x.stall();
    if (x.param("action") != "post_upload") {
        x.res.status = 400;
        return x.text("unknown action\n");
    }
    // Canned failures: a status 0 with a message, and a lone "1" with no separator or address.
    if (mode == "fail") return x.text("0|上传失败");
    if (mode == "short") return x.text("1");
    // A path that would end the client's script string if it were pasted in raw.
    if (mode == "quote") return x.text("1|/uploads/q\");Member.Logout();//.jpg");
    // Only the first non-empty part named "attaches" is stored; later parts are ignored. The
    // stored bytes get the next upload number, which becomes the address.
    for (const auto& part : partsOf(x)) {
        if (part.name != "attaches" || part.data.empty()) continue;
        size_t number = x.state.addUpload(part.data);
        return x.text("1|http://" + x.host() + "/uploads/" + std::to_string(number) + ".jpg");
    }
    // Reached when the form had no non-empty "attaches" part.
    x.text("0|没有收到图片");
}

void uploaded(Exchange& x) {
    // Everything after "/uploads/" is passed to integerOr with a fallback of 0.
    std::string name = x.req.path.substr(std::string("/uploads/").size());
    auto bytes = x.state.upload(static_cast<size_t>(integerOr(name, 0)));
    if (!bytes) {
        x.res.status = 404;
        return x.text("no such upload\n");
    }
    x.res.set_content(*bytes, "image/jpeg");
}

void versionInfo(Exchange& x) {
    if (x.state.mode("versioninfo") == "none") return x.answerNothing();
    if (x.state.mode("versioninfo") == "stall") return x.stall();
    // A description stored in the state replaces the built-in file. Either way, {{host}} becomes
    // the Host the client used.
    std::string xml = x.state.versionInfo().value_or(x.files["versioninfo.xml"]);
    x.res.set_content(replaceAll(xml, "{{host}}", x.host()), "text/xml; charset=utf-8");
}

// The same success reply for every sharing, push and statistics call, whatever was sent.
void sink(Exchange& x) { x.json(R"({"ret":0,"msg":"","ok":true})"); }

}  // namespace

void addPostRoutes(Router& router) {
    router.add("POST", "/member/post.php", memberPost);
    router.add("POST", "/forum/post.php", upload);
    router.add("GET", "/uploads/*", uploaded);
    router.add("GET", "/iphone/versioninfo.xml", versionInfo);
    router.add("*", "/sink/*", sink);
    router.add("*", "/share/add_share", sink);
}

}  // namespace devsite
