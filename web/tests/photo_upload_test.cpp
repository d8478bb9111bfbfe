// A page's photo upload: the size rule, the exact request, the site's answers.
#include "page_fixture.h"

#include "kit/graphics/codecs.h"
#include "kit/graphics/image_context.h"
#include "member/RVQUser.h"
#include "raw_http_server.h"

namespace {

// The multipart boundary the page must use; the test rebuilds the request's Content-Type and body
// from it byte for byte.
const std::string kBoundary = "---------------------------14737809831466499882746641449";

// Solid-colour image of width by height points at the given scale, so its pixel size is points
// times scale: 512 x 1024 at scale 2 has 1024 x 2048 pixels.
kit::ImagePtr picture(float width, float height, float scale = 1) {
    kit::ImageContext context({width, height}, scale, true);
    context.context().fillRect(kit::Rect(0, 0, width, height), kit::Color::rgb(0.2f, 0.6f, 0.9f));
    return context.image();
}

class PhotoUploadTest : public PageTest {
protected:
    // hosts.mobile points at the local server so the page's upload reaches it; the page itself is
    // shown at an address on the same server.
    void SetUp() override {
        PageTest::SetUp();
        kit::Config::setForTesting("hosts.mobile", server.host());
        page = showPage("http://" + server.host() + "/forum/?from=1");
    }

    // Uploads and spins the loop until the site's answer is handled.
    void upload(const kit::ImagePtr& image) {
        page->imageUpload(image);
        // A failed wait returns only from this helper, so the calling test carries on and its
        // later expectations report what is missing.
        ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !page->uploadUnderWay(); }, 30));
    }

    // The scripts the page evaluated since the last call.
    std::vector<std::string> newScripts() {
        const auto& all = engine(*page).scripts();
        // seen indexes the first script not yet returned; calling this before an upload drops
        // everything older, so only that upload's scripts remain.
        std::vector<std::string> fresh(all.begin() + static_cast<long>(seen), all.end());
        seen = all.size();
        return fresh;
    }

    // The failure alert, closed once checked; false when none shows.
    bool tookFailureAlert() {
        auto alert = shownAlert();
        if (!alert) return false;
        EXPECT_EQ(alert->title(), "温馨提示");
        EXPECT_EQ(alert->message(), "图片上传失败！");
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
        // Dismissed so the next case starts with no alert and a later shownAlert cannot see this
        // one again.
        alert->dismiss(false);
        return true;
    }

    RawHttpServer server;
    std::shared_ptr<RVQWebViewController> page;
    std::size_t seen = 0;
};

// Images over 1048576 pixels have each point side multiplied by f = 1048576 / pixels and are
// redrawn at scale 1; at or under the limit the same image comes back. For 2048 x 1024 at scale 1,
// f = 1048576 / 2097152 = 0.5, giving 1024 x 512; for 3000 x 3000, f is about 0.1165 and each side
// is 349.5 points, which becomes 350 whole pixels.
TEST(UploadSizeRule, ShrinksEachSideByTheFactorOfThePixelCount) {
    struct Case {
        float width, height, scale;   // points
        int pixelWidth, pixelHeight;  // uploaded
        bool unchanged;
    } cases[] = {
        {2048, 1024, 1, 1024, 512, false},  // f = 0.5 per side: a quarter of the pixels
        {512, 1024, 2, 256, 512, false},    // 1024 x 2048 pixels, redrawn at 256 x 512 points, scale 1
        {1024, 1024, 1, 1024, 1024, true},  // exactly 1048576 pixels
        {512, 512, 2, 1024, 1024, true},   {1000, 600, 1, 1000, 600, true},
        {3000, 3000, 1, 350, 350, false},  // a 12-megapixel photo's square: 349.5 points, whole pixels
    };
    for (const auto& c : cases) {
        auto source = picture(c.width, c.height, c.scale);
        auto uploaded = RVQWebViewController::uploadSizedImage(source);
        ASSERT_TRUE(uploaded) << c.width << "x" << c.height;
        EXPECT_EQ(uploaded->pixelWidth(), c.pixelWidth) << c.width << "x" << c.height << "@" << c.scale;
        EXPECT_EQ(uploaded->pixelHeight(), c.pixelHeight) << c.width << "x" << c.height << "@" << c.scale;
        // Pointer equality: an image within the limit must be returned itself, not a redrawn copy.
        EXPECT_EQ(uploaded == source, c.unchanged) << c.width << "x" << c.height << "@" << c.scale;
        if (!c.unchanged) {
            EXPECT_EQ(uploaded->scale(), 1);
        }
    }
    EXPECT_EQ(RVQWebViewController::uploadSizedImage(nullptr), nullptr);
}

