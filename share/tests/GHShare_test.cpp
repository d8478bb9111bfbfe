// The share manager: what each panel choice sends, the defaults it fills, the three
// page-bridge entries, the picture it attaches and the lines it logs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/foundation/config.h"
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/run_loop.h"
#include "kit/foundation/text.h"
#include "kit/graphics/codecs.h"
#include "kit/graphics/image.h"
#include "kit/graphics/image_context.h"
#include "tests/support/loopback_server.h"
#include "kit/ui/status_notice.h"
#include "tests/support/overlay_fixture.h"
#include "kit/ui/view_controller.h"
#include "share/GHShare.h"

namespace {

namespace fs = std::filesystem;
using kit::ShareContentType;
using kit::ShareTarget;
using Opt = std::optional<std::string>;

// The body that is filled in when the share text is absent, "null" or empty.
const std::string kDefaultText = "骚年，我刚刚发现了一款基友必备神器，咔咔玩家圈，好基友，一辈子。";

// One share as the interceptor caught it, recorded in the order of sending.
struct Sent {
    ShareTarget target;
    kit::ShareContent content;
};

// Reads a whole file as raw bytes. A missing file gives an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Encodes a blank image of width x height pixels at scale 1. The encoder's result is dereferenced,
// so a failed encode is not handled here.
std::string pngOfSize(int width, int height) {
    kit::ImageContext context(kit::Size{float(width), float(height)}, 1, false);
    return *kit::encodePNG(*context.image());
}

// Each test gets a fresh data directory and freshly registered platforms. The interceptor records
// every share instead of sending it and returns answer as the result.
class GHShareTest : public kit::testing::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // A UUID in the name keeps each test's data directory, and so its files, apart from every
        // other run.
        dataDir = fs::temp_directory_path() / ("kelva-share-" + kit::makeUUID());
        fs::create_directories(dataDir);
        kit::Paths::setDataDir(dataDir.string());
        kit::Paths::setResourcesDir(std::string(KELVA_SOURCE_DIR) + "/resources");
        kit::Config::setForTesting("hosts.www", "www.example.test");
        kit::Config::setForTesting("hosts.mobile", "m.example.test");
        auto& sharing = kit::SharingClient::shared();
        // Resetting before registering drops the interceptor and registrations left by another
        // test.
        sharing.resetForTesting();
        sharing.registerApp("1a2b3c4d5e6f");
        sharing.connectWeChatSession("wx1a2b3c4d5e6f7a8b");
        sharing.connectWeChatTimeline("wx1a2b3c4d5e6f7a8b");
        sharing.connectSinaWeibo("568898243", "secret-sina", "http://www.example.test");
        sharing.connectTencentWeibo("801307650", "secret-tencent", "http://www.example.test/");
        sharing.connectQZone("801307650", "secret-tencent");
        sharing.connectQQ("100371282");
        sharing.setInterceptorForTesting([this](ShareTarget target, const kit::ShareContent& content) {
            sent.push_back({target, content});
            return answer;
        });
        // The share panel attaches to this root controller's view, whatever view is passed to
        // showSharePannel.
        root = std::make_shared<kit::ViewController>();
        window->setRootViewController(root);
        share = std::make_shared<GHShare>();
    }
    // The shared client is reset after the run loop drains, because its interceptor captures this.
    // Removal errors are ignored so a leftover file cannot fail the test.
    void TearDown() override {
        kit::RunLoop::runFor(0.05);
        kit::SharingClient::shared().resetForTesting();
        OverlayTest::TearDown();
        std::error_code ignored;
        fs::remove_all(dataDir, ignored);
    }
    void choose(int position) {
        // The panel is a throwaway, since didSelectItemAtIndex only acts on the position.
        kit::SharePanel panel(std::nullopt, {}, "", {}, {});
        share->didSelectItemAtIndex(panel, position);
    }
    std::string resourcePicture() const { return GHShare::defaultShareImg(); }
    std::string tempPng() const { return kit::Paths::temporaryDir() + "/temp.png"; }

    fs::path dataDir;
    std::shared_ptr<kit::ViewController> root;
    std::shared_ptr<GHShare> share;
    std::vector<Sent> sent;
    // nullopt makes every intercepted share succeed, while a ShareError makes it fail with that
    // code and description.
    std::optional<kit::ShareError> answer;
};

