// The site's pictures, drawn here as SVG: game icons, category icons, banners,
// avatars, the member cover and the client's icon. Nothing is downloaded; every
// picture comes from the tables below, picked by a number in its address:
//   /img/game/N.svg  /img/cat/N.svg  /img/mark/N.svg  /img/banner/N.svg  /img/avatar/N.svg
//   /img/cover.svg   /img/app.svg
#include <array>
#include <optional>
#include <string>

#include "devsite/routes.h"

namespace devsite {
namespace {

// The two stops of a gradient: "from" at the top-left and "to" at the bottom-right, or at the
// bottom when the gradient is not diagonal.
struct Colours {
    const char* from;
    const char* to;
};

// The games of the site's lists, in the order the pages number them.
struct Game {
    // One character, drawn centred and white on the tile or disc.
    const char* glyph;
    Colours colours;
};
// The N in /img/game/N.svg and a banner's game field both index this table, so its twelve entries
// answer N from 0 to 11.
constexpr Game kGames[] = {
    {"乱", {"#ff6a3d", "#c8242f"}},  // 0 乱世王者
    {"仙", {"#b58cff", "#6a3fd6"}},  // 1 梦幻仙侠
    {"战", {"#4f7cff", "#1f3c9c"}},  // 2 三国志战棋
    {"星", {"#35c9ff", "#1f5fd1"}},  // 3 星际远征
    {"灵", {"#5ddb8a", "#1e9e63"}},  // 4 口袋精灵
    {"速", {"#ffc43d", "#f0731c"}},  // 5 极速飞车
    {"魔", {"#9b5cff", "#3b1a7a"}},  // 6 神魔大陆
    {"武", {"#e8b262", "#9a5a1c"}},  // 7 武林外传
    {"农", {"#b6e35a", "#4fa33a"}},  // 8 开心农场
    {"消", {"#ff8fc0", "#e0417f"}},  // 9 消除大作战
    {"霸", {"#ffb347", "#b3261e"}},  // 10 传奇霸业
    {"球", {"#7fd8ff", "#2f8fe0"}},  // 11 球球大冒险
};

// Drawn as discs rather than rounded tiles at /img/cat/N.svg. They reuse Game only for its glyph
// and colours.
constexpr Game kCategories[] = {
    {"角", {"#ff8a5b", "#f2553a"}},  // 角色扮演
    {"动", {"#ff6b8b", "#d93a67"}},  // 动作格斗
    {"策", {"#5b8cff", "#3457d5"}},  // 策略塔防
    {"休", {"#49d3a0", "#1fa67a"}},  // 休闲益智
    {"卡", {"#b47bff", "#7a45e0"}},  // 卡牌养成
    {"竞", {"#ffc24b", "#f08c1a"}},  // 体育竞速
    {"模", {"#4cc3e6", "#2089c9"}},  // 模拟经营
    {"射", {"#8d98ad", "#566178"}},  // 射击冒险
};

// Round marks for the site's own entries (gifts, servers, coins, ...).
constexpr Game kMarks[] = {
    {"礼", {"#ff9a5a", "#f2553a"}},  // 0 gifts
    {"服", {"#5b9dff", "#3457d5"}},  // 1 new servers
    {"币", {"#ffd15b", "#f29a1a"}},  // 2 coins
    {"荐", {"#c08bff", "#7a45e0"}},  // 3 picks
    {"信", {"#4fd1c5", "#1f9fa6"}},  // 4 messages
    {"级", {"#ff7fa6", "#e0417f"}},  // 5 levels
    {"问", {"#7fb2ff", "#4f7cff"}},  // 6 questions
    {"馈", {"#6fd692", "#21a55f"}},  // 7 feedback
    {"登", {"#ffb347", "#f26b3a"}},  // 8 login
};

// A 320×130 strip with a tag pill, a title, a line of text and a game icon on its right.
struct Banner {
    const char* title;
    const char* line;
    const char* tag;
    Colours colours;
    // banner() reads kGames[game] without a check, so this must stay below std::size(kGames).
    int game;  // the icon drawn on it
};
constexpr Banner kBanners[] = {
    {"新服狂欢节", "首日登录领 888 元宝", "火热开服", {"#ff8a3d", "#f2396b"}, 0},
    {"独家礼包", "每日 10:00 准时发放，先到先得", "玩家圈独家", {"#7b5cff", "#3e8bff"}, 1},
    {"星际远征", "全新赛季 · 舰队集结", "好玩推荐", {"#1fb6d6", "#2d4fc9"}, 3},
    {"口袋精灵", "收集、进化、对战，一个都不能少", "编辑精选", {"#34c77b", "#16906c"}, 4},
    {"极速飞车", "指尖漂移，三秒超车", "本周热门", {"#ffb43a", "#f2553a"}, 5},
    {"开心农场", "种菜偷菜，好友一起来", "休闲时光", {"#8fd14f", "#2f9f6a"}, 8},
};

// Only the gradient differs between avatars; the head-and-shoulders figure is the same for every
// one.
constexpr Colours kAvatars[] = {
    {"#ffb38a", "#f2763a"}, {"#9cc3ff", "#4f7cff"}, {"#a8e6c1", "#2fb879"}, {"#d4b5ff", "#8b5cf6"},
    {"#ffd27a", "#f0a11c"}, {"#ffa3c4", "#e0417f"}, {"#8fe3f0", "#1ea5c9"}, {"#c9ced8", "#7d8799"},
};

// Pasted verbatim inside each text element, so it must stay a complete attribute with its quotes.
constexpr char kFont[] = "font-family=\"Noto Sans CJK SC, Noto Sans SC, sans-serif\"";

// The gradient runs from (0,0) to (1,1) in the shape's bounding box when diagonal, or to (0,1) for
// a straight top-to-bottom fade. Shapes refer to it as url(#id).
std::string gradient(const std::string& id, Colours c, bool diagonal = true) {
    return "<linearGradient id=\"" + id + "\" x1=\"0\" y1=\"0\" x2=\"" + (diagonal ? "1" : "0") +
           "\" y2=\"1\"><stop offset=\"0\" stop-color=\"" + c.from + "\"/><stop offset=\"1\" stop-color=\"" + c.to +
           "\"/></linearGradient>";
}

// Width and height equal the viewBox, so one user unit is one pixel at natural size.
std::string svg(int w, int h, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\">" + body +
           "</svg>\n";
}

// A glossy rounded tile (or disc) with one white character, as app stores show games.
std::string tile(const Game& g, bool round) {
    // The clip path repeats the outline of the shape, so the white highlight circles and band
    // below are cut to the tile or disc.
    std::string shape = round ? "<circle cx=\"48\" cy=\"48\" r=\"48\" fill=\"url(#g)\"/>"
                              : "<rect width=\"96\" height=\"96\" rx=\"22\" fill=\"url(#g)\"/>";
    std::string clip = round ? "<clipPath id=\"c\"><circle cx=\"48\" cy=\"48\" r=\"48\"/></clipPath>"
                             : "<clipPath id=\"c\"><rect width=\"96\" height=\"96\" rx=\"22\"/></clipPath>";
    // The glyph is drawn twice: a black copy at opacity .18, two units lower, as a shadow, and the
    // white copy above it.
    return svg(96, 96,
               "<defs>" + gradient("g", g.colours) + clip + "</defs>" + shape +
                   "<g clip-path=\"url(#c)\" fill=\"#fff\"><circle cx=\"82\" cy=\"14\" r=\"30\" opacity=\".18\"/>"
                   "<circle cx=\"10\" cy=\"92\" r=\"26\" opacity=\".12\"/>"
                   "<path d=\"M0 0H96V34C70 44 30 44 0 30Z\" opacity=\".10\"/></g>"
                   "<text x=\"48\" y=\"64\" text-anchor=\"middle\" font-size=\"46\" font-weight=\"700\" " +
                   kFont + " fill=\"#000\" opacity=\".18\">" + g.glyph + "</text>" +
                   "<text x=\"48\" y=\"62\" text-anchor=\"middle\" font-size=\"46\" font-weight=\"700\" " + kFont +
                   " fill=\"#fff\">" + g.glyph + "</text>");
}

// The tag pill's width assumes three bytes per character, as CJK characters take in UTF-8. For
// example, "火热开服" is 12 bytes, so 4 characters, giving 14 + 12·4 = 62 px; "玩家圈独家" gives 14 + 12·5
// = 74 px.
std::string banner(const Banner& b) {
    // The banner's icon reuses the game's glyph and gradient, defined under id "i" next to the
    // banner's own "g".
    const Game& g = kGames[b.game];
    return svg(
        320, 130,
        "<defs>" + gradient("g", b.colours) + gradient("i", g.colours) +
            "<clipPath id=\"t\"><rect x=\"214\" y=\"24\" width=\"82\" height=\"82\" rx=\"19\"/></clipPath></defs>"
            "<rect width=\"320\" height=\"130\" fill=\"url(#g)\"/>"
            "<g fill=\"#fff\"><circle cx=\"300\" cy=\"-10\" r=\"90\" opacity=\".12\"/>"
            "<circle cx=\"196\" cy=\"150\" r=\"70\" opacity=\".10\"/>"
            "<circle cx=\"30\" cy=\"16\" r=\"3\" opacity=\".6\"/><circle cx=\"176\" cy=\"28\" r=\"2\" opacity=\".7\"/>"
            "<circle cx=\"150\" cy=\"110\" r=\"2.5\" opacity=\".5\"/>"
            "<path d=\"M186 40l3 7 7 3-7 3-3 7-3-7-7-3 7-3z\" opacity=\".8\"/></g>"
            "<rect x=\"16\" y=\"22\" width=\"" +
            std::to_string(14 + 12 * (std::string(b.tag).size() / 3)) +
            "\" height=\"20\" rx=\"10\" fill=\"#fff\" opacity=\".25\"/>"
            "<text x=\"23\" y=\"36\" font-size=\"12\" " +
            kFont + " fill=\"#fff\">" + b.tag + "</text>" +
            "<text x=\"16\" y=\"74\" font-size=\"26\" font-weight=\"700\" " + kFont + " fill=\"#fff\">" + b.title +
            "</text>" + "<text x=\"16\" y=\"100\" font-size=\"13\" " + kFont + " fill=\"#fff\" opacity=\".92\">" +
            b.line + "</text>" +
            "<rect x=\"210\" y=\"22\" width=\"90\" height=\"90\" rx=\"22\" fill=\"#fff\" opacity=\".28\"/>"
            "<rect x=\"214\" y=\"24\" width=\"82\" height=\"82\" rx=\"19\" fill=\"url(#i)\"/>"
            "<g clip-path=\"url(#t)\" fill=\"#fff\"><circle cx=\"286\" cy=\"34\" r=\"26\" opacity=\".18\"/></g>"
            "<text x=\"255\" y=\"80\" text-anchor=\"middle\" font-size=\"40\" font-weight=\"700\" " +
            kFont + " fill=\"#fff\">" + g.glyph + "</text>");
}

// A white head circle and a shoulder ellipse, clipped to the disc so the shoulders are cut off at
// the rim.
std::string avatar(Colours c) {
    return svg(80, 80,
               "<defs>" + gradient("g", c) +
                   "<clipPath id=\"c\"><circle cx=\"40\" cy=\"40\" r=\"40\"/></clipPath></defs>"
                   "<circle cx=\"40\" cy=\"40\" r=\"40\" fill=\"url(#g)\"/>"
                   "<g clip-path=\"url(#c)\" fill=\"#fff\"><circle cx=\"40\" cy=\"32\" r=\"15\"/>"
                   "<ellipse cx=\"40\" cy=\"78\" rx=\"28\" ry=\"24\"/></g>");
}

// Fixed colours and no table entry. Two translucent hill outlines and a few dots are laid over the
// gradient.
std::string cover() {
    return svg(
        320, 150,
        "<defs>" + gradient("g", {"#ff9a5a", "#f2396b"}) + gradient("h", {"#ffffff", "#ffffff"}, false) +
            "</defs><rect width=\"320\" height=\"150\" fill=\"url(#g)\"/>"
            "<g fill=\"#fff\"><path d=\"M0 112L52 74 96 100 150 58 210 104 256 80 320 110V150H0Z\" opacity=\".16\"/>"
            "<path d=\"M0 130L70 100 130 124 200 92 260 120 320 100V150H0Z\" opacity=\".22\"/>"
            "<circle cx=\"268\" cy=\"36\" r=\"16\" opacity=\".55\"/>"
            "<circle cx=\"40\" cy=\"28\" r=\"2\" opacity=\".8\"/><circle cx=\"120\" cy=\"18\" r=\"1.5\" "
            "opacity=\".8\"/>"
            "<circle cx=\"200\" cy=\"40\" r=\"2\" opacity=\".7\"/><circle cx=\"300\" cy=\"76\" r=\"1.5\" "
            "opacity=\".8\"/>"
            "</g>");
}

// A white rounded pad carrying a cross and two dots in the tile's darker colour, with the label
// below it.
std::string appIcon() {
    return svg(120, 120,
               "<defs>" + gradient("g", {"#ffa05e", "#f2553a"}) +
                   "</defs><rect width=\"120\" height=\"120\" rx=\"27\" fill=\"url(#g)\"/>"
                   "<circle cx=\"96\" cy=\"22\" r=\"34\" fill=\"#fff\" opacity=\".16\"/>"
                   "<rect x=\"24\" y=\"40\" width=\"72\" height=\"44\" rx=\"22\" fill=\"#fff\"/>"
                   "<g fill=\"#f2553a\"><rect x=\"36\" y=\"58\" width=\"16\" height=\"6\" rx=\"3\"/>"
                   "<rect x=\"41\" y=\"53\" width=\"6\" height=\"16\" rx=\"3\"/>"
                   "<circle cx=\"74\" cy=\"56\" r=\"4\"/><circle cx=\"82\" cy=\"66\" r=\"4\"/></g>"
                   "<text x=\"60\" y=\"106\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"700\" " +
                   kFont + " fill=\"#fff\">咔咔</text>");
}

// "N.svg" with N a small decimal number below `count`.
std::optional<size_t> pictureNumber(const std::string& name, size_t count) {
    // Lengths 5 to 7 allow one to three digits before ".svg". "0.svg" passes, and "007.svg" reads
    // as 7.
    if (name.size() < 5 || name.size() > 7 || !name.ends_with(".svg")) return std::nullopt;
    size_t n = 0;
    // With at most three digits, n cannot pass 999, so the sum cannot overflow. Any non-digit,
    // such as a sign or a space, rejects the name.
    for (char c : name.substr(0, name.size() - 4)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + size_t(c - '0');
    }
    // The table's size is the first number refused: with twelve games, "11.svg" is the last icon
    // and "12.svg" gives nothing.
    if (n >= count) return std::nullopt;
    return n;
}

std::optional<std::string> picture(const std::string& path) {
    // rfind with position 0 is a starts-with test. A path under a different folder yields nothing
    // here, so the next folder is tried.
    auto numbered = [&](const std::string& folder, size_t count) -> std::optional<size_t> {
        std::string prefix = "/img/" + folder + "/";
        if (path.rfind(prefix, 0) != 0) return std::nullopt;
        return pictureNumber(path.substr(prefix.size()), count);
    };
    // The two single pictures are matched exactly before the numbered folders.
    if (path == "/img/cover.svg") return cover();
    if (path == "/img/app.svg") return appIcon();
    // Games are rounded tiles; categories and marks below are discs.
    if (auto n = numbered("game", std::size(kGames))) return tile(kGames[*n], false);
    if (auto n = numbered("cat", std::size(kCategories))) return tile(kCategories[*n], true);
    if (auto n = numbered("mark", std::size(kMarks))) return tile(kMarks[*n], true);
    if (auto n = numbered("banner", std::size(kBanners))) return banner(kBanners[*n]);
    if (auto n = numbered("avatar", std::size(kAvatars))) return avatar(kAvatars[*n]);
    // Anything unmatched, including a number out of range or a subfolder, ends here and becomes a
    // 404.
    return std::nullopt;
}

}  // namespace

void addPictureRoutes(Router& router) {
    // One route covers every path under /img/, and picture() decides which of them exist.
    router.add("GET", "/img/*", [](Exchange& x) {
        auto image = picture(x.req.path);
        if (!image) {
            x.res.status = 404;
            return x.text("未找到：" + x.req.path + "\n");
        }
        // Pictures depend only on their address, so the client may keep them for an hour.
        x.res.set_header("Cache-Control", "max-age=3600");
        x.res.set_content(*image, "image/svg+xml");
    });
}

}  // namespace devsite