TEST_F(PhotoUploadTest, PostsOneFilePartInTheSitePostFraming) {
    server.answerWith("1|/uploads/1.jpg");
    auto image = picture(4, 2);
    upload(image);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& raw = requests[0];
    std::string jpeg = *kit::encodeJPEG(*image, 0.5f);
    // The expected body opens with CRLF, holds one part named attaches with filename upload.jpg
    // and the picture encoded at quality 0.5, and ends with the boundary line and CRLF;
    // Content-Length must equal its size.
    std::string body = "\r\n--" + kBoundary + "\r\n" +
                       "Content-Disposition: form-data; name=\"attaches\"; filename=\"upload.jpg\"\r\n" +
                       "Content-Type: application/octet-stream\r\n\r\n" + jpeg + "\r\n--" + kBoundary + "\r\n";
    EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "POST /forum/post.php?action=post_upload HTTP/1.1");
    // Keeps the last header's CRLF so that every header search can be anchored by CRLF on both
    // sides.
    std::string head = raw.substr(0, raw.find("\r\n\r\n") + 2);
    EXPECT_NE(head.find("\r\nHost: " + server.host() + "\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nContent-Type: multipart/form-data; boundary=" + kBoundary + "\r\n"), std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos) << head;
    EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), body);
    // The JPEG is the picture at quality one half.
    auto sent = kit::Image::fromData(jpeg);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 4);
    EXPECT_EQ(sent->pixelHeight(), 2);
}

// A usable answer starts with an ASCII digit 1 to 9, has at least two characters and is valid
// UTF-8; its second character, whole even when multibyte, is dropped and the rest goes into
// editor.appbackimg with the quote, the backslash and </ escaped. Anything else gives the alert
// and no script.
TEST_F(PhotoUploadTest, AnswersGiveTheEditorItsPathOrTheFailureAlert) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        std::optional<std::string> script;  // absent: the failure alert
    } cases[] = {
        {"path after the separator", "1|/x/y.jpg", R"(javascript:editor.appbackimg("/x/y.jpg"))"},
        {"the second character is skipped whatever it is", "1/x/y.jpg", R"(javascript:editor.appbackimg("x/y.jpg"))"},
        {"site's own separator", "1|http://m.kelva.com/uploads/3.jpg",
         R"(javascript:editor.appbackimg("http://m.kelva.com/uploads/3.jpg"))"},
        {"any digit 1-9", "9 a b", R"(javascript:editor.appbackimg("a b"))"},
        {"two characters: empty path", "1x", R"(javascript:editor.appbackimg(""))"},
        {"the skipped character may be Chinese", "1丨/图/1.jpg", R"(javascript:editor.appbackimg("/图/1.jpg"))"},
        {"quote and script in the path", "1|/a\");Member.Logout();//</script>\\",
         R"(javascript:editor.appbackimg("/a\");Member.Logout();//<\/script>\\"))"},
        {"status 0", "0|上传失败", std::nullopt},
        {"letter", "a|/x.jpg", std::nullopt},
        {"space", " 1/x.jpg", std::nullopt},
        {"sign", "+1/x.jpg", std::nullopt},
        {"full-width digit", "１|/x.jpg", std::nullopt},
        {"empty", "", std::nullopt},
        {"one character", "1", std::nullopt},
        {"not UTF-8", "1|/x\xff.jpg", std::nullopt},
        {"no answer", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        server.answerWith(c.answer);
        newScripts();
        upload(picture(2, 2));
        auto scripts = newScripts();
        if (c.script) {
            EXPECT_EQ(scripts, std::vector<std::string>{*c.script}) << c.name;
            EXPECT_FALSE(tookFailureAlert()) << c.name;
        } else {
            EXPECT_TRUE(scripts.empty()) << c.name;
            EXPECT_TRUE(tookFailureAlert()) << c.name;
        }
    }
    // Every case, failing ones included, sends exactly one request.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST_F(PhotoUploadTest, UnreachableSiteOrNoPictureEndsInTheAlert) {
    // A port with nothing listening makes the request fail, which must still end the upload and
    // show the alert.
    kit::Config::setForTesting("hosts.mobile", "127.0.0.1:" + std::to_string(kit::testing::closedPort()));
    upload(picture(2, 2));
    EXPECT_TRUE(tookFailureAlert());

    kit::Config::setForTesting("hosts.mobile", server.host());
    // A null picture fails before any request: the alert shows, nothing reaches the server and no
    // script runs.
    upload(nullptr);  // nothing is sent
    EXPECT_TRUE(tookFailureAlert());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(newScripts().empty());
}

}  // namespace
