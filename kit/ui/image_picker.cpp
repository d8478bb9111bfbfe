/*
 * A navigation controller that gets a picture from the installed ImageSource, optionally lets the
 * user crop a square from it, and reports to its delegate once. Its first screen is a
 * SourceScreen, whose button calls choosePhoto or takePicture; the library screen also asks once
 * by itself when it first appears. Both paths end in picked, which either finishes at once or
 * pushes a CropScreen. That screen keeps the square in picture pixels, and its CropView maps
 * touches onto it through the scale at which the picture is shown. cancel and finish share ended_,
 * so the delegate hears at most one of them.
 */
#include "kit/ui/image_picker.h"

#include <algorithm>

#include "kit/foundation/run_loop.h"
#include "kit/graphics/graphics_context.h"
#include "kit/graphics/image_context.h"
#include "kit/ui/alert.h"
#include "kit/ui/bar_button_item.h"
#include "kit/ui/button.h"
#include "kit/ui/image_view.h"
#include "kit/ui/label.h"

namespace kit {
namespace {

// Message shown when a chosen file does not load as an image.
constexpr const char* kUnreadablePicture = "无法读取这张照片";

class EmptySource : public ImageSource {
public:
    // Every request ends at once with no path, which choosePhoto treats as the user closing the
    // library.
    void choosePhoto(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
};

std::shared_ptr<ImageSource>& installedSource() {
    // One source is shared by all pickers. This function-local static is built on first use.
    static std::shared_ptr<ImageSource> source = std::make_shared<EmptySource>();
    return source;
}

std::shared_ptr<ImagePickerController> pickerOf(const ViewController& screen) {
    // Null when the screen is not inside an ImagePickerController.
    return std::dynamic_pointer_cast<ImagePickerController>(screen.navigationController());
}

// The first screen of a source: one big button that asks for a picture, and a
// cancel item.
class SourceScreen : public ViewController {
public:
    SourceScreen(std::string title, std::string buttonTitle, bool camera)
        : buttonTitle_(std::move(buttonTitle)), camera_(camera) {
        navigationItem()->setTitle(title);
        // The right bar item cancels the whole picker, not just this screen.
        navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("取消", [this] {
            if (auto picker = pickerOf(*this)) picker->cancel();
        }));
    }

    void viewDidLoad() override {
        auto root = view();
        root->setBackgroundColor(Color::white(1));
        Rect b = root->bounds();
        // A 180x44 button centred in the root; the four flexible margins keep it centred when the
        // root resizes.
        auto button = std::make_shared<Button>(Rect(b.midX() - 90, b.midY() - 22, 180, 44));
        button->setTitle(buttonTitle_);
        button->setTitleColor(Color::rgb(0, 0.48f, 1));
        button->setTitleColor(Color::rgb(0, 0.3f, 0.6f), ControlStateHighlighted);
        button->setTitleFont(Font::systemFont(17));
        button->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                                    AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);
        button->addTarget(ControlEventTouchUpInside, [this] {
            auto picker = pickerOf(*this);
            if (!picker) return;
            if (camera_) picker->takePicture();
            else picker->choosePhoto();
        });
        root->addSubview(button);
    }

    // The library asks for a picture as soon as it shows the first time; closing
    // the chooser leaves the button to ask again.
    void viewDidAppear(bool animated) override {
        ViewController::viewDidAppear(animated);
        // asked_ limits this to once per screen. The camera screen never asks by itself.
        if (camera_ || asked_) return;
        asked_ = true;
        std::weak_ptr<ViewController> weak = weak_from_this();
        // The request is queued with after(0) and checked again when it runs. The screen must
        // still exist, sit in a picker and be its top screen, so nothing happens if it was popped
        // or covered in the meantime.
        after(0, [weak] {
            auto self = weak.lock();
            auto picker = self ? pickerOf(*self) : nullptr;
            if (picker && picker->topViewController() == self) picker->choosePhoto();
        });
    }

private:
    std::string buttonTitle_;
    bool camera_;
    bool asked_ = false;
};

}  // namespace

// The picture fitted above the toolbar with the square marked. A drag that
// starts near a corner of the square resizes it, anywhere else it moves it.
class ImagePickerController::CropScreen::CropView : public View {
public:
    explicit CropView(CropScreen& screen) : screen_(screen) {}

