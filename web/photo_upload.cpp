// A page's photo pick and upload: the image picker on the library (or the
// camera), the picked square shrunk when very large, then posted to the site's
// forum as a JPEG; the stored picture's path goes back to the page's editor.
#include <cmath>
#include "kit/foundation/log.h"
#include "kit/foundation/queue.h"
#include "kit/foundation/text.h"
#include "kit/graphics/codecs.h"
#include "kit/net/url_loader.h"
#include "kit/ui/alert.h"
#include "kit/ui/bar_button_item.h"
#include "member/RVQUser.h"
#include "web/RVQWebViewController.h"
#include "web/script_string.h"
#include "net/site_address.h"
#include "widgets/image_helpers.h"

namespace {

constexpr const char* kUploadPath = "/forum/post.php?action=post_upload";

// Bytes in the first UTF-8 character of valid text.
std::size_t firstCharacterLength(const std::string& text) {
    if (text.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(text[0]);
    std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(length, text.size());
}

// The answer: a status character, one character skipped, then the path. The
// upload worked when the status is a digit 1 to 9.
std::optional<std::string> uploadedPath(const std::string& answer) {
    if (!kit::isValidUtf8(answer)) return std::nullopt;
    if (answer.empty() || answer[0] < '1' || answer[0] > '9') return std::nullopt;
    std::string rest = answer.substr(1);
    std::size_t skipped = firstCharacterLength(rest);
    if (skipped == 0) return std::nullopt;  // one character: no path at all
    return rest.substr(skipped);
}

void showUploadFailure() {
    auto alert =
        std::make_shared<kit::AlertView>("温馨提示", "图片上传失败！", std::weak_ptr<kit::AlertViewDelegate>{}, "确定");
    alert->show();
}

}  // namespace

void RVQWebViewController::openGallery() { openPicker(kit::ImagePickerSourceType::PhotoLibrary); }

// Without a camera the picker cannot show one; the library lets the user give
// the page a photo all the same.
void RVQWebViewController::openCamera() {
    if (!kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerSourceType::Camera)) {
        kit::log("no camera: the photo library is shown instead");
        openPicker(kit::ImagePickerSourceType::PhotoLibrary);
        return;
    }
    openPicker(kit::ImagePickerSourceType::Camera);
}

bool RVQWebViewController::isOnScreen() {
    if (!isViewLoaded() || !view()->window() || presentedViewController()) return false;
    auto navigation = navigationController();
    return !navigation || navigation->topViewController().get() == this;
}

void RVQWebViewController::openPicker(kit::ImagePickerSourceType sourceType) {
    // A page's script can ask again while the picker is up: the one shown stays
    // the one kept, so its camera button and its end act on itself.
    if (presentedViewController()) {
        kit::log("picker not opened: the page already shows a screen over it");
        return;
    }
    // A page out of sight (another tab, or under a pushed screen) would put the
    // picker over a page the user is not looking at.
    if (!isOnScreen()) {
        kit::log("picker not opened: the page is not on screen");
        return;
    }
    if (uploadOut_) {
        kit::log("picker not opened: the page's upload is still under way");
        return;
    }
    tabBarHiddenBeforePicker_ = [&] {
        auto host = pageHost_.lock();
        return host && host->isTabBarHidden();
    }();
    setTabBarHidden(true);
    picker_library_ = std::make_shared<kit::ImagePickerController>();
    picker_library_->setSourceType(sourceType);
    picker_library_->setAllowsEditing(true);
    picker_library_->setDelegate(std::static_pointer_cast<RVQWebViewController>(shared_from_this()));
    presentViewController(picker_library_, true);
}

void RVQWebViewController::restoreTabBarAfterPicker() { setTabBarHidden(tabBarHiddenBeforePicker_); }

void RVQWebViewController::willShowViewController(kit::NavigationController& navigationController,
                                                  const std::shared_ptr<kit::ViewController>& viewController, bool) {
    kit::log("willShowViewController");
    auto* picker = dynamic_cast<kit::ImagePickerController*>(&navigationController);
    if (!picker || picker->sourceType() != kit::ImagePickerSourceType::PhotoLibrary ||
        picker->viewControllers().size() != 1 ||
        !kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerSourceType::Camera))
        return;
    std::weak_ptr<RVQWebViewController> weak = std::static_pointer_cast<RVQWebViewController>(shared_from_this());
    viewController->navigationItem()->setLeftBarButtonItem(
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Camera, [weak] {
            if (auto page = weak.lock()) page->changeToSourceCamera();
        }));
}

