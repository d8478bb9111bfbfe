/*
 * Tests ImagePickerController end to end with a scripted ImageSource and a recording delegate,
 * inside the overlay fixture's window. SetUp writes a 40 x 20 PNG whose left half is red and right
 * half blue, makes its path the source's answer, and presents the picker from a root view
 * controller. From there the chosen picture either goes straight to the delegate, or, with editing
 * on, a crop screen is shown. The tests drive the crop screen both by direct calls and by touches.
 * They also cover cancelling, unreadable files, repeated taps and the camera source type. TearDown
 * clears the image source because it is set statically for all pickers.
 */
#include "kit/ui/image_picker.h"

#include <cstdio>
#include <fstream>

#include "kit/graphics/codecs.h"
#include "kit/graphics/image_context.h"
#include "kit/foundation/run_loop.h"
#include "kit/ui/alert.h"
#include "kit/ui/application.h"
#include "kit/ui/bar_button_item.h"
#include "kit/ui/view_controller.h"
#include "tests/support/overlay_fixture.h"

namespace kit {
namespace {

// Answers each choosePhoto call at once with `answer` and counts the calls. An empty answer is how
// a test makes the chooser close without a choice.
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
    // The red and blue halves show in the cropped pixels which part of the picture a crop came
    // from.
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
        // The static source and its answer are both in place before the picker is presented.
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