TEST_F(GHShareTest, StartsWithTheDefaultShareContent) {
    EXPECT_EQ(share->strShareText(), kDefaultText);
    // The default link is hosts.www followed by /app/.
    EXPECT_EQ(share->strShareLink(), "http://www.example.test/app/");
    EXPECT_EQ(share->strShareTitle(), "咔咔玩家圈");
    ASSERT_TRUE(share->strShareImg());
    // The default picture is the 2x thumbnail in the resources directory.
    EXPECT_EQ(fs::path(*share->strShareImg()).filename(), "weixin_thumb@2x.png");
    EXPECT_TRUE(fs::exists(*share->strShareImg()));
    EXPECT_EQ(GHShare::sharedHandler(), GHShare::sharedHandler());
}

// Each position with a plain text, title and link: the target, the body, the
// title, the kind; every row carries link, description and the same default body.
TEST_F(GHShareTest, EachPositionSendsItsRow) {
    struct Row {
        int position;
        ShareTarget target;
        std::string body;
        Opt title;
        ShareContentType kind;
    };
    const std::vector<Row> rows = {
        {0, ShareTarget::WeChatSession, "文本", "标题", ShareContentType::News},
        {1, ShareTarget::WeChatTimeline, "文本", "文本", ShareContentType::News},
        {2, ShareTarget::SinaWeibo, "文本http://l.test/x", "标题", ShareContentType::Text},
        {3, ShareTarget::TencentWeibo, "文本http://l.test/x", "标题", ShareContentType::Text},
        {4, ShareTarget::QZone, "文本http://l.test/x", "标题", ShareContentType::Text},
        {5, ShareTarget::QQ, "文本http://l.test/x", "标题", ShareContentType::Text},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        sent.clear();
        // Share info is reset on each pass so every row starts from the same values. An absent
        // image makes each row attach the resource picture.
        share->setShareInfo(std::nullopt, "文本", "http://l.test/x", "标题");
        kit::LogCapture log;
        choose(row.position);
        ASSERT_EQ(sent.size(), 1u);
        const auto& c = sent[0].content;
        EXPECT_EQ(sent[0].target, row.target);
        EXPECT_EQ(c.content, row.body);
        EXPECT_EQ(c.defaultContent, row.body);
        EXPECT_EQ(c.title, row.title);
        EXPECT_EQ(c.url, "http://l.test/x");
        EXPECT_EQ(c.description, "文本");
        EXPECT_EQ(c.mediaType, row.kind);
        ASSERT_TRUE(c.image);
        EXPECT_EQ(c.image->path, resourcePicture());
        // Each panel choice logs a line that contains its position.
        EXPECT_TRUE(log.contains(std::to_string(row.position)));
    }
}

