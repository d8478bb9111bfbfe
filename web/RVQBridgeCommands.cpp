/*
 * Turns one callback address into an action on the page. runBridgeCommand parses the address with
 * RVQCallbackURL, looks its method name up in a fixed table by exact, case-sensitive match, and
 * runs that entry with the parsed parameters; an unknown name does nothing. Commands read
 * parameters through raw (the value as sent) or decoded (percent-decoded, NULs refused). They act
 * on the page itself, its navigation controller, its page host, the shared share handler, the
 * pasteboard, system sounds or the session globals.
 */
#include "web/RVQBridgeCommands.h"

#include <functional>
#include <map>
#include <memory>
#include "member/session_values.h"
#include "kit/foundation/log.h"
#include "kit/foundation/text.h"
#include "kit/net/url.h"
#include "kit/ui/alert.h"
#include "kit/ui/application.h"
#include "kit/ui/navigation_controller.h"
#include "kit/ui/pasteboard.h"
#include "kit/ui/system_sound.h"
#include "share/GHShare.h"
#include "web/RVQCallbackURL.h"
#include "web/RVQWebViewController.h"

namespace {

using Params = std::map<std::string, std::string>;
using Command = std::function<void(RVQWebViewController&, const Params&)>;

std::optional<std::string> raw(const Params& params, const std::string& name) {
    auto found = params.find(name);
    // Only a missing name gives absent; an empty value comes back present and empty.
    if (found == params.end()) return std::nullopt;
    return found->second;
}

// A decoded text with a NUL in it is refused as a whole: the pasteboard, the
// title and the web view would each keep a different part of it.
std::optional<std::string> decoded(const Params& params, const std::string& name) {
    auto value = raw(params, name);
    if (!value) return std::nullopt;
    // A value that fails to decode stays absent, like a missing one.
    auto text = RVQWebViewController::decodeFromPercentEscapeString(*value);
    if (text && text->find('\0') != std::string::npos) {
        kit::log("bridge: refused the value of %@, it holds a NUL", name);
        return std::nullopt;
    }
    return text;
}

// Scheme, host and port of the page's address (user info left out), absent
// when the scheme or the host is missing. The port stays: without it a site on
// another port would send the new page to a different server.
std::optional<std::string> schemeAndHost(const std::optional<std::string>& address) {
    if (!address) return std::nullopt;
    auto url = kit::URL::parse(*address);
    // An address that does not parse gives no base, so a relative open is dropped.
    if (!url) return std::nullopt;
    return url->schemeHostPort();
}

void openURL(RVQWebViewController& page, const Params& params) {
    auto u = decoded(params, "url");
    if (!u) return;
    std::string address;
    if (u->size() >= 8 && u->compare(0, 7, "http://") == 0) {
        address = *u;
    } else {
        auto base = schemeAndHost(page.url());
        // A page with no address or no usable base opens nothing.
        if (!base) return;
        address = *base + *u;
    }
    // The decoded value may hold raw text (Chinese in a query): it goes out as
    // UTF-8 escapes, while escapes the page wrote stay.
    address = kit::URL::escaped(address);
    auto navigation = page.navigationController();
    // A page outside a navigation stack opens nothing.
    if (!navigation) return;
    auto next = std::make_shared<RVQWebViewController>();
    next->setUrl(address);
    next->setStrTitle("加载中");
    next->setWantNavigationBar(true);
    next->setWantRefreshButton(false);
    next->setOpenNewViewOnLink(true);
    next->setHidesBottomBarWhenPushed(true);
    next->setNTitlePos(1);
    // The new page gets the same host, so tab and login calls from it reach the same application.
    next->setPageHost(page.pageHost());
    // Pushed without animation.
    navigation->pushViewController(next, false);
}

void setTitle(RVQWebViewController& page, const Params& params) {
    auto title = decoded(params, "title");
    // An absent, refused or unchanged title leaves both the stored title and the label alone.
    if (!title || title == page.strTitle()) return;
    page.setStrTitle(title);
    if (page.titleLabel()) page.titleLabel()->setText(title);
}

void gotoPage(RVQWebViewController& page, const Params& params) {
    auto value = raw(params, "page");
    // Accepts exactly one character from '0' to '4'; "5", "12" or "" are ignored. "3" selects tab
    // 3. The host is held weakly; if it is gone nothing happens.
    if (!value || value->size() != 1 || (*value)[0] < '0' || (*value)[0] > '4') return;
    if (auto host = page.pageHost().lock()) host->selectTab((*value)[0] - '0');
}

void setShareInfo(RVQWebViewController& page, const Params& params) {
    // All four fields are overwritten each time, so a parameter left out clears what an earlier
    // call set.
    page.setStrShareTitle(decoded(params, "title"));
    page.setStrShareText(decoded(params, "text"));
    page.setStrShareImg(decoded(params, "img"));
    page.setStrShareLink(decoded(params, "link"));
}

void setUserInfo(RVQWebViewController& page, const Params& params) {
    // A missing parameter is passed on as an empty string. Both counts are set before the tip
    // message reads them.
    gMsgCount = kit::leadingInteger(raw(params, "msgcount").value_or(""));
    gUserLevel = kit::leadingInteger(raw(params, "level").value_or(""));
    page.showTipMessage();
}

void copyLink(RVQWebViewController&, const Params& params) {
    auto text = decoded(params, "text");
    if (!text) return;
    // The alert has no delegate and is only shown after the text is on the pasteboard.
    kit::Pasteboard::generalPasteboard().setString(*text);
    auto alert = std::make_shared<kit::AlertView>("", "内容已复制到剪切板，请立即激活。",
                                                  std::weak_ptr<kit::AlertViewDelegate>{}, "确定");
    alert->show();
}

void goBack(RVQWebViewController& page, const Params&) {
    if (auto navigation = page.navigationController()) navigation->popViewController(true);
}

void nothing(RVQWebViewController&, const Params&) {}

// The three direct shares: text, picture, link, title, each decoded, passed on as
// they are (absent included).
using ShareEntry = void (GHShare::*)(const GHShare::OptString&, const GHShare::OptString&, const GHShare::OptString&,
                                     const GHShare::OptString&);
// The member pointer picks the share; the arguments always go in the order text, img, link, title.
Command directShare(ShareEntry entry) {
    return [entry](RVQWebViewController&, const Params& params) {
        // The shared handler is fetched on each run, not when the table is built.
        auto share = GHShare::sharedHandler();
        ((*share).*entry)(decoded(params, "text"), decoded(params, "img"), decoded(params, "link"),
                          decoded(params, "title"));
    };
}

// In the order the names are matched.
const std::vector<std::pair<std::string, Command>>& commands() {
    // Built once on first use. "logout" and "selectImage" are recognised but do nothing; matching
    // still stops at them.
    static const std::vector<std::pair<std::string, Command>> table = {
        {"openurl", openURL},
        {"settitle", setTitle},
        {"gotopage", gotoPage},
        {"shareWeixin", directShare(&GHShare::shareToWeixin)},
        {"shareWeixinToFriends", directShare(&GHShare::shareToFriends)},
        {"shareQQZone", directShare(&GHShare::shareToQZone)},
        {"setshareinfo", setShareInfo},
        {"shareFromPage", [](RVQWebViewController& page, const Params&) { page.handleTuiguang(); }},
        {"qqlogin", [](RVQWebViewController& page, const Params&) { page.startQQLogin(); }},
        {"logout", nothing},
        {"playalarm", [](RVQWebViewController&, const Params&) { kit::SystemSound::play(1005); }},
        {"playclick", [](RVQWebViewController&, const Params&) { kit::SystemSound::play(1105); }},
        {"setuserinfo", setUserInfo},
        {"selectImage", nothing},
        {"uploadImage", [](RVQWebViewController& page, const Params&) { page.openGallery(); }},
        {"uploadCamera",
         [](RVQWebViewController& page, const Params& params) {
             // Stored before the camera opens; an absent or refused target clears the earlier one.
             page.setStrTarget(decoded(params, "target"));
             page.openCamera();
         }},
        {"refresherrorpage", [](RVQWebViewController& page, const Params&) { page.refreshPage(); }},
        {"copyLink", copyLink},
        {"goBack", goBack},
        {"quitapp", [](RVQWebViewController&, const Params&) { kit::Application::shared().terminate(0); }},
        {"hidetab", [](RVQWebViewController& page, const Params&) { page.setTabBarHidden(true); }},
    };
    return table;
}

}  // namespace

void runBridgeCommand(RVQWebViewController& page, const std::string& address) {
    RVQCallbackURL request(address);
    // An address with no method name runs nothing.
    if (!request.methodName()) return;
    for (const auto& [name, command] : commands()) {
        if (name == *request.methodName()) {
            // Only the first entry with this name runs.
            command(page, request.methodParams());
            return;
        }
    }
}
