#include <cstdlib>
// The site's pages: the five tabs, search, the member pages, the share page,
// the bridge page, the foreign site, and the page script's reports.
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "devsite/recorder.h"
#include "devsite/routes.h"
#include "devsite/state.h"
#include "devsite/text.h"

namespace devsite {
namespace {

struct Page {
    const char* path;
    const char* title;
    const char* body;     // www/pages/BODY.html
    const char* channel;  // the channel lit in the page's channel strip, if any
};

constexpr Page kPages[] = {
    {"/", "咔咔玩家圈", "home", "home"},
    {"/libao/", "游戏礼包", "libao", "libao"},
    {"/kf/", "开服表", "kf", "kf"},
    {"/game/", "游戏分类", "game", "game"},
    {"/playful.php", "好玩推荐", "playful", "playful"},
    {"/search.php", "搜索", "search", "search"},
    {"/member/messages.php", "我的消息", "messages", ""},
    {"/member/gold.php", "我的Z币", "gold", ""},
    {"/member/home.php", "个人主页", "member-home", ""},
    {"/member/faq.php", "常见问题", "faq", ""},
    {"/member/rank.php", "会员等级说明", "rank", ""},
    {"/member/feedback.php", "意见反馈", "feedback", ""},
    {"/act/mygifts.html", "我的礼包", "mygifts", ""},
    {"/app/", "咔咔玩家圈客户端", "app", ""},
};

std::string contentType(const std::filesystem::path& file) {
    static const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                             {".js", "text/javascript; charset=utf-8"},
                                                             {".css", "text/css; charset=utf-8"},
                                                             {".png", "image/png"},
                                                             {".jpg", "image/jpeg"},
                                                             {".json", "application/json; charset=utf-8"},
                                                             {".xml", "text/xml; charset=utf-8"},
                                                             {".txt", "text/plain; charset=utf-8"}};
    auto it = types.find(file.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

// The member the request's cookie names, when it is the one who logged in last.
std::optional<std::string> memberOf(const Exchange& x) {
    std::string cookies = "; " + x.req.get_header_value("Cookie");
    std::string key = "; kelva_member=";
    auto at = cookies.find(key);
    if (at == std::string::npos) return std::nullopt;
    std::string id = cookies.substr(at + key.size());
    id = id.substr(0, id.find(';'));
    if (id.empty() || id != x.state.value("userid")) return std::nullopt;
    std::string name = x.state.value("membername");
    return name.empty() ? x.state.value("nickname") : name;
}

// A site page: the shared head and foot around the content `body`; the member
// line says who is logged in, as the member cookie tells.
std::string sitePage(const Exchange& x, const std::string& title, const std::string& body, const std::string& channel) {
    auto member = memberOf(x);
    return x.render("page.html", {{"title", title},
                                  {"body", body},
                                  {"channel", "on-" + (channel.empty() ? std::string("none") : channel)},
                                  {"member", member ? "已登录：" + htmlEscape(*member) : "未登录"},
                                  {"memberclass", member ? " member-in" : ""},
                                  {"theme", x.files["site.css"]}});
}

}  // namespace

void foreignPage(Exchange& x) { x.html(x.render("foreign.html", {})); }

bool staticFile(Exchange& x, const std::string& wwwDir) {
    std::filesystem::path relative = std::filesystem::path(x.req.path).relative_path();
    for (const auto& part : relative)
        if (part == "..") return false;
    std::filesystem::path file = std::filesystem::path(wwwDir) / relative;
    if (std::filesystem::is_directory(file)) file /= "index.html";
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    x.res.set_content(bytes.str(), contentType(file));
    return true;
}

void addPageRoutes(Router& router) {
    for (const Page& page : kPages) {
        router.add("GET", page.path, [page](Exchange& x) {
            if (x.state.mode("pages") == "noanswer") return x.answerNothing();
            // Held: the answer waits until the mode changes (at most a minute), so a
            // test can look at the client while a page is loading.
            for (int i = 0; i < 1200 && x.state.mode("pages") == "hold"; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            x.html(sitePage(x, page.title, x.render(std::string("pages/") + page.body + ".html", {}), page.channel));
        });
    }
    router.add("GET", "/bridge/", [](Exchange& x) { x.html(x.render("bridge.html", {})); });
    // What a page cannot show: a download, and a redirect out of the web to a local file.
    router.add("GET", "/download/kelva.apk", [](Exchange& x) {
        x.res.set_content(std::string(4096, 'K'), "application/vnd.android.package-archive");
    });
    router.add("GET", "/to-file", [](Exchange& x) { x.res.set_redirect("file:///etc/hostname"); });
    // A page that sets a site cookie (path "/", for `maxage` seconds when given)
    // and may be kept for ten minutes.
    router.add("GET", "/cookie/set", [](Exchange& x) {
        std::string lasting =
            x.param("maxage").empty() ? "" : "; Max-Age=" + std::to_string(std::atoi(x.param("maxage").c_str()));
        x.res.set_header("Set-Cookie", x.param("name") + "=" + x.param("value") + "; Path=/" + lasting);
        x.res.set_header("Cache-Control", "max-age=600");
        x.html(sitePage(x, "设置Cookie", "<section class=\"card\"><p>Cookie 已设置。</p></section>", ""));
    });
    // Recorded like every request; answered with nothing to show.
    router.add("GET", "/__report", [](Exchange& x) { x.res.status = 204; });
}

}  // namespace devsite