// Absent, "null" and empty values get the default; "NULL" and " " are sent as they
// are. The title is never filled: absent stays absent (the text at position 1).
TEST_F(GHShareTest, DefaultsReplaceOnlyAbsentNullAndEmptyValues) {
    struct Case {
        Opt value;
        bool replaced;
    };
    const std::vector<Case> cases = {{std::nullopt, true}, {"null", true}, {"", true},
                                     {"NULL", false},      {" ", false},   {"Null", false}};
    for (int position = 0; position <= 5; ++position) {
        for (const auto& c : cases) {
            SCOPED_TRACE(kit::format("position %d value %@", position, c.value));
            const std::string link = "http://l.test/x";
            // The value stands in the text, then in the link.
            sent.clear();
            // Here the value is the text, with the image empty, the link given and the title
            // absent.
            share->setShareInfo("", c.value, link, std::nullopt);
            choose(position);
            std::string text = c.replaced ? kDefaultText : *c.value;
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(share->strShareText(), text);
            EXPECT_EQ(sent[0].content.description, text);
            EXPECT_EQ(sent[0].content.content, position < 2 ? text : text + link);
            // Only position 1 uses the text as its title, and every other position keeps the
            // absent title.
            EXPECT_EQ(sent[0].content.title, position == 1 ? Opt(text) : std::nullopt);
            EXPECT_FALSE(share->strShareTitle());

            sent.clear();
            // Here the value is the link. The empty title stays empty, unlike an empty text or
            // link.
            share->setShareInfo(std::nullopt, "文本", c.value, "");
            choose(position);
            std::string filled = c.replaced ? "http://www.example.test/app/" : *c.value;
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(share->strShareLink(), filled);
            EXPECT_EQ(sent[0].content.url, filled);
            EXPECT_EQ(sent[0].content.content, position < 2 ? "文本" : "文本" + filled);
            EXPECT_EQ(share->strShareTitle(), "");
        }
    }
}

// Empty image, text and link are filled with their defaults when the choice is made, and the
// getters then report them.
TEST_F(GHShareTest, AfterAShareWithEmptyFieldsTheGettersGiveTheDefaults) {
    share->setShareInfo("", "", "", "");
    choose(3);
    EXPECT_EQ(share->strShareImg(), resourcePicture());
    EXPECT_EQ(share->strShareText(), kDefaultText);
    EXPECT_EQ(share->strShareLink(), "http://www.example.test/app/");
    EXPECT_EQ(share->strShareTitle(), "");
}

// Positions outside 0 to 5 send nothing, log nothing and fill no defaults, down to INT32_MIN.
TEST_F(GHShareTest, PositionsOutsideTheTableShareAndLogNothing) {
    share->setShareInfo("", std::nullopt, std::nullopt, "t");
    for (int position : {6, -1, 100, INT32_MIN}) {
        kit::LogCapture log;
        choose(position);
        EXPECT_TRUE(log.lines().empty()) << position;
    }
    EXPECT_TRUE(sent.empty());
    // Nothing filled either.
    EXPECT_EQ(share->strShareImg(), "");
    // The text was given as absent and stays absent, which shows no default was filled.
    EXPECT_FALSE(share->strShareText());
}

TEST_F(GHShareTest, BridgeEntriesSendAsGivenAndLeaveTheFieldsAlone) {
    share->setShareInfo("img-of-screen", "屏幕文本", "http://screen.test/", "屏幕标题");
    share->shareToWeixin("页面文本", "", "http://page.test/a", "页面标题");
    // The bridge entries do not treat "null" as a default marker, so it is sent as given.
    share->shareToFriends("null", std::nullopt, std::nullopt, std::nullopt);
    share->shareToQZone("页面文本", "", "http://page.test/a", "页面标题");
    share->shareToQZone(std::nullopt, "", "http://page.test/b", std::nullopt);
    share->shareToQZone("只有文本", "", std::nullopt, std::nullopt);
    ASSERT_EQ(sent.size(), 5u);

    // Both WeChat entries: a link card to the timeline, nothing filled.
    for (int i : {0, 1}) {
        // shareToWeixin and shareToFriends both send a news card to the timeline.
        EXPECT_EQ(sent[i].target, ShareTarget::WeChatTimeline);
        EXPECT_EQ(sent[i].content.mediaType, ShareContentType::News);
    }
    EXPECT_EQ(sent[0].content.content, "页面文本");
    EXPECT_EQ(sent[0].content.defaultContent, "页面文本");
    EXPECT_EQ(sent[0].content.description, "页面文本");
    EXPECT_EQ(sent[0].content.title, "页面标题");
    EXPECT_EQ(sent[0].content.url, "http://page.test/a");
    EXPECT_EQ(sent[1].content.content, "null");
    EXPECT_FALSE(sent[1].content.url);
    EXPECT_FALSE(sent[1].content.title);

    // QZone: text and link joined with nothing between; an absent part is empty.
    EXPECT_EQ(sent[2].target, ShareTarget::QZone);
    EXPECT_EQ(sent[2].content.mediaType, ShareContentType::Text);
    // The text and the link are joined with no separator, for the content and the default content
    // alike.
    EXPECT_EQ(sent[2].content.content, "页面文本http://page.test/a");
    EXPECT_EQ(sent[2].content.defaultContent, "页面文本http://page.test/a");
    EXPECT_EQ(sent[2].content.description, "页面文本");
    EXPECT_EQ(sent[2].content.title, "页面标题");
    EXPECT_EQ(sent[3].content.content, "http://page.test/b");
    // With the text absent, the description stays absent while the content is just the link.
    EXPECT_FALSE(sent[3].content.description);
    EXPECT_EQ(sent[4].content.content, "只有文本");

    // The bridge entries leave the share info set by the screen untouched.
    EXPECT_EQ(share->strShareImg(), "img-of-screen");
    EXPECT_EQ(share->strShareText(), "屏幕文本");
    EXPECT_EQ(share->strShareLink(), "http://screen.test/");
    EXPECT_EQ(share->strShareTitle(), "屏幕标题");

    // A later panel share uses what the screen set.
    sent.clear();
    choose(2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].content.content, "屏幕文本http://screen.test/");
    EXPECT_EQ(sent[0].content.title, "屏幕标题");
}

