/*
 * Holds the share content a screen handed over last, shows a panel built from kRows, and on a
 * choice sends that content to the chosen target through the sharing client. A choice first fills
 * missing fields with defaults, then gets the picture through withPicture. An http or https
 * picture address is fetched off the main thread and written to "temp.png"; anything else uses the
 * resource picture. While a fetch is out, pictureOut_ is set, and both the panel and the
 * page-bridge entries refuse new shares. Results only reach shareResult, which logs them.
 */
#include "share/GHShare.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/queue.h"
#include "kit/graphics/codecs.h"
#include "kit/graphics/image.h"
#include "kit/net/url.h"
#include "kit/net/url_loader.h"
#include "net/site_address.h"

namespace {

// Passed to Image::fromData as the side limit, so a large fetched picture is decoded at no more
// than this size on a side.
constexpr int kMaxPictureSide = 1024;

using OptString = GHShare::OptString;
using kit::ShareTarget;

// The caption and icon are shown in the panel; target is where a choice at that row's position is
// sent.
struct PanelRow {
    const char* caption;
    const char* icon;
    kit::ShareTarget target;
};

// In the order the panel shows them; the panel reports the position in this list.
constexpr std::array<PanelRow, 6> kRows = {{
    {"微信好友", "weixin", kit::ShareTarget::WeChatSession},
    {"微信朋友圈", "friends", kit::ShareTarget::WeChatTimeline},
    {"新浪微博", "sina", kit::ShareTarget::SinaWeibo},
    {"腾讯微博", "tecent", kit::ShareTarget::TencentWeibo},
    {"QQ空间", "space", kit::ShareTarget::QZone},
    {"QQ", "qq", kit::ShareTarget::QQ},
}};

// A value that is absent, empty, or the literal text "null" is replaced. For example, an image
// value of "null" becomes the resource picture's path.
bool needsDefault(const OptString& value) { return !value || value->empty() || *value == "null"; }

// The text with the link appended directly; an absent part counts as empty.
std::string textFollowedByLink(const OptString& text, const OptString& link) {
    // For example, text "Hi " with no link gives "Hi ".
    return text.value_or("") + link.value_or("");
}

// An address that fails to parse counts as not http, so its share uses the resource picture.
bool isHttpAddress(const std::string& address) {
    auto url = kit::URL::parse(address);
    return url && (url->scheme() == "http" || url->scheme() == "https");
}

// Only success and failure are logged; any other state logs nothing. A failure without an error
// object logs code 0 and an absent description.
void shareResult(kit::ShareTarget, kit::ShareResponseState state, const std::optional<kit::ShareError>& error) {
    if (state == kit::ShareResponseState::Success) {
        kit::log("分享成功");
    } else if (state == kit::ShareResponseState::Fail) {
        kit::log("分享失败,错误码:%d,错误描述:%@", error ? error->code : 0,
                 error ? std::optional<std::string>(error->description) : std::nullopt);
    }
}

}  // namespace

std::shared_ptr<GHShare> GHShare::sharedHandler() {
    static std::shared_ptr<GHShare> instance = std::make_shared<GHShare>();
    return instance;
}

// The fields start from the defaults, so a panel share made before any screen sets values still
// has content.
GHShare::GHShare()
    : strShareImg_(defaultShareImg()), strShareText_(defaultShareText()), strShareLink_(defaultShareLink()),
      strShareTitle_(defaultShareTitle()) {}

std::string GHShare::defaultShareImg() { return kit::Paths::resourcePath("weixin_thumb@2x", "png"); }

std::string GHShare::defaultShareText() { return "骚年，我刚刚发现了一款基友必备神器，咔咔玩家圈，好基友，一辈子。"; }

std::string GHShare::defaultShareLink() { return wwwSiteAddress("/app/"); }

std::string GHShare::defaultShareTitle() { return "咔咔玩家圈"; }

// Absent values stay absent here. They are filled in only when a panel choice is made, and the
// title is never filled in.
void GHShare::setShareInfo(const OptString& img, const OptString& text, const OptString& link, const OptString& title) {
    strShareImg_ = img;
    strShareText_ = text;
    strShareLink_ = link;
    strShareTitle_ = title;
}

// panel_ is weak, so once the shown panel is released, lock returns null and a new panel can be
// shown.
void GHShare::showSharePannel(const std::shared_ptr<kit::View>& view) {
    // One panel at a time: a second request while one is up does nothing.
    if (auto shown = panel_.lock(); shown && shown->isVisible()) {
        kit::log("GHShare: share panel not shown: one is up");
        return;
    }
    std::vector<std::string> captions, icons;
    for (const auto& row : kRows) {
        captions.emplace_back(row.caption);
        icons.emplace_back(row.icon);
    }
    // The panel gets a weak delegate, so it does not keep the manager alive.
    auto panel =
        std::make_shared<kit::SharePanel>(std::string("分享到社交平台"), weak_from_this(), "取消", captions, icons);
    panel->showInView(view);
    panel_ = panel;
}

// Runs synchronously, so with an http address it waits for the network for up to the timeout.
// withPicture therefore calls it only when nothing has to be fetched.
std::optional<kit::ShareAttachment> GHShare::preparePicture(const OptString& img) const {
    return pictureFor(img, kit::Paths::temporaryDir(), defaultShareImg(), pictureTimeoutSeconds_);
}

bool GHShare::needsFetch(const OptString& img) { return img && !img->empty() && isHttpAddress(*img); }

