// Photo pick and upload on the real client: a site page's "uploadImage" link opens
// the picker, the library (a test source) gives a 12-megapixel phone photo stored
// sideways with its EXIF rotation, the crop step shows it upright, and "使用"
// uploads the square at the upload size to the site, whose answer reaches the
// page's editor. The crop step's screenshot stays in the build tree.
#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <httplib.h>
#include <cstdlib>
#include <fstream>
#include "tests/support/exif.h"
#include "tests/support/harness.h"

using e2e::Client;
using e2e::Devsite;
using nlohmann::json;

namespace {

const std::string kBoundary = std::string(27, '-') + "14737809831466499882746641449";

struct Rgb {
    int r, g, b;
};
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// 4000 x 3000 as stored: red, green / blue, white quadrants; orientation 6 turns it a
// quarter clockwise, so it shows 3000 x 4000 with blue, red / white, green.
std::string sidewaysPhoto() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4000, 3000);
    auto fill = [&](int x, int y, Rgb c) {
        GdkPixbuf* part = gdk_pixbuf_new_subpixbuf(pixbuf, x, y, 2000, 1500);
        gdk_pixbuf_fill(part, (guint32(c.r) << 24) | (guint32(c.g) << 16) | (guint32(c.b) << 8) | 0xFF);
        g_object_unref(part);
    };
    fill(0, 0, kRed);
    fill(2000, 0, kGreen);
    fill(0, 1500, kBlue);
    fill(2000, 1500, kWhite);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "90", nullptr);
    g_object_unref(pixbuf);
    std::string jpeg(buffer, size);
    g_free(buffer);
    return kit::testing::withExifOrientation(jpeg, 6);
}

struct Decoded {
    int width = 0, height = 0;
    std::vector<Rgb> quadrants;  // centre colours: left top, right top, left bottom, right bottom
};

Decoded decodeJPEG(const std::string& bytes) {
    Decoded d;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader)) {
        d.width = gdk_pixbuf_get_width(p);
        d.height = gdk_pixbuf_get_height(p);
        const guchar* pixels = gdk_pixbuf_read_pixels(p);
        int stride = gdk_pixbuf_get_rowstride(p), channels = gdk_pixbuf_get_n_channels(p);
        for (auto [fx, fy] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}}) {
            const guchar* at = pixels + (d.height * fy / 4) * stride + (d.width * fx / 4) * channels;
            d.quadrants.push_back({at[0], at[1], at[2]});
        }
    }
    g_object_unref(loader);
    return d;
}

bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

// One pixel of a decoded picture; absent when the picture is not valid.
std::optional<Rgb> pixelOf(const e2e::Pixels& shot, int x, int y) {
    if (!shot.valid() || x < 0 || y < 0 || x >= shot.width || y >= shot.height) return std::nullopt;
    return Rgb{shot.channel(x, y, 0), shot.channel(x, y, 1), shot.channel(x, y, 2)};
}

class Photo : public ::testing::Test {
protected:
    void SetUp() override {
        photoPath = e2e::makeScratchDir("photo") + "/IMG_0001.JPG";
        std::ofstream(photoPath, std::ios::binary) << sidewaysPhoto();
        client = std::make_unique<Client>(
            e2e::ClientOptions{.configPath = site.configPath(), .dataDir = e2e::launchedBeforeDataDir(), .env = {}});
        ASSERT_TRUE(client->waitForState(
            [&](const json& s) { return s["tabs"][0] == site.url("/?from=1") && s["titles"][0] == "咔咔玩家圈"; }, 60))
            << client->errorOutput();
        ASSERT_EQ(client->command("picker-file " + photoPath), "ok");
    }

    // A link on the site's bridge page, clicked; the crop step then shows.
    void pickFromPage() {
        ASSERT_EQ(client->command("open " + site.url("/bridge/?tap=uploadImage")), "ok");
        ASSERT_TRUE(client->waitForState(
            [](const json& s) { return s["picker"].is_object() && !s["picker"]["crop"].is_null(); }, 60))
            << client->state().dump() << client->errorOutput();
    }

    std::vector<json> reports(const std::string& fn) {
        std::vector<json> found;
        for (const auto& r : site.reports())
            if (r["fn"] == fn) found.push_back(r);
        return found;
    }

    Devsite site;
    std::unique_ptr<Client> client;
    std::string photoPath;
};