TEST_F(GHShareTest, TheResultIsLoggedAndShownInTheStatusNotice) {
    kit::LogCapture log;
    // The interceptor answers nullopt here, so this share is logged and shown as a success.
    share->shareToQZone("t", "", "l", "x");
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return log.contains("分享成功"); }, 30));
    ASSERT_TRUE(kit::StatusNotice::current());
    EXPECT_EQ(kit::StatusNotice::current()->text(), "分享成功");

    // From here on, every intercepted share fails with this code and description.
    answer = kit::ShareError{20019, "分享内容重复"};
    share->setShareInfo("", "t", "l", "x");
    choose(4);
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return log.contains("分享失败"); }, 30));
    // The failure line carries the error code and the description taken from the ShareError.
    EXPECT_TRUE(log.contains("分享失败,错误码:20019,错误描述:分享内容重复")) << log.lines().back();
    EXPECT_EQ(kit::StatusNotice::current()->text(), "分享失败");
}

TEST_F(GHShareTest, ThePanelShowsTheSixTargetsOverTheRootViewAndReportsBack) {
    auto elsewhere = std::make_shared<kit::View>(kit::Rect(0, 0, 10, 10));
    share->showSharePannel(elsewhere);
    auto panel = share->currentPanel();
    ASSERT_TRUE(panel);
    // The panel sits over the root controller's view rather than the view that was passed in.
    EXPECT_EQ(panel->superview(), root->view());
    EXPECT_EQ(panel->titleLabel()->text(), "分享到社交平台");
    EXPECT_EQ(panel->cancelButton()->currentTitle(), "取消");
    const std::vector<std::string> captions = {"微信好友", "微信朋友圈", "新浪微博", "腾讯微博", "QQ空间", "QQ"};
    ASSERT_EQ(panel->captionLabels().size(), captions.size());
    for (size_t i = 0; i < captions.size(); ++i) EXPECT_EQ(panel->captionLabels()[i]->text(), captions[i]);
    // The icons are the resource pictures, not the grey stand-in.
    auto weibo = kit::Image::named("sina");
    ASSERT_TRUE(weibo);
    // The icon at position 2 has the size of the "sina" resource image.
    EXPECT_EQ(panel->itemButtons()[2]->currentImage()->size(), weibo->size());

    tap(*panel->itemButtons()[2]);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, ShareTarget::SinaWeibo);
    // Tapping a target hides the panel after the share is sent.
    EXPECT_FALSE(panel->isVisible());

    // A new panel each time; cancel shares nothing and logs one line.
    share->showSharePannel(root->view());
    auto second = share->currentPanel();
    // Each request builds a new panel rather than reusing the hidden one.
    EXPECT_NE(second, panel);
    kit::LogCapture log;
    tap(*second->cancelButton());
    EXPECT_EQ(sent.size(), 1u);
    // Cancel sends nothing, writes exactly one log line and hides the panel.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(second->isVisible());
}