// Any address that is not http or https, such as a local file path, is not used. It falls back to
// the resource picture just as a failed fetch or an undecodable answer does, because path stays
// empty in each of those cases.
std::optional<kit::ShareAttachment> GHShare::pictureFor(const OptString& img, const std::string& temporaryDir,
                                                        const std::string& fallback, double timeoutSeconds) {
    std::string path;
    if (needsFetch(img)) {
        kit::URLRequest request;
        request.url = *img;
        request.timeoutSeconds = timeoutSeconds;
        request.maxAnswerBytes = kit::URLRequest::kPictureAnswerBytes;
        kit::URLResult result = kit::URLLoader::sendSynchronous(request);
        kit::ImagePtr image;
        // The picture comes from anywhere: its size is read before decoding and a
        // large one is decoded at the size a share uses.
        if (!result.error && result.response)
            image = kit::Image::fromData(result.data, kMaxPictureSide, kit::Image::kMaxDecodedPixels);
        if (image) {
            // The file name is fixed, so each fetched picture replaces the last. Because
            // pictureOut_ allows only one fetch at a time, two fetches never write the file
            // together.
            path = kit::format("%@/temp.png", temporaryDir);
            // A picture that could not be written goes without a picture: the file
            // there now is an earlier share's.
            auto png = kit::encodePNG(*image);
            if (!png || !kit::writeFileAtomically(path, *png, kit::FileAccess::Shared)) return std::nullopt;
        }
    }
    if (path.empty()) path = fallback;
    return kit::SharingClient::imageWithPath(path);
}

bool GHShare::withPicture(const OptString& img, PictureContinuation then) {
    if (pictureOut_) {
        kit::log("GHShare: share not sent: an earlier share still fetches its picture");
        return false;
    }
    // Here then runs before withPicture returns.
    if (!needsFetch(img)) {
        then(preparePicture(img));
        return true;
    }
    // The fetch waits on the network: it runs off the main thread, and the share
    // goes on there once the picture is ready.
    pictureOut_ = true;
    kit::offMainThread(
        [img, dir = kit::Paths::temporaryDir(), fallback = defaultShareImg(), seconds = pictureTimeoutSeconds_] {
            return pictureFor(img, dir, fallback, seconds);
        },
        [self = shared_from_this(), then = std::move(then)](const std::optional<kit::ShareAttachment>& picture) {
            self->pictureOut_ = false;
            then(picture);
        });
    return true;
}

void GHShare::send(const kit::ShareContent& content, kit::ShareTarget target) {
    kit::SharingClient::shared().shareContent(content, target, true, shareResult);
}

// The cast makes a negative index, such as -1, a huge unsigned value, so only 0 through 5 go on.
void GHShare::didSelectItemAtIndex(kit::SharePanel&, int index) {
    if (static_cast<unsigned>(index) > 5) return;
    if (pictureOut_) {
        kit::log("GHShare: share not sent: an earlier share still fetches its picture");
        return;
    }
    const ShareTarget target = kRows[static_cast<std::size_t>(index)].target;

    // The defaults are written back into the fields, so they stay for later shares as well.
    if (needsDefault(strShareImg_)) strShareImg_ = defaultShareImg();
    if (needsDefault(strShareText_)) strShareText_ = defaultShareText();
    if (needsDefault(strShareLink_)) strShareLink_ = defaultShareLink();

    // The values of this choice, whatever a screen sets while the picture comes.
    withPicture(strShareImg_, [self = shared_from_this(), index, target, text = strShareText_, link = strShareLink_,
                               title = strShareTitle_](const std::optional<kit::ShareAttachment>& picture) {
        kit::ShareContent content;
        // Rows 0 and 1, the WeChat chat and timeline, send a News card with the link; row 1 uses
        // the text as its title. Every other row sends Text whose body already carries the link.
        switch (index) {
        case 0:
            content = kit::SharingClient::content(text, text, picture, title, link, text, kit::ShareContentType::News);
            break;
        case 1:
            content = kit::SharingClient::content(text, text, picture, text, link, text, kit::ShareContentType::News);
            break;
        default: {
            std::string body = textFollowedByLink(text, link);
            content = kit::SharingClient::content(body, body, picture, title, link, text, kit::ShareContentType::Text);
            break;
        }
        }
        self->send(content, target);
        kit::log("%d", index);
    });
}

void GHShare::didCancel(kit::SharePanel&) { kit::log("GHShare: share panel cancelled"); }

// Values are passed exactly as the page gives them: absent stays absent and no defaults are filled
// in.
void GHShare::shareToFriends(const OptString& text, const OptString& img, const OptString& link,
                             const OptString& title) {
    withPicture(img, [self = shared_from_this(), text, link, title](const std::optional<kit::ShareAttachment>& picture) {
        self->send(kit::SharingClient::content(text, text, picture, title, link, text, kit::ShareContentType::News),
                   kit::ShareTarget::WeChatTimeline);
    });
}

void GHShare::shareToWeixin(const OptString& text, const OptString& img, const OptString& link,
                            const OptString& title) {
    // The same as shareToFriends: a link card to the WeChat timeline.
    shareToFriends(text, img, link, title);
}

// The QZone body is the text followed by the link, sent as Text, the same as the panel's
// non-WeChat rows.
void GHShare::shareToQZone(const OptString& text, const OptString& img, const OptString& link, const OptString& title) {
    withPicture(img, [self = shared_from_this(), text, link, title](const std::optional<kit::ShareAttachment>& picture) {
        std::string body = textFollowedByLink(text, link);
        self->send(kit::SharingClient::content(body, body, picture, title, link, text, kit::ShareContentType::Text),
                   kit::ShareTarget::QZone);
    });
}
