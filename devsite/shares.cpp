// The sharing service's sink for its six targets and the WeChat messaging
// endpoint. Each post is recorded like any request; GET /__control/shares gives
// them decoded. The answer is success, or a failure with the code and text of the
// values "sharecode"/"sharemsg" ("wechatcode"/"wechatmsg") when the mode
// "share" ("wechat") is "fail".
#include <set>

#include <nlohmann/json.hpp>

#include "devsite/multipart.h"
#include "devsite/recorder.h"
#include "devsite/routes.h"
#include "devsite/state.h"
#include "devsite/text.h"

namespace devsite {
namespace {

const std::string kSharePrefix = "/sink/sharing/";
const std::string kWeChatPath = "/sink/wechat";

const std::set<std::string>& shareTargets() {
    static const std::set<std::string> targets = {"wechatsession", "wechattimeline", "sinaweibo",
                                                  "tencentweibo",  "qzone",          "qq"};
    return targets;
}

void share(Exchange& x) {
    std::string target = x.req.path.substr(kSharePrefix.size());
    if (!shareTargets().count(target)) {
        x.res.status = 404;
        return x.json(R"({"ret":-1,"msg":"unknown target"})");
    }
    std::string mode = x.state.mode("share");
    if (mode == "noanswer") return x.answerNothing();
    if (mode == "garbage") return x.html("<html><body>服务器繁忙</body></html>");
    if (mode == "fail") {
        nlohmann::ordered_json j = {{"ret", integerOr(x.state.value("sharecode"), -1)},
                                    {"msg", x.state.value("sharemsg")}};
        return x.json(j.dump());
    }
    x.json(R"({"ret":0,"msg":""})");
}

void wechat(Exchange& x) {
    std::string mode = x.state.mode("wechat");
    if (mode == "noanswer") return x.answerNothing();
    if (mode == "fail") {
        nlohmann::ordered_json j = {{"errcode", integerOr(x.state.value("wechatcode"), -1)},
                                    {"errstr", x.state.value("wechatmsg")}};
        return x.json(j.dump());
    }
    x.json(R"({"errcode":0,"errstr":""})");
}

// One recorded post, its form parts decoded: text parts as strings, file parts
// as {"filename","type","size","base64"}.
nlohmann::ordered_json decodedPost(const nlohmann::ordered_json& entry) {
    std::string type = entry["headers"].value("Content-Type", "");
    std::string body = base64Decode(entry["body"].get<std::string>());
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const auto& part : formParts(body, multipartBoundary(type))) {
        if (!part.filename.empty() || !part.contentType.empty()) {
            fields[part.name] = {{"filename", part.filename},
                                 {"type", part.contentType},
                                 {"size", part.data.size()},
                                 {"base64", base64(part.data)}};
        } else {
            fields[part.name] = part.data;
        }
    }
    return fields;
}

nlohmann::ordered_json shares(const Recorder& recorder) {
    auto all = nlohmann::ordered_json::array();
    for (const auto& e : recorder.entries()) {
        std::string path = e["path"];
        std::string service;
        if (path.rfind(kSharePrefix, 0) == 0) service = path.substr(kSharePrefix.size());
        else if (path == kWeChatPath) service = "wechat";
        else continue;
        all.push_back({{"target", service}, {"fields", decodedPost(e)}});
    }
    return all;
}

}  // namespace

void addShareRoutes(Router& router) {
    router.add("POST", kSharePrefix + "*", share);
    router.add("POST", kWeChatPath, wechat);
    router.add("GET", "/__control/shares", [](Exchange& x) {
        x.json(shares(x.recorder).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    });
}

}  // namespace devsite