// Picture preparation against a loopback server.
class PictureTest : public GHShareTest {
protected:
    // Each PictureTest serves its pictures and a non-picture page from this loopback server.
    kit::testing::LoopbackServer server{[](httplib::Server& s) {
        s.Get("/pic.png",
              [](const httplib::Request&, httplib::Response& res) { res.set_content(pngOfSize(7, 5), "image/png"); });
        // A small file of 20000 x 20000 pixels, and a wide one of 3000 x 20.
        s.Get("/huge.png", [](const httplib::Request&, httplib::Response& res) {
            // This file is read from the source tree on every request.
            std::ifstream in(KELVA_SOURCE_DIR "/devsite/www/huge.png", std::ios::binary);
            res.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "image/png");
        });
        s.Get("/wide.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(pngOfSize(3000, 20), "image/png");
        });
        s.Get("/notimage", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>no picture here</html>", "text/html");
        });
    }};
};

TEST_F(PictureTest, AFetchedPictureIsWrittenAsTempPng) {
    // The fetched bytes are written to temp.png, and the returned picture points at that file.
    auto picture = share->preparePicture(server.url("/pic.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->path, tempPng());
    auto written = kit::Image::fromFile(tempPng());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), (kit::Size{7, 5}));
    // The attached data is the bytes of the written file.
    EXPECT_EQ(picture->data, fileBytes(tempPng()));
}

TEST_F(PictureTest, AWidePictureIsWrittenSmaller) {
    auto picture = share->preparePicture(server.url("/wide.png"));
    ASSERT_TRUE(picture);
    auto written = kit::Image::fromFile(tempPng());
    ASSERT_TRUE(written);
    // A 3000 x 20 picture is scaled to a width of 1024, and 20 × 1024 / 3000 ≈ 6.8 keeps the
    // height at 7 or less.
    EXPECT_EQ(written->size().width, 1024);
    EXPECT_LE(written->size().height, 7);
}

TEST_F(PictureTest, NoImageLeavesTempPngAsItWasAndAttachesTheResourcePicture) {
    ASSERT_TRUE(share->preparePicture(server.url("/pic.png")));
    // temp.png is written once first, so the cases below can show that no case overwrites it.
    const std::string before = fileBytes(tempPng());
    const std::string resource = fileBytes(resourcePicture());
    // Not a picture, a port nobody listens on, no address at all, and addresses
    // that are no http(s) (a page must not make the client read local files).
    std::ofstream(dataDir / "local.png", std::ios::binary) << pngOfSize(3, 3);
    const std::vector<Opt> values = {server.url("/notimage"),
                                     server.url("/huge.png"),
                                     "http://127.0.0.1:" + std::to_string(kit::testing::closedPort()) + "/p.png",
                                     std::nullopt,
                                     "",
                                     "null",
                                     "file://" + (dataDir / "local.png").string(),
                                     (dataDir / "local.png").string(),
                                     resourcePicture()};
    for (const auto& value : values) {
        SCOPED_TRACE(value.value_or("(absent)"));
        auto picture = share->preparePicture(value);
        // Every case falls back to the resource picture, with both its path and its bytes.
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->path, resourcePicture());
        EXPECT_EQ(picture->data, resource);
        EXPECT_EQ(fileBytes(tempPng()), before);
    }
}