    // Checks only the direct subviews of each application window and returns the first visible
    // AlertView, or nullptr if none is shown.
    std::shared_ptr<AlertView> shownAlert() const {
        for (const auto& w : Application::shared().windows())
            for (const auto& v : w->subviews())
                if (auto alert = std::dynamic_pointer_cast<AlertView>(v); alert && alert->isVisible()) return alert;
        return nullptr;
    }
};

// The library screen asks the source once it has appeared.
TEST_F(ImagePickerTest, WithoutEditingTheOriginalGoesStraightToTheDelegate) {
    // The picture reaches the delegate through the run loop, so the test pumps it for up to 5
    // before checking.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !delegate->media.empty(); }, 5));
    EXPECT_EQ(source->asked, 1);
    ASSERT_EQ(delegate->media.size(), 1u);
    EXPECT_EQ(delegate->media[0].originalImage->size(), (Size{40, 20}));
    EXPECT_EQ(delegate->media[0].editedImage, nullptr);
}

TEST_F(ImagePickerTest, EditingHandsOverTheSquareTheUserMovedAndResized) {
    picker->setAllowsEditing(true);
    ASSERT_TRUE(RunLoop::runUntil([&] { return picker->cropScreen() != nullptr; }, 5));
    auto crop = picker->cropScreen();
    EXPECT_TRUE(delegate->media.empty());
    EXPECT_TRUE(picker->isNavigationBarHidden());
    // The starting crop is the largest square that fits: side 20, the picture's shorter side,
    // centred horizontally at x (40 - 20) / 2 = 10.
    EXPECT_EQ(crop->cropRect(), Rect(10, 0, 20, 20));
    EXPECT_EQ(crop->useButton()->currentTitle(), "使用");
    EXPECT_EQ(crop->cancelButton()->currentTitle(), "取消");

    // A 20-wide square in a 40-wide picture can start at most at x 20, and y stays 0 because the
    // square already fills the height.
    crop->moveCropTo({100, 5});  // kept inside the picture
    EXPECT_EQ(crop->cropRect(), Rect(20, 0, 20, 20));
    crop->moveCropTo({10, 0});

    // On screen: a drag inside the frame moves it, a drag at a corner resizes it.
    window->layoutIfNeeded();
    auto toWindow = [&](Rect r) { return crop->view()->convertRectTo(r, nullptr); };
    Rect frame = toWindow(crop->cropFrame());
    // k converts picture points to screen points. The first drag moves the finger 5k right and 3k
    // down, so the square moves 5 to x 15. It cannot move down because it already fills the
    // height.
    float k = frame.width() / 20;  // screen points per picture point
    window->sendTouches({{frame.midX(), frame.midY()},
                         {frame.midX() + 2 * k, frame.midY() + 3 * k},
                         {frame.midX() + 5 * k, frame.midY() + 3 * k}});
    EXPECT_EQ(crop->cropRect(), Rect(15, 0, 20, 20));
    frame = toWindow(crop->cropFrame());
    // This drag starts just inside the bottom-right corner (35, 20) and aims at roughly (25, 8).
    // With the top-left (15, 0) held, that gives a width of 10 and a height of 8, and the larger,
    // 10, becomes the side.
    window->sendTouches({{frame.maxX() - 2, frame.maxY() - 2},
                         {frame.maxX() - 2 - 6 * k, frame.maxY() - 2 - 6 * k},
                         {frame.maxX() - 2 - 10 * k, frame.maxY() - 2 - 12 * k}});
    EXPECT_EQ(crop->cropRect(), Rect(15, 0, 10, 10));  // the side follows the longer way of the drag
    // Each corner grows the square as far as the picture allows.
    using Corner = ImagePickerController::CropScreen::Corner;
    // With the opposite corner held, these results match the argument being the dragged corner's
    // target point in picture coordinates. TopLeft at (-50, -50) cannot grow above y 0. BottomLeft
    // at (-50, 50) keeps (25, 0) fixed and is capped by the height at 20, so x is 5. BottomRight
    // at (3, 0) lies left of the fixed (5, 0), so the square drops to its minimum.
    crop->dragCorner(Corner::TopLeft, {-50, -50});
    EXPECT_EQ(crop->cropRect(), Rect(15, 0, 10, 10));  // no room above
    crop->dragCorner(Corner::BottomLeft, {-50, 50});
    EXPECT_EQ(crop->cropRect(), Rect(5, 0, 20, 20));
    crop->dragCorner(Corner::BottomRight, {3, 0});
    EXPECT_EQ(crop->cropRect(), Rect(5, 0, 2.5f, 2.5f));  // an eighth of the shorter side at least
    crop->dragCorner(Corner::BottomRight, {20, 30});
    EXPECT_EQ(crop->cropRect(), Rect(5, 0, 20, 20));
    crop->moveCropTo({12, 0});

    // The crop starts at picture x 12, so columns 12..19 are red and 20..31 blue. In the 20-wide
    // result, columns 0..7 are red and 8..19 blue, as checked below.
    tap(*crop->useButton());
    ASSERT_EQ(delegate->media.size(), 1u);
    const PickedMedia& media = delegate->media[0];
    EXPECT_EQ(media.originalImage->size(), (Size{40, 20}));
    ASSERT_TRUE(media.editedImage);
    EXPECT_EQ(media.editedImage->size(), (Size{20, 20}));
    EXPECT_EQ(media.cropRect, Rect(12, 0, 20, 20));
    EXPECT_EQ(media.editedImage->pixel(0, 0), Color::rgb(1, 0, 0));
    EXPECT_EQ(media.editedImage->pixel(7, 19), Color::rgb(1, 0, 0));
    EXPECT_EQ(media.editedImage->pixel(8, 0), Color::rgb(0, 0, 1));
    EXPECT_EQ(media.editedImage->pixel(19, 19), Color::rgb(0, 0, 1));
}

TEST_F(ImagePickerTest, CancelOnTheCropGoesBackToTheLibrary) {
    picker->setAllowsEditing(true);
    ASSERT_TRUE(RunLoop::runUntil([&] { return picker->cropScreen() != nullptr; }, 5));
    tap(*picker->cropScreen()->cancelButton());
    // runPending lets the pop back to the library finish before the stack is inspected.
    RunLoop::runPending();
    EXPECT_EQ(picker->viewControllers().size(), 1u);
    EXPECT_FALSE(picker->cropScreen());
    EXPECT_FALSE(picker->isNavigationBarHidden());
    EXPECT_TRUE(delegate->media.empty());
    EXPECT_EQ(delegate->cancels, 0);
    EXPECT_EQ(source->asked, 1);  // the library does not ask again by itself
}

// One cancel closes the picker, be it the chooser's or the picker's own; later
// ones do nothing.
TEST_F(ImagePickerTest, AClosedChooserCancelsThePickerOnce) {
    source->answer.reset();
    ASSERT_TRUE(RunLoop::runUntil([&] { return source->asked == 1; }, 5));
    EXPECT_TRUE(delegate->media.empty());
    EXPECT_EQ(delegate->cancels, 1);
    // This calls the library's right bar button action directly, and then asks the source again
    // with the answer still empty.
    picker->topViewController()->navigationItem()->rightBarButtonItem()->action()();
    picker->choosePhoto();
    EXPECT_EQ(delegate->cancels, 1);
}

// A file that is no picture, or a JPEG cut off short, is refused with a word and
// the picker stays for another choice.
TEST_F(ImagePickerTest, AFileThatIsNoReadablePictureIsRefusedAndThePickerStays) {
    // There are three bad inputs: a path that cannot be opened, a text file with a .jpg name, and
    // a real JPEG cut to two thirds of its bytes. Choosing the good file at the end shows the
    // picker still works after the three refusals.
    const std::string text = ::testing::TempDir() + "/picker-not-a-picture.jpg";
    std::ofstream(text) << "just some text";
    ImageContext context({64, 64});
    context.context().fillRect(Rect(0, 0, 64, 64), Color::rgb(1, 0, 0));
    std::string jpeg = *encodeJPEG(*context.image(), 0.9f);
    const std::string cut = ::testing::TempDir() + "/picker-cut-off.jpg";
    std::ofstream(cut, std::ios::binary) << jpeg.substr(0, jpeg.size() * 2 / 3);
    const std::string good = *source->answer;
    picker->setAllowsEditing(true);

    for (const std::string& path : {std::string("/nonexistent/picture.png"), text, cut}) {
        SCOPED_TRACE(path);
        source->answer = path;
        int asked = source->asked;
        picker->choosePhoto();
        // The count rising by exactly one shows choosePhoto asked the source during the call,
        // before the alert is looked for.
        ASSERT_EQ(source->asked, asked + 1);
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "无法读取这张照片");
        // Dismissing each alert keeps the next round's shownAlert from finding this one.
        alert->dismiss(false);
        EXPECT_FALSE(picker->cropScreen());
        EXPECT_TRUE(delegate->media.empty());
        EXPECT_EQ(delegate->cancels, 0);
    }
    source->answer = good;
    picker->choosePhoto();
    ASSERT_TRUE(RunLoop::runUntil([&] { return picker->cropScreen() != nullptr; }, 5));
}