    // Paints black, draws the fitted picture, darkens the picture outside the square, outlines the
    // square, adds corner handles, then the toolbar strip.
    void drawRect(cairo_t* cr, const Rect&) override {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        Rect shown = screen_.pictureFrame();
        GraphicsContext context(cr);
        context.drawImage(*screen_.image(), shown);
        Rect square = screen_.cropFrame();
        // With even-odd fill, the area inside both rectangles (the square) is left out, so only
        // the picture around the square is darkened.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, shown.x(), shown.y(), shown.width(), shown.height());
        cairo_rectangle(cr, square.x(), square.y(), square.width(), square.height());
        cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        // The half-point offset puts the 1-wide outline exactly on pixel rows and columns, just
        // inside the square.
        cairo_rectangle(cr, square.x() + 0.5, square.y() + 0.5, square.width() - 1, square.height() - 1);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // Corner handles: the places to grab for resizing.
        float arm = std::min(16.f, square.width() / 3);
        cairo_set_line_width(cr, 3);
        for (int corner = 0; corner < 4; ++corner) {
            // Corner numbering: bit 0 means right and bit 1 means bottom, so 0 is top-left, 1
            // top-right, 2 bottom-left and 3 bottom-right. touchesBegan casts to Corner with the
            // same numbering.
            float x = corner % 2 ? square.maxX() : square.x(), y = corner / 2 ? square.maxY() : square.y();
            float dx = corner % 2 ? -arm : arm, dy = corner / 2 ? -arm : arm;
            cairo_move_to(cr, x + dx, y);
            cairo_line_to(cr, x, y);
            cairo_line_to(cr, x, y + dy);
        }
        cairo_stroke(cr);
        // The toolbar under the picture.
        Rect b = bounds();
        // The toolbar area is also excluded from pictureFrame, so the picture never lies under it.
        cairo_rectangle(cr, 0, b.height() - kToolbarHeight, b.width(), kToolbarHeight);
        cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.9);
        cairo_fill(cr);
    }

    void touchesBegan(const Touch& touch) override {
        Point at = touch.locationIn(this);
        Rect square = screen_.cropFrame();
        // With no corner in reach, grabbed_ stays empty and the drag moves the square.
        grabbed_.reset();
        float best = kGrabDistance;
        for (int corner = 0; corner < 4; ++corner) {
            Point c{corner % 2 ? square.maxX() : square.x(), corner / 2 ? square.maxY() : square.y()};
            // The distance is the larger of the x and y gaps. The nearest corner within 24 points
            // wins, and with <= a tie goes to the later corner.
            float distance = std::max(std::abs(at.x - c.x), std::abs(at.y - c.y));
            if (distance <= best) {
                best = distance;
                grabbed_ = static_cast<Corner>(corner);
                // The offset keeps the corner from jumping under the finger. A touch at (105, 98)
                // on a corner at (100, 100) gives (-5, 2).
                grabOffset_ = {c.x - at.x, c.y - at.y};
            }
        }
    }
    void touchesMoved(const Touch& touch) override { follow(touch); }
    // A touch may end away from where it last moved.
    void touchesEnded(const Touch& touch) override {
        follow(touch);
        grabbed_.reset();
    }
    // A cancelled touch drops the grab without applying its last position.
    void touchesCancelled(const Touch&) override { grabbed_.reset(); }

private:
    void follow(const Touch& touch) {
        Rect shown = screen_.pictureFrame();
        // k is view points per picture pixel. It is 0 before the view has a frame, and then the
        // touch is ignored.
        float k = shown.width() / screen_.image()->size().width;
        if (k <= 0) return;
        Point now = touch.locationIn(this), before = touch.previousLocationIn(this);
        if (grabbed_) {
            Point corner{now.x + grabOffset_.x, now.y + grabOffset_.y};
            // The corner's view position is turned into picture pixels before the screen resizes
            // the square.
            screen_.dragCorner(*grabbed_, {(corner.x - shown.x()) / k, (corner.y - shown.y()) / k});
        } else {
            Rect c = screen_.cropRect();
            // The square moves by the finger's step since the last event, scaled into pixels: at k
            // = 0.25, 10 points becomes 40 pixels. moveCropTo keeps it inside the picture.
            screen_.moveCropTo({c.x() + (now.x - before.x) / k, c.y() + (now.y - before.y) / k});
        }
        setNeedsDisplay();
    }

    static constexpr float kGrabDistance = 24;
    CropScreen& screen_;
    std::optional<Corner> grabbed_;
    Point grabOffset_;
};

// Picker ------------------------------------------------------------------------

ImagePickerController::ImagePickerController()
    : NavigationController(std::make_shared<SourceScreen>("照片", "选择照片", false)) {}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    // The library is always offered; the camera only when the installed source can capture.
    return type == ImagePickerSourceType::PhotoLibrary || installedSource()->canCapture();
}

void ImagePickerController::setImageSource(std::shared_ptr<ImageSource> source) {
    // Null puts back the empty source, so installedSource() never holds null.
    installedSource() = source ? std::move(source) : std::make_shared<EmptySource>();
}