TEST_F(PictureTest, APictureThatCannotBeWrittenGoesWithoutAnEarlierOne) {
    ASSERT_TRUE(share->preparePicture(server.url("/pic.png")));
    fs::remove(tempPng());
    // A directory standing at the temp.png path makes the write fail.
    fs::create_directories(fs::path(tempPng()) / "in-the-way");  // temp.png cannot be replaced
    // A failed write gives no picture at all rather than the temp.png from the earlier fetch.
    EXPECT_FALSE(share->preparePicture(server.url("/pic.png")));
}

TEST_F(PictureTest, NoFileAtThePathSharesWithoutAPicture) {
    // With the resources directory empty there is no resource picture, so the share is sent with
    // no image.
    kit::Paths::setResourcesDir((dataDir / "empty-resources").string());
    share->setShareInfo("", "t", "l", "x");
    choose(5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].content.image);
}

// A host that takes the connection and never answers: the caller gets back at
// once, no second share starts while the picture is awaited, a panel choice
// meanwhile changes nothing, and the share goes with the resource picture once
// the fetch's time-out has passed.
TEST_F(PictureTest, ASilentPictureHostHoldsOnlyThatShare) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, and getsockname then reads it back.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);  // connections queue; nothing ever reads them
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/p.png";

    EXPECT_EQ(share->pictureTimeoutSeconds(), 15);
    // The default timeout is 15. Setting it to 1 keeps the wait, and so the test, short.
    share->setPictureTimeoutSeconds(1);
    auto start = std::chrono::steady_clock::now();
    share->shareToWeixin("t", silent, "l", "x");
    // The call returns well before the fetch ends, because the picture is awaited on the run loop.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
    EXPECT_TRUE(share->pictureUnderWay());
    // This bridge share and the panel choice after it are both refused while pictureUnderWay
    // holds.
    share->shareToQZone("second", "", "l", "x");
    share->setShareInfo("", "panel", "l", "x");
    choose(0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(share->strShareImg(), "") << "a refused choice fills no defaults";

    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !sent.empty(); }, 10));
    ::close(fd);
    // The extra run gives any refused share a chance to slip out late, and the next line proves
    // none does.
    kit::RunLoop::runFor(0.2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].content.content, "t");
    ASSERT_TRUE(sent[0].content.image);
    EXPECT_EQ(sent[0].content.image->path, resourcePicture());
    EXPECT_FALSE(share->pictureUnderWay());
    // Once the wait is over, a share with no picture to fetch is sent before the call returns.
    share->shareToQZone("after", "", "l", "x");
    EXPECT_EQ(sent.size(), 2u);
}

// A panel choice reads its values when it is made, not when its picture comes.
TEST_F(PictureTest, APanelShareSendsTheValuesOfItsChoice) {
    share->setShareInfo(server.url("/pic.png"), "选择时", "http://a.test/", "标题");
    // The choice captures the text, link and title at this point, and the next setShareInfo does
    // not reach this share.
    choose(0);
    share->setShareInfo("", "之后", "http://b.test/", "另一个");
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !sent.empty(); }, 10));
    EXPECT_EQ(sent[0].content.content, "选择时");
    EXPECT_EQ(sent[0].content.url, "http://a.test/");
    EXPECT_EQ(sent[0].content.title, "标题");
    ASSERT_TRUE(sent[0].content.image);
    // The served picture was written and attached as temp.png.
    EXPECT_EQ(sent[0].content.image->path, tempPng());
}

// One panel at a time: a request while one is up does nothing.
TEST_F(GHShareTest, ASecondPanelRequestWhileOneIsUpDoesNothing) {
    share->showSharePannel(root->view());
    auto first = share->currentPanel();
    ASSERT_TRUE(first);
    share->showSharePannel(root->view());
    EXPECT_EQ(share->currentPanel(), first);
    size_t panels = 0;
    // The panels among the root view's subviews are counted, to prove that the second request
    // added none.
    for (const auto& view : root->view()->subviews()) panels += dynamic_cast<kit::SharePanel*>(view.get()) != nullptr;
    EXPECT_EQ(panels, 1u);
}

}  // namespace