void RVQWebViewController::changeToSourceCamera() {
    if (picker_library_) picker_library_->setSourceType(kit::ImagePickerSourceType::Camera);
}

void RVQWebViewController::imagePickerControllerDidCancel(kit::ImagePickerController& picker) {
    restoreTabBarAfterPicker();
    std::weak_ptr<RVQWebViewController> weak = std::static_pointer_cast<RVQWebViewController>(shared_from_this());
    picker.dismissViewController(true, [weak] {
        if (auto page = weak.lock()) page->picker_library_.reset();
    });
}

void RVQWebViewController::didFinishPickingMediaWithInfo(kit::ImagePickerController& picker,
                                                         const kit::PickedMedia& info) {
    restoreTabBarAfterPicker();
    kit::ImagePtr image = uploadSizedImage(info.editedImage);
    std::weak_ptr<RVQWebViewController> weak = std::static_pointer_cast<RVQWebViewController>(shared_from_this());
    picker.dismissViewController(true, [weak, image] {
        auto page = weak.lock();
        if (!page) return;
        page->picker_library_.reset();
        // Nobody reads the answer; the page runs it while the upload is sent.
        if (auto web = page->webView()) web->evaluateJavaScript("javascript:App.Uploading()");
        page->imageUpload(image);
    });
}

kit::ImagePtr RVQWebViewController::uploadSizedImage(const kit::ImagePtr& picture) {
    if (!picture) return nullptr;
    kit::Size size = picture->size();
    float s = picture->scale();
    float P = s * size.width, Q = s * size.height;
    if (!(P * Q > 1048576.0f)) return picture;
    float f = 1048576.0f / (P * Q);
    return scaledImage(picture, P * f / s, Q * f / s);
}

void RVQWebViewController::imageUpload(const kit::ImagePtr& image) {
    if (uploadOut_) {
        kit::log("upload not started: the page's earlier upload is still under way");
        return;
    }
    // Without a picture nothing is sent; the page has been told of an upload, so
    // the user hears that it failed.
    auto jpeg = image ? kit::encodeJPEG(*image, 0.5f) : std::nullopt;
    if (!jpeg) {
        kit::log("no picture to upload");
        showUploadFailure();
        return;
    }
    const std::string boundary = RVQUser::siteFormBoundary();
    kit::URLRequest request;
    request.url = mobileSiteAddress(kUploadPath);
    request.method = "POST";
    request.addValue(kit::format("multipart/form-data; boundary=%@", boundary), "Content-Type");
    // The loader's own time-out stays: a site that never answers frees the page after it.
    request.body = kit::format("\r\n--%@\r\n", boundary);
    request.body += "Content-Disposition: form-data; name=\"attaches\"; filename=\"upload.jpg\"\r\n";
    request.body += "Content-Type: application/octet-stream\r\n\r\n";
    request.body += *jpeg;
    request.body += kit::format("\r\n--%@\r\n", boundary);

    uploadOut_ = true;
    std::weak_ptr<RVQWebViewController> weak = self();
    kit::offMainThread([request] { return kit::URLLoader::sendSynchronous(request); },
                       [weak](const kit::URLResult& result) {
                           if (auto page = weak.lock()) page->uploaded(result);
                       });
}

void RVQWebViewController::uploaded(const kit::URLResult& result) {
    uploadOut_ = false;
    auto path = result.response ? uploadedPath(result.data) : std::nullopt;
    if (!path) {
        showUploadFailure();
        return;
    }
    auto web = webView();
    if (!web) return;
    // The path goes in as a string the page receives unchanged, never as script.
    std::string script = kit::format("javascript:editor.appbackimg(\"%@\")", scriptStringContent(*path));
    web->evaluateJavaScript(
        script, [](const std::optional<std::string>& result) { kit::log("status=%@", result.value_or("")); });
}