TEST_F(Photo, PickedPhotoIsUploadedUprightAtTheUploadSizeAndTheEditorGetsItsPath) {
    pickFromPage();
    json s = client->state();
    EXPECT_EQ(s["strip"]["hidden"], true);
    EXPECT_EQ(s["picker"]["source"], "library");
    EXPECT_EQ(s["picker"]["picture"], json::array({3000, 4000})) << "shown upright";
    EXPECT_EQ(s["picker"]["crop"], json::array({0, 500, 3000, 3000}));
    // On the display the frame's upper half shows blue and red: the photo stands upright.
    // The screenshot stays in the build tree.
    if (e2e::hasDisplayAndPrograms({"import", "convert"})) {
        json frame = s["picker"]["cropFrame"];
        int left = int(frame[0].get<double>() + frame[2].get<double>() / 4);
        int right = int(frame[0].get<double>() + frame[2].get<double>() * 3 / 4);
        int top = int(frame[1].get<double>() + frame[3].get<double>() / 4);
        std::optional<Rgb> a, b;
        bool drawn = e2e::waitUntil(
            [&] {
                e2e::Pixels shot = e2e::screenshot("photo_crop_step.png", client->dataDir());
                a = pixelOf(shot, left, top);
                b = pixelOf(shot, right, top);
                return a && b && near(*a, kBlue) && near(*b, kRed);
            },
            30);
        EXPECT_TRUE(drawn) << (a ? std::to_string(a->r) + "," + std::to_string(a->g) + "," + std::to_string(a->b) : "-")
                           << " / "
                           << (b ? std::to_string(b->r) + "," + std::to_string(b->g) + "," + std::to_string(b->b)
                                 : "-");
    }

    ASSERT_EQ(client->command("crop-use"), "ok");
    auto post = site.waitForRequest("/forum/post.php", "action=post_upload", 60);
    ASSERT_TRUE(post) << client->errorOutput();
    EXPECT_EQ(Devsite::header(*post, "Content-Type"), "multipart/form-data; boundary=" + kBoundary);
    std::string body = e2e::base64Decode((*post)["body"]);
    const std::string head = "\r\n--" + kBoundary + "\r\n" +
                             "Content-Disposition: form-data; name=\"attaches\"; filename=\"upload.jpg\"\r\n" +
                             "Content-Type: application/octet-stream\r\n\r\n";
    const std::string tail = "\r\n--" + kBoundary + "\r\n";
    ASSERT_GT(body.size(), head.size() + tail.size());
    EXPECT_EQ(body.substr(0, head.size()), head);
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);

    // The 3000-point square shrinks by 1048576 / 3000² per side: 349.5, whole pixels 350.
    Decoded uploaded = decodeJPEG(body.substr(head.size(), body.size() - head.size() - tail.size()));
    EXPECT_EQ(uploaded.width, 350);
    EXPECT_EQ(uploaded.height, 350);
    ASSERT_EQ(uploaded.quadrants.size(), 4u);
    const Rgb upright[] = {kBlue, kRed, kWhite, kGreen};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(uploaded.quadrants[i], upright[i]))
            << "quadrant " << i << ": " << uploaded.quadrants[i].r << "," << uploaded.quadrants[i].g << ","
            << uploaded.quadrants[i].b;

    // The site answers "1|<address>": the editor receives the address, after App.Uploading().
    ASSERT_TRUE(e2e::waitUntil([&] { return !reports("appbackimg").empty(); }, 30))
        << site.reports().dump() << client->errorOutput();
    EXPECT_EQ(reports("appbackimg")[0]["args"], json::array({site.url("/uploads/1.jpg")}));
    EXPECT_EQ(reports("Uploading").size(), 1u);
    httplib::Client fetch("127.0.0.1", site.port());
    auto stored = fetch.Get("/uploads/1.jpg");
    ASSERT_TRUE(stored);
    EXPECT_EQ(decodeJPEG(stored->body).width, 350);

    ASSERT_TRUE(client->waitForState([](const json& s) { return s["picker"].is_null(); }, 30));
    EXPECT_EQ(client->state()["strip"]["hidden"], false);
    EXPECT_TRUE(client->state()["alert"].is_null());
}

TEST_F(Photo, APathWithAQuoteReachesTheEditorUnchangedAndRunsNothing) {
    ASSERT_EQ(site.control("mode?name=upload&value=quote"), 200);
    pickFromPage();
    ASSERT_EQ(client->command("crop-use"), "ok");
    ASSERT_TRUE(e2e::waitUntil([&] { return !reports("appbackimg").empty(); }, 60))
        << site.reports().dump() << client->errorOutput();
    EXPECT_EQ(reports("appbackimg")[0]["args"], json::array({"/uploads/q\");Member.Logout();//.jpg"}));
    // A call that ran with the path would have reported before one made after it.
    client->command("eval App.Uploading()");
    ASSERT_TRUE(e2e::waitUntil([&] { return reports("Uploading").size() == 2; }, 30)) << site.reports().dump();
    EXPECT_TRUE(reports("Logout").empty()) << site.reports().dump();
}

TEST_F(Photo, FailedUploadAndCancelLeaveTheStripShown) {
    ASSERT_EQ(site.control("mode?name=upload&value=fail"), 200);
    pickFromPage();
    ASSERT_EQ(client->command("crop-use"), "ok");
    ASSERT_TRUE(client->waitForState([](const json& s) { return s["alert"].is_object(); }, 60))
        << client->errorOutput();
    json s = client->state();
    EXPECT_EQ(s["alert"]["title"], "温馨提示");
    EXPECT_EQ(s["alert"]["message"], "图片上传失败！");
    EXPECT_EQ(s["alert"]["buttons"], json::array({"确定"}));
    EXPECT_EQ(s["strip"]["hidden"], false);
    EXPECT_TRUE(reports("appbackimg").empty());
    ASSERT_EQ(client->command("alert-tap 0"), "ok");
    ASSERT_TRUE(client->waitForState([](const json& s) { return s["alert"].is_null(); }, 10));

    // "取消" on the crop step goes back to the library; cancelling there closes the picker.
    pickFromPage();
    ASSERT_EQ(client->command("crop-cancel"), "ok");
    ASSERT_TRUE(client->waitForState(
        [](const json& s) { return s["picker"].is_object() && s["picker"]["crop"].is_null(); }, 10));
    EXPECT_EQ(client->state()["strip"]["hidden"], true);
    ASSERT_EQ(client->command("picker-cancel"), "ok");
    ASSERT_TRUE(client->waitForState([](const json& s) { return s["picker"].is_null(); }, 10)) << client->errorOutput();
    EXPECT_EQ(client->state()["strip"]["hidden"], false);
    EXPECT_EQ(site.requests("/forum/post.php").size(), 1u) << "the cancelled pick uploads nothing";
}

}  // namespace
