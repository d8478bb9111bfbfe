#include "kit/ui/image_picker.h"

#include <cstdio>
#include <fstream>

#include "kit/graphics/codecs.h"
#include "kit/graphics/image_context.h"
#include "kit/ui/view_controller.h"
#include "overlay_fixture.h"

namespace kit {
namespace {

struct ScriptedSource : ImageSource {
    void choosePhoto(std::function<void(std::optional<std::string>)> done) override {
        ++asked;
        done(answer);
    }
    std::optional<std::string> answer;
    int asked = 0;
};

struct PickerRecordingDelegate : ImagePickerControllerDelegate {
    void didFinishPickingMediaWithInfo(ImagePickerController&, const PickedMedia& info) override {
        media.push_back(info);
    }
    void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancels; }
    std::vector<PickedMedia> media;
    int cancels = 0;
};

// 40 x 20 points: the left half red, the right half blue.
std::string writeTwoColourPicture() {
    ImageContext context({40, 20});
    context.context().fillRect(Rect(0, 0, 20, 20), Color::rgb(1, 0, 0));
    context.context().fillRect(Rect(20, 0, 20, 20), Color::rgb(0, 0, 1));
    // One file per test: ctest runs the tests side by side in separate processes.
    std::string path = ::testing::TempDir() + "/picker-two-colours-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
    std::ofstream(path, std::ios::binary) << *encodePNG(*context.image());
    return path;
}

class ImagePickerTest : public testing::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        ImagePickerController::setImageSource(source);
        source->answer = writeTwoColourPicture();
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        picker = std::make_shared<ImagePickerController>();
        picker->setDelegate(delegate);
        root->presentViewController(picker, true);
    }
    void TearDown() override {
        ImagePickerController::setImageSource(nullptr);
        OverlayTest::TearDown();
    }
    std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
    std::shared_ptr<PickerRecordingDelegate> delegate = std::make_shared<PickerRecordingDelegate>();
    std::shared_ptr<ViewController> root;
    std::shared_ptr<ImagePickerController> picker;
};

TEST_F(ImagePickerTest, WithoutEditingTheOriginalGoesStraightToTheDelegate) {
    picker->choosePhoto();
    ASSERT_EQ(delegate->media.size(), 1u);
    EXPECT_EQ(delegate->media[0].originalImage->size(), (Size{40, 20}));
    EXPECT_EQ(delegate->media[0].editedImage, nullptr);
}

TEST_F(ImagePickerTest, EditingCropsTheSquareTheUserConfirms) {
    picker->setAllowsEditing(true);
    picker->choosePhoto();
    auto crop = picker->cropScreen();
    ASSERT_TRUE(crop);
    EXPECT_TRUE(delegate->media.empty());
    EXPECT_EQ(crop->cropRect(), Rect(10, 0, 20, 20));

    crop->moveCropTo({100, 5});   // kept inside the picture
    EXPECT_EQ(crop->cropRect(), Rect(20, 0, 20, 20));
    crop->navigationItem()->rightBarButtonItem()->action()();

    ASSERT_EQ(delegate->media.size(), 1u);
    const PickedMedia& media = delegate->media[0];
    EXPECT_EQ(media.originalImage->size(), (Size{40, 20}));
    ASSERT_TRUE(media.editedImage);
    EXPECT_EQ(media.editedImage->size(), (Size{20, 20}));
    EXPECT_EQ(media.editedImage->pixel(0, 0), Color::rgb(0, 0, 1));
    EXPECT_EQ(media.editedImage->pixel(19, 19), Color::rgb(0, 0, 1));
}

TEST_F(ImagePickerTest, CancelReachesTheDelegateButAClosedChooserDoesNot) {
    source->answer.reset();
    picker->choosePhoto();
    EXPECT_EQ(source->asked, 1);
    EXPECT_TRUE(delegate->media.empty());
    EXPECT_EQ(delegate->cancels, 0);

    picker->topViewController()->navigationItem()->rightBarButtonItem()->action()();
    EXPECT_EQ(delegate->cancels, 1);
}

TEST_F(ImagePickerTest, UnreadableFileIsNotAPicture) {
    source->answer = "/nonexistent/picture.png";
    picker->choosePhoto();
    EXPECT_TRUE(delegate->media.empty());
}

TEST_F(ImagePickerTest, CameraNeedsASourceThatCanCapture) {
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    auto library = picker->topViewController();
    picker->setSourceType(ImagePickerSourceType::Camera);
    EXPECT_EQ(picker->viewControllers().size(), 1u);
    EXPECT_NE(picker->topViewController(), library);
    picker->takePicture();   // nothing to capture with: nothing happens
    EXPECT_TRUE(delegate->media.empty());
}

}  // namespace
}  // namespace kit
