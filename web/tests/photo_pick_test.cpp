// A page's photo pick: the bridge commands open the image picker over the page with
// the tab strip hidden; cancelling or picking shows the strip again, and a picked
// square is announced to the page before it is sent.
#include "page_fixture.h"

#include <fstream>
#include "kit/graphics/codecs.h"
#include "kit/graphics/image_context.h"
#include "raw_http_server.h"
#include "tabs/TabBarController.h"

namespace {

// The library gives one file; the camera, when it has one, a still.
struct ScriptedPictures : kit::ImageSource {
    void choosePhoto(std::function<void(std::optional<std::string>)> done) override {
        done(answers ? std::optional<std::string>(path) : std::nullopt);
    }
    bool canCapture() const override { return camera; }
    void captureStill(std::function<void(kit::ImagePtr)> done) override {
        kit::ImageContext still({30, 40}, 1, true);
        done(still.image());
    }
    std::string path;
    bool answers = true;  // false: the chooser was closed
    bool camera = false;
};

class PhotoPickTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        kit::Config::setForTesting("hosts.mobile", server.host());
        server.answerWith("1|/uploads/7.jpg");
        pictures->path =
            ::testing::TempDir() + "/pick-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jpg";
        kit::ImageContext picture({60, 40}, 1, true);
        picture.context().fillRect(kit::Rect(0, 0, 60, 40), kit::Color::rgb(1, 0.5f, 0));
        std::ofstream(pictures->path, std::ios::binary) << *kit::encodeJPEG(*picture.image(), 0.9f);
        kit::ImagePickerController::setImageSource(pictures);

        // One tab whose stack holds a root page; pushed pages hide the strip.
        root = std::make_shared<RVQWebViewController>();
        root->setUrl("http://" + server.host() + "/forum/?from=1");
        root->setPageHost(host);
        navigation = std::make_shared<kit::NavigationController>(root);
        host->tabs = std::make_shared<TabBarController>();
        host->tabs->setViewControllers({navigation});
        window = std::make_shared<kit::Window>();
        window->setRootViewController(host->tabs);
        window->makeKeyAndVisible();
        root->view();
    }
    void TearDown() override {
        kit::ImagePickerController::setImageSource(nullptr);
        PageTest::TearDown();
    }

    bool stripHidden() const { return host->tabs->tabBar()->isHidden(); }

    void fire(RVQWebViewController& page, const std::string& request) {
        engine(page).simulateNavigation(request, kit::NavigationType::LinkClicked);
    }

    // The bridge command opened the picker over the page with the strip hidden.
    std::shared_ptr<kit::ImagePickerController> openedPicker(RVQWebViewController& page) {
        auto picker = page.picker_library();
        EXPECT_TRUE(picker);
        if (!picker) return nullptr;
        EXPECT_EQ(page.presentedViewController(), picker);
        EXPECT_TRUE(picker->allowsEditing());
        EXPECT_EQ(picker->delegate().get(), &page);
        EXPECT_TRUE(stripHidden());
        return picker;
    }

    std::shared_ptr<RVQWebViewController> pushedPage() {
        auto page = std::make_shared<RVQWebViewController>();
        page->setUrl("http://" + server.host() + "/forum/thread.php");
        page->setHidesBottomBarWhenPushed(true);
        page->setPageHost(host);
        navigation->pushViewController(page, false);
        kit::RunLoop::runPending();
        page->view();
        return page;
    }

    RawHttpServer server;
    std::shared_ptr<ScriptedPictures> pictures = std::make_shared<ScriptedPictures>();
    std::shared_ptr<RVQWebViewController> root;
};

TEST_F(PhotoPickTest, PickedSquareIsAnnouncedThenUploadedAndTheStripComesBack) {
    std::vector<std::pair<std::string, std::size_t>> scripts;  // each with the requests the site had then
    engine(*root).setScriptHandler([&](const std::string& script) -> std::optional<std::string> {
        scripts.emplace_back(script, server.requests().size());
        return std::string("ok");
    });
    fire(*root, "kelvacallback://uploadImage");
    auto picker = openedPicker(*root);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), kit::ImagePickerSourceType::PhotoLibrary);
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return picker->cropScreen() != nullptr; }, 5));
    EXPECT_TRUE(stripHidden());

    picker->cropScreen()->confirm();
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !root->picker_library(); }, 5));
    EXPECT_FALSE(stripHidden());
    EXPECT_FALSE(root->presentedViewController());
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return scripts.size() == 2; }, 10));
    EXPECT_EQ(scripts[0], std::make_pair(std::string("javascript:App.Uploading()"), std::size_t{0}));
    EXPECT_EQ(scripts[1],
              std::make_pair(std::string(R"(javascript:editor.appbackimg("/uploads/7.jpg"))"), std::size_t{1}));
    // The 40-point square from the middle of the 60 x 40 picture.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    std::size_t start = requests[0].find("\xFF\xD8");
    ASSERT_NE(start, std::string::npos);
    auto sent = kit::Image::fromData(requests[0].substr(start));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 40);
    EXPECT_EQ(sent->pixelHeight(), 40);
}

// Closing the picker, by its cancel or by closing the chooser, puts the strip
// back as it was: shown over a tab's root page, hidden over a pushed page.
TEST_F(PhotoPickTest, ClosingThePickerLeavesTheStripAsItWas) {
    for (bool pushed : {false, true}) {
        for (bool chooserClosed : {false, true}) {
            SCOPED_TRACE(std::string(pushed ? "pushed" : "root") + (chooserClosed ? ", chooser closed" : ", 取消"));
            auto page = pushed ? pushedPage() : root;
            EXPECT_EQ(stripHidden(), pushed);
            pictures->answers = !chooserClosed;
            fire(*page, "kelvacallback://uploadImage");
            auto picker = openedPicker(*page);
            ASSERT_TRUE(picker);
            if (!chooserClosed)
                picker->topViewController()->navigationItem()->rightBarButtonItem()->action()();  // 取消
            ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !page->picker_library(); }, 5));
            EXPECT_EQ(stripHidden(), pushed);
            EXPECT_FALSE(page->presentedViewController());
            if (pushed) navigation->popViewController(false);
            kit::RunLoop::runPending();
        }
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(engine(*root).scripts().empty());
}

