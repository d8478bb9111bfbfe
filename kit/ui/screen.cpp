/*
 * Keeps one screen whose size, scale and idiom are read lazily from configuration on first use.
 * Each setter loads first, so a later read does not overwrite what was set. resetToConfiguration
 * makes the next read load again.
 */
#include "kit/ui/screen.h"

#include "kit/foundation/config.h"
#include "kit/graphics/image.h"
#include "kit/ui/application.h"
#include "kit/ui/window.h"

namespace kit {

Screen& Screen::mainScreen() {
    static Screen screen;
    return screen;
}

void Screen::loadIfNeeded() const {
    if (loaded_) return;
    loaded_ = true;
    bounds_ = {0, 0, float(Config::number("device.width")), float(Config::number("device.height"))};
    auto scale = Config::optionalString("device.scale");
    // A missing device.scale means 1. Any idiom other than "pad", or none at all, means Phone.
    scale_ = scale ? std::stof(*scale) : 1.0f;
    Image::setNamedScale(scale_);
    idiom_ = Config::optionalString("device.idiom").value_or("phone") == "pad" ? UserInterfaceIdiom::Pad
                                                                               : UserInterfaceIdiom::Phone;
}

Rect Screen::bounds() const {
    loadIfNeeded();
    return bounds_;
}

Rect Screen::applicationFrame() const {
    Rect b = bounds();
    // With a 480-point-high screen, the frame starts at y 20 and is 460 high.
    return {0, statusBarHeight, b.width(), b.height() - statusBarHeight};
}

float Screen::scale() const {
    loadIfNeeded();
    return scale_;
}

UserInterfaceIdiom Screen::idiom() const {
    loadIfNeeded();
    return idiom_;
}

void Screen::setBounds(const Rect& bounds) {
    loadIfNeeded();
    Rect old = bounds_;
    bounds_ = bounds;
    if (old == bounds) return;
    // Only windows exactly as large as the old bounds follow. A window of any other size keeps its
    // frame.
    for (const auto& window : Application::shared().windows())
        if (window->frame() == old) window->setFrame(bounds);
}

void Screen::setScale(float scale) {
    loadIfNeeded();
    scale_ = scale;
    Image::setNamedScale(scale);
}

void Screen::setIdiom(UserInterfaceIdiom idiom) {
    loadIfNeeded();
    idiom_ = idiom;
}

void Screen::resetToConfiguration() { loaded_ = false; }

}  // namespace kit