// A double tap on 使用 hands the picture over once.
TEST_F(ImagePickerTest, UseFinishesOnce) {
    picker->setAllowsEditing(true);
    ASSERT_TRUE(RunLoop::runUntil([&] { return picker->cropScreen() != nullptr; }, 5));
    auto crop = picker->cropScreen();
    // Once the first tap has delivered the picture, the second tap, the cancel tap and
    // picker->cancel change nothing.
    tap(*crop->useButton());
    tap(*crop->useButton());
    tap(*crop->cancelButton());
    EXPECT_EQ(delegate->media.size(), 1u);
    picker->cancel();
    EXPECT_EQ(delegate->cancels, 0);
}

TEST_F(ImagePickerTest, CameraNeedsASourceThatCanCapture) {
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
    // ScriptedSource only chooses photos, so Camera is reported unavailable.
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    auto library = picker->topViewController();
    picker->setSourceType(ImagePickerSourceType::Camera);
    // Switching the source type replaces the single screen on the stack instead of pushing a
    // second one.
    EXPECT_EQ(picker->viewControllers().size(), 1u);
    EXPECT_NE(picker->topViewController(), library);
    picker->takePicture();  // nothing to capture with: nothing happens
    RunLoop::runPending();
    EXPECT_TRUE(delegate->media.empty());
}

TEST(BarButtonItem, CameraItemDrawsAGlyphAndRunsItsAction) {
    int taps = 0;
    auto item = BarButtonItem::withSystemItem(BarButtonSystemItem::Camera, [&] { ++taps; });
    EXPECT_EQ(item->systemItem(), BarButtonSystemItem::Camera);
    // The camera system item's view is a Button with an image and a width above 20. Calling the
    // item's action runs the supplied closure once.
    auto button = std::dynamic_pointer_cast<Button>(item->view());
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->currentImage());
    EXPECT_GT(button->frame().width(), 20);
    item->action()();
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace kit