// Only the page on screen opens the picker: not a page under a pushed one, nor
// one in a tab that is not shown.
TEST_F(PhotoPickTest, APageOutOfSightOpensNoPicker) {
    auto pushed = pushedPage();
    fire(*root, "kelvacallback://uploadImage");
    EXPECT_FALSE(root->picker_library());
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(pushed->presentedViewController());
    EXPECT_TRUE(stripHidden());

    auto other = std::make_shared<RVQWebViewController>();
    other->setUrl("http://" + server.host() + "/other/?from=1");
    other->setPageHost(host);
    host->tabs->setViewControllers({navigation, std::make_shared<kit::NavigationController>(other)});
    other->view();
    fire(*other, "kelvacallback://uploadImage");
    EXPECT_FALSE(other->picker_library());
}

// While the page's upload is out, its screen and the rest stay live: the page
// opens no second picker and starts no second upload; once the site answers
// the editor hears of the picture.
TEST_F(PhotoPickTest, WhileTheUploadIsOutThePageTakesNoSecond) {
    server.holdAnswers(true);
    fire(*root, "kelvacallback://uploadImage");
    auto picker = openedPicker(*root);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return picker->cropScreen() != nullptr; }, 5));
    picker->cropScreen()->confirm();
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return server.requests().size() == 1; }, 10));
    EXPECT_FALSE(root->picker_library()) << "the crop screen has gone while the site holds the answer";
    EXPECT_TRUE(root->uploadUnderWay());
    fire(*root, "kelvacallback://uploadImage");
    EXPECT_FALSE(root->picker_library());
    root->imageUpload(kit::Image::photoFromFile(pictures->path));
    kit::RunLoop::runFor(0.2);
    EXPECT_EQ(server.requests().size(), 1u);

    server.holdAnswers(false);
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !root->uploadUnderWay(); }, 10));
    EXPECT_EQ(engine(*root).scripts().back(), R"(javascript:editor.appbackimg("/uploads/7.jpg"))");
    fire(*root, "kelvacallback://uploadImage");
    EXPECT_TRUE(root->picker_library());
}

TEST_F(PhotoPickTest, AskingAgainWhileThePickerIsUpKeepsTheOneShown) {
    pictures->path = "/nonexistent/none.jpg";
    fire(*root, "kelvacallback://uploadImage");
    auto picker = openedPicker(*root);
    ASSERT_TRUE(picker);
    fire(*root, "kelvacallback://uploadImage");
    fire(*root, "kelvacallback://uploadCamera");
    EXPECT_EQ(root->picker_library(), picker);
    EXPECT_EQ(root->presentedViewController(), picker);
    picker->topViewController()->navigationItem()->rightBarButtonItem()->action()();
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !root->picker_library(); }, 5));
    EXPECT_FALSE(stripHidden());
    EXPECT_FALSE(root->presentedViewController());
}

// No camera here: "uploadCamera" offers the library, and the strip comes back after it.
TEST_F(PhotoPickTest, WithoutACameraUploadCameraOffersTheLibrary) {
    fire(*root, "kelvacallback://uploadCamera?target=%E5%A4%B4%E5%83%8F");
    EXPECT_EQ(root->strTarget(), "头像");
    auto picker = openedPicker(*root);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), kit::ImagePickerSourceType::PhotoLibrary);
    EXPECT_FALSE(picker->topViewController()->navigationItem()->leftBarButtonItem()) << "no camera button";
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return picker->cropScreen() != nullptr; }, 5));
    picker->cropScreen()->cancelEditing();
    picker->topViewController()->navigationItem()->rightBarButtonItem()->action()();
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !root->picker_library(); }, 5));
    EXPECT_FALSE(stripHidden());
}

TEST_F(PhotoPickTest, WithACameraTheLibraryOffersItOnItsFirstScreenOnly) {
    pictures->camera = true;
    pictures->path = "/nonexistent/none.jpg";  // the library gives nothing: its screen stays
    fire(*root, "kelvacallback://uploadImage");
    auto picker = openedPicker(*root);
    ASSERT_TRUE(picker);
    auto item = picker->topViewController()->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->systemItem(), kit::BarButtonSystemItem::Camera);
    item->action()();
    EXPECT_EQ(picker->sourceType(), kit::ImagePickerSourceType::Camera);
    EXPECT_EQ(root->picker_library(), picker) << "the same picker shows the camera";
    EXPECT_FALSE(picker->topViewController()->navigationItem()->leftBarButtonItem());

    // A still goes to the crop step, a screen of its own: no camera button there.
    picker->takePicture();
    ASSERT_TRUE(picker->cropScreen());
    EXPECT_FALSE(picker->cropScreen()->navigationItem()->leftBarButtonItem());
    picker->cropScreen()->cancelEditing();
    picker->topViewController()->navigationItem()->rightBarButtonItem()->action()();
    ASSERT_TRUE(kit::RunLoop::runUntil([&] { return !root->picker_library(); }, 5));

    fire(*root, "kelvacallback://uploadCamera");
    auto camera = openedPicker(*root);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->sourceType(), kit::ImagePickerSourceType::Camera);
    EXPECT_FALSE(camera->topViewController()->navigationItem()->leftBarButtonItem());
}

}  // namespace
