#include "kit/ui/image_picker.h"

#include <algorithm>

#include "kit/graphics/graphics_context.h"
#include "kit/graphics/image_context.h"
#include "kit/ui/bar_button_item.h"
#include "kit/ui/button.h"
#include "kit/ui/image_view.h"
#include "kit/ui/label.h"

namespace kit {
namespace {

class EmptySource : public ImageSource {
public:
    void choosePhoto(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
};

std::shared_ptr<ImageSource>& installedSource() {
    static std::shared_ptr<ImageSource> source = std::make_shared<EmptySource>();
    return source;
}

std::shared_ptr<ImagePickerController> pickerOf(const ViewController& screen) {
    return std::dynamic_pointer_cast<ImagePickerController>(screen.navigationController());
}

// The first screen of a source: one big button that asks for a picture, and a
// cancel item.
class SourceScreen : public ViewController {
public:
    SourceScreen(std::string title, std::string buttonTitle, bool camera)
        : buttonTitle_(std::move(buttonTitle)), camera_(camera) {
        navigationItem()->setTitle(title);
        navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("取消", [this] {
            if (auto picker = pickerOf(*this)) picker->cancel();
        }));
    }

    void viewDidLoad() override {
        auto root = view();
        root->setBackgroundColor(Color::white(1));
        Rect b = root->bounds();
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

private:
    std::string buttonTitle_;
    bool camera_;
};

}  // namespace

// The picture fitted into the view with the square marked; dragging moves it.
class ImagePickerController::CropScreen::CropView : public View {
public:
    explicit CropView(CropScreen& screen) : screen_(screen) {}

    void drawRect(cairo_t* cr, const Rect&) override {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        const Image& image = *screen_.image();
        Rect shown = rectForContentMode(ContentMode::ScaleAspectFit, image.size(), bounds());
        GraphicsContext context(cr);
        context.drawImage(image, shown);
        float k = shown.width() / image.size().width;
        Rect c = screen_.cropRect();
        Rect square(shown.x() + c.x() * k, shown.y() + c.y() * k, c.width() * k, c.height() * k);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, shown.x(), shown.y(), shown.width(), shown.height());
        cairo_rectangle(cr, square.x(), square.y(), square.width(), square.height());
        cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
        cairo_fill(cr);
        cairo_rectangle(cr, square.x() + 0.5, square.y() + 0.5, square.width() - 1, square.height() - 1);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }

    void touchesBegan(const Touch&) override {}
    void touchesMoved(const Touch& touch) override {
        Rect shown = rectForContentMode(ContentMode::ScaleAspectFit, screen_.image()->size(), bounds());
        float k = shown.width() / screen_.image()->size().width;
        if (k <= 0) return;
        Point now = touch.locationIn(this), before = touch.previousLocationIn(this);
        Rect c = screen_.cropRect();
        screen_.moveCropTo({c.x() + (now.x - before.x) / k, c.y() + (now.y - before.y) / k});
        setNeedsDisplay();
    }
    void touchesEnded(const Touch&) override {}
    void touchesCancelled(const Touch&) override {}

private:
    CropScreen& screen_;
};

// Picker ------------------------------------------------------------------------

ImagePickerController::ImagePickerController()
    : NavigationController(std::make_shared<SourceScreen>("照片", "选择照片", false)) {}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    return type == ImagePickerSourceType::PhotoLibrary || installedSource()->canCapture();
}

void ImagePickerController::setImageSource(std::shared_ptr<ImageSource> source) {
    installedSource() = source ? std::move(source) : std::make_shared<EmptySource>();
}

std::shared_ptr<ViewController> ImagePickerController::screenFor(ImagePickerSourceType type) {
    if (type == ImagePickerSourceType::Camera) return std::make_shared<SourceScreen>("拍照", "拍照", true);
    return std::make_shared<SourceScreen>("照片", "选择照片", false);
}

void ImagePickerController::setSourceType(ImagePickerSourceType type) {
    if (type == sourceType_) return;
    sourceType_ = type;
    setViewControllers({screenFor(type)}, false);
}

void ImagePickerController::setDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& delegate) {
    pickerDelegate_ = delegate;
    NavigationController::setDelegate(delegate);
}

void ImagePickerController::choosePhoto() {
    std::weak_ptr<ViewController> weak = weak_from_this();
    installedSource()->choosePhoto([weak](std::optional<std::string> path) {
        auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
        if (!self || !path) return;   // the user may choose again or cancel
        if (auto image = Image::fromFile(*path)) self->picked(image);
    });
}

void ImagePickerController::takePicture() {
    if (!installedSource()->canCapture()) return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    installedSource()->captureStill([weak](ImagePtr image) {
        auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
        if (self && image) self->picked(image);
    });
}

void ImagePickerController::cancel() {
    auto self = shared_from_this();
    if (auto delegate = pickerDelegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

void ImagePickerController::picked(const ImagePtr& image) {
    if (!image) return;
    if (!allowsEditing_) {
        finish({image, nullptr, std::nullopt});
        return;
    }
    auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    pushViewController(std::make_shared<CropScreen>(self, image), true);
}

std::shared_ptr<ImagePickerController::CropScreen> ImagePickerController::cropScreen() const {
    return std::dynamic_pointer_cast<CropScreen>(topViewController());
}

void ImagePickerController::finish(const PickedMedia& media) {
    auto self = shared_from_this();
    if (auto delegate = pickerDelegate_.lock()) delegate->didFinishPickingMediaWithInfo(*this, media);
}

// Crop screen -------------------------------------------------------------------

ImagePickerController::CropScreen::CropScreen(std::weak_ptr<ImagePickerController> picker, ImagePtr image)
    : picker_(std::move(picker)), image_(std::move(image)) {
    Size s = image_->size();
    float side = std::min(s.width, s.height);
    crop_ = Rect((s.width - side) / 2, (s.height - side) / 2, side, side);
    navigationItem()->setTitle(std::string("移动和缩放"));
    navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("选取", [this] { confirm(); }));
}

void ImagePickerController::CropScreen::loadView() {
    auto cropView = std::make_shared<CropView>(*this);
    cropView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setView(cropView);
}

void ImagePickerController::CropScreen::moveCropTo(Point origin) {
    Size s = image_->size();
    crop_.origin.x = std::clamp(origin.x, 0.f, s.width - crop_.width());
    crop_.origin.y = std::clamp(origin.y, 0.f, s.height - crop_.height());
}

void ImagePickerController::CropScreen::confirm() {
    auto picker = picker_.lock();
    if (!picker) return;
    picker->finish({image_, crop(*image_, crop_), crop_});
}

ImagePtr ImagePickerController::CropScreen::crop(const Image& image, const Rect& square) {
    ImageContext context(square.size, image.scale());
    Size s = image.size();
    context.context().drawImage(image, Rect(-square.x(), -square.y(), s.width, s.height));
    return context.image();
}

}  // namespace kit