std::shared_ptr<ViewController> ImagePickerController::screenFor(ImagePickerSourceType type) {
    if (type == ImagePickerSourceType::Camera) return std::make_shared<SourceScreen>("拍照", "拍照", true);
    return std::make_shared<SourceScreen>("照片", "选择照片", false);
}

void ImagePickerController::setSourceType(ImagePickerSourceType type) {
    // Choosing the current type keeps the existing screen and whatever it has shown.
    if (type == sourceType_) return;
    sourceType_ = type;
    // The stack is replaced by a fresh first screen, without animation.
    setViewControllers({screenFor(type)}, false);
}

void ImagePickerController::setDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& delegate) {
    // Kept for the picker callbacks, and also passed on as the navigation delegate.
    pickerDelegate_ = delegate;
    NavigationController::setDelegate(delegate);
}

void ImagePickerController::choosePhoto() {
    std::weak_ptr<ViewController> weak = weak_from_this();
    installedSource()->choosePhoto([weak](std::optional<std::string> path) {
        // The weak reference points to this picker, so the cast only restores its type. If the
        // picker is gone, the result is dropped.
        auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
        if (!self) return;
        // Closing the library closes the picker, as a phone's library does.
        if (!path) {
            self->cancel();
            return;
        }
        auto image = Image::photoFromFile(*path);
        // The alert leaves the picker open on the same screen, so the user can choose again.
        if (!image) {
            // A library never hands over what it cannot show: the user chooses again.
            auto alert = std::make_shared<AlertView>(std::nullopt, std::string(kUnreadablePicture),
                                                     std::weak_ptr<AlertViewDelegate>{}, std::string("确定"));
            alert->show();
            return;
        }
        self->picked(image);
    });
}

void ImagePickerController::takePicture() {
    // Without a capture device this does nothing.
    if (!installedSource()->canCapture()) return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    installedSource()->captureStill([weak](ImagePtr image) {
        auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
        if (self && image) self->picked(image);
    });
}

void ImagePickerController::cancel() {
    if (ended_) return;
    ended_ = true;
    // Holds the picker alive while the delegate runs, since the delegate may drop the last other
    // reference to it.
    auto self = shared_from_this();
    if (auto delegate = pickerDelegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

void ImagePickerController::picked(const ImagePtr& image) {
    if (!image) return;
    // Without editing, the original is reported with no edited image and no crop rectangle.
    if (!allowsEditing_) {
        finish({image, nullptr, std::nullopt});
        return;
    }
    auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    // The crop screen holds the picker only weakly, so the stack does not keep the picker alive.
    pushViewController(std::make_shared<CropScreen>(self, image), true);
}

std::shared_ptr<ImagePickerController::CropScreen> ImagePickerController::cropScreen() const {
    return std::dynamic_pointer_cast<CropScreen>(topViewController());
}

std::shared_ptr<Control> ImagePickerController::cancelControl() const {
    // On the crop screen this is its toolbar cancel button. Elsewhere it is the view of the top
    // screen's right bar item, which view() creates on demand. It is null when that view is not a
    // Control.
    if (auto crop = cropScreen()) return crop->cancelButton();
    auto top = topViewController();
    auto item = top ? top->navigationItem()->rightBarButtonItem() : nullptr;
    return item ? std::dynamic_pointer_cast<Control>(item->view()) : nullptr;
}

void ImagePickerController::finish(const PickedMedia& media) {
    if (ended_) return;
    ended_ = true;
    // Same guard as in cancel: the delegate may release the picker.
    auto self = shared_from_this();
    if (auto delegate = pickerDelegate_.lock()) delegate->didFinishPickingMediaWithInfo(*this, media);
}

// Crop screen -------------------------------------------------------------------

ImagePickerController::CropScreen::CropScreen(std::weak_ptr<ImagePickerController> picker, ImagePtr image)
    : picker_(std::move(picker)), image_(std::move(image)) {
    Size s = image_->size();
    float side = std::min(s.width, s.height);
    // The square starts as the largest centred one. A 4000x3000 picture gives side 3000 at (500,
    // 0).
    crop_ = Rect((s.width - side) / 2, (s.height - side) / 2, side, side);
    navigationItem()->setTitle(std::string("移动和缩放"));
}

void ImagePickerController::CropScreen::loadView() {
    auto cropView = std::make_shared<CropView>(*this);
    cropView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setView(cropView);
    Rect b = cropView->bounds();
    // Each button is 88x44 and sits 10 points below the toolbar's top. The flexible top margin
    // keeps it on the toolbar as the height changes, and margin pins it to the left or right edge.
    auto makeButton = [&](const char* title, float x, unsigned margin, std::function<void()> action) {
        auto button = std::make_shared<Button>(Rect(x, b.height() - kToolbarHeight + 10, 88, 44));
        button->setTitle(std::string(title));
        button->setTitleFont(Font::systemFont(18));
        button->setTitleColor(Color::white(1));
        button->setTitleColor(Color::white(0.6f), ControlStateHighlighted);
        button->setAutoresizingMask(AutoresizingFlexibleTopMargin | margin);
        button->addTarget(ControlEventTouchUpInside, std::move(action));
        cropView->addSubview(button);
        return button;
    };
    cancelButton_ = makeButton("取消", 8, AutoresizingFlexibleRightMargin, [this] { cancelEditing(); });
    useButton_ = makeButton("使用", b.width() - 96, AutoresizingFlexibleLeftMargin, [this] { confirm(); });
}

// The picture fills the screen edge to edge, as a camera roll shows it: no bar.
void ImagePickerController::CropScreen::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The bar is hidden while cropping and shown again when this screen goes away.
    if (auto picker = picker_.lock()) picker->setNavigationBarHidden(true);
}

void ImagePickerController::CropScreen::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (auto picker = picker_.lock()) picker->setNavigationBarHidden(false);
}

