#pragma once
// The image picker: presented modally with its own navigation stack. The photo
// library screen asks the image source (the desktop's file chooser) for a picture
// as soon as it first appears; with editing allowed, a crop screen follows where
// the user moves and resizes a square frame over the picture and takes it with
// "使用" or goes back with "取消". The delegate hears the picked media or the
// cancel; it also hears the picker's navigation (it is the picker's navigation
// delegate as well). Photos stay compressed until drawn (Image::photoFromFile),
// so a large one shows at once and its cropped part decodes only as far as it is used.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "kit/graphics/image.h"
#include "kit/ui/button.h"
#include "kit/ui/modal.h"
#include "kit/ui/navigation_controller.h"

namespace kit {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1 };

struct PickedMedia {
    ImagePtr originalImage;
    ImagePtr editedImage;          // the confirmed square; null without editing
    std::optional<Rect> cropRect;  // the square, in the original's points
    std::string mediaType = "public.image";
};

class ImagePickerControllerDelegate : public NavigationControllerDelegate {
public:
    virtual void didFinishPickingMediaWithInfo(ImagePickerController& picker, const PickedMedia& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

// Where pictures come from. The presenter installs the desktop's; without one the
// library has nothing to offer and there is no camera.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    // Asks the user for a picture file; `done` gets the path, or nothing when the
    // user cancelled. It may answer later, on the main loop.
    virtual void choosePhoto(std::function<void(std::optional<std::string> path)> done) = 0;
    virtual bool canCapture() const { return false; }
    virtual void captureStill(std::function<void(ImagePtr)> done) { done(nullptr); }
};

class ImagePickerController : public NavigationController, public Modal {
public:
    ImagePickerController();

    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    // Null puts back the source with nothing to offer.
    static void setImageSource(std::shared_ptr<ImageSource> source);

    ImagePickerSourceType sourceType() const { return sourceType_; }
    // Switching shows the new source's screen in place of the stack.
    void setSourceType(ImagePickerSourceType type);
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }

    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return pickerDelegate_.lock(); }
    void setDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& delegate);

    // What the screens do, also callable directly (tests, keyboard shortcuts).
    // Library: ask the source. A closed chooser cancels the picker; a file that is
    // no readable picture is refused with an alert and the picker stays.
    void choosePhoto();
    void takePicture();                  // camera: capture a still
    void cancel();                       // tells the delegate
    void picked(const ImagePtr& image);  // straight to the delegate, or to the crop screen
    // The crop screen, while shown.
    class CropScreen;
    std::shared_ptr<CropScreen> cropScreen() const;
    // What Escape taps: the crop step's 取消, else the source screen's 取消.
    std::shared_ptr<Control> cancelControl() const override;

private:
    std::shared_ptr<ViewController> screenFor(ImagePickerSourceType type);
    void finish(const PickedMedia& media);

    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    // A picker ends once, picked or cancelled: later taps do nothing.
    bool ended_ = false;
    std::weak_ptr<ImagePickerControllerDelegate> pickerDelegate_;
};

// A square frame over the picture: dragged inside it moves, dragged by a corner
// it grows or shrinks with the opposite corner held. "使用" hands the square to
// the picker; "取消" goes back to the source's screen.
class ImagePickerController::CropScreen : public ViewController {
public:
    enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };
    static constexpr float kToolbarHeight = 64;

    CropScreen(std::weak_ptr<ImagePickerController> picker, ImagePtr image);

    const ImagePtr& image() const { return image_; }
    // The square in the image's points; kept inside the image and no smaller than
    // an eighth of its shorter side.
    Rect cropRect() const { return crop_; }
    float minimumSide() const;
    void moveCropTo(Point origin);
    // The corner goes to `point` (image points) as far as a square inside the
    // picture allows; the opposite corner stays.
    void dragCorner(Corner corner, Point point);
    void confirm();
    void cancelEditing();

    // Where the picture and the frame show, in the screen's view.
    Rect pictureFrame();
    Rect cropFrame();
    std::shared_ptr<Button> useButton() const { return useButton_; }
    std::shared_ptr<Button> cancelButton() const { return cancelButton_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    static ImagePtr crop(const Image& image, const Rect& square);

private:
    class CropView;
    std::weak_ptr<ImagePickerController> picker_;
    ImagePtr image_;
    Rect crop_;
    std::shared_ptr<Button> useButton_;
    std::shared_ptr<Button> cancelButton_;
};

}  // namespace kit