Rect ImagePickerController::CropScreen::pictureFrame() {
    if (!isViewLoaded()) return {};
    Rect b = view()->bounds();
    // The picture gets the area above the toolbar, never less than 0 high.
    Rect area(0, 0, b.width(), std::max(0.f, b.height() - kToolbarHeight));
    return rectForContentMode(ContentMode::ScaleAspectFit, image_->size(), area);
}

Rect ImagePickerController::CropScreen::cropFrame() {
    Rect shown = pictureFrame();
    // Same scale as CropView::follow. A zero-width image gives 0 and collapses the frame.
    float k = image_->size().width > 0 ? shown.width() / image_->size().width : 0;
    return Rect(shown.x() + crop_.x() * k, shown.y() + crop_.y() * k, crop_.width() * k, crop_.height() * k);
}

float ImagePickerController::CropScreen::minimumSide() const {
    Size s = image_->size();
    // The smallest square is an eighth of the shorter side: 3000 gives 375.
    return std::min(s.width, s.height) / 8;
}

void ImagePickerController::CropScreen::moveCropTo(Point origin) {
    Size s = image_->size();
    // The clamp keeps the square inside the picture. It needs the side to be no larger than either
    // picture side, which the constructor and dragCorner keep.
    crop_.origin.x = std::clamp(origin.x, 0.f, s.width - crop_.width());
    crop_.origin.y = std::clamp(origin.y, 0.f, s.height - crop_.height());
    if (isViewLoaded()) view()->setNeedsDisplay();
}

void ImagePickerController::CropScreen::dragCorner(Corner corner, Point point) {
    Size s = image_->size();
    bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
    bool bottom = corner == Corner::BottomLeft || corner == Corner::BottomRight;
    // The corner that stays, and the room the square has from it towards the drag.
    Point anchor{right ? crop_.x() : crop_.maxX(), bottom ? crop_.y() : crop_.maxY()};
    float roomX = right ? s.width - anchor.x : anchor.x;
    float roomY = bottom ? s.height - anchor.y : anchor.y;
    // The wanted side is the finger's larger distance from the anchor along x or y. It goes
    // negative when the finger crosses past the anchor, and the clamp then lifts it to the
    // minimum.
    float wanted =
        std::max(right ? point.x - anchor.x : anchor.x - point.x, bottom ? point.y - anchor.y : anchor.y - point.y);
    // The lower bound is capped at the room, so the clamp bounds stay in order. Example: a
    // 4000x3000 picture, anchor (1000, 1000) and bottom-right dragged to (1800, 1500) give rooms
    // 3000 and 2000, wanted 800, and side 800.
    float side = std::clamp(wanted, std::min(minimumSide(), std::min(roomX, roomY)), std::min(roomX, roomY));
    crop_ = Rect(right ? anchor.x : anchor.x - side, bottom ? anchor.y : anchor.y - side, side, side);
    if (isViewLoaded()) view()->setNeedsDisplay();
}

void ImagePickerController::CropScreen::confirm() {
    auto picker = picker_.lock();
    if (!picker) return;
    // Reports the original, the cropped picture and the square in picture pixels.
    picker->finish({image_, crop(*image_, crop_), crop_});
}

void ImagePickerController::CropScreen::cancelEditing() {
    // Goes back to the source screen; viewWillDisappear shows the bar again.
    if (auto picker = picker_.lock()) picker->popViewController(true);
}

ImagePtr ImagePickerController::CropScreen::crop(const Image& image, const Rect& square) {
    // The square is in picture pixel coordinates, not view points.
    return image.cropped(square);
}

}  // namespace kit
